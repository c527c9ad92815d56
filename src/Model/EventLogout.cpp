/*
 * Builds the "General" event for a maintenance logout, stamped with the current time; an expired
 * session gets its own title and an extra first line of text.
 */
#include "Model/EventLogout.h"

EventLogout::EventLogout(bool expired, QObject *parent)
    : Event(QStringLiteral("General"),
            expired ? QStringLiteral("Maintenance logout (session expired)")
                    : QStringLiteral("Maintenance logout"),
            (expired ? QStringLiteral("Ended by the session's time, without a touch\n") : QString())
                + QStringLiteral("Date : %4").arg(QDateTime::currentDateTime().toString(Qt::TextDate)),
            QDateTime::currentDateTime(), parent)
{
}
