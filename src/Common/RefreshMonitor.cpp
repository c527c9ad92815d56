/*
 * Runs m_refresh on a repeating QTimer. monitor(msec) logs, sets the new interval, restarts the
 * timer and refreshes at once; monitor(0) stops the timer and refreshes nothing.
 */
#include "RefreshMonitor.h"

#include <QDebug>

#include <utility>

namespace manager {

RefreshMonitor::RefreshMonitor(QString prefix, std::function<void()> refresh)
    : m_prefix(std::move(prefix)), m_refresh(std::move(refresh))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_refresh(); });
}

void RefreshMonitor::monitor(int msec)
{
    if (msec == 0) {
        qInfo().noquote().nospace() << m_prefix << "Monitor stopped";
        m_timer.stop();
        return;
    }
    qInfo().noquote().nospace() << m_prefix << "Monitor started : " << msec << " msec(s)";
    m_timer.setInterval(msec);
    m_timer.setSingleShot(false);
    m_timer.start();
    // This call comes after the restart, so the first request does not wait a whole interval.
    m_refresh();
}

} // namespace manager
