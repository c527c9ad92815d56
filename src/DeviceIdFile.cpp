#include "DeviceIdFile.h"

#include "Common/Config.h"
#include "Common/StaleTemporaries.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QTextStream>

namespace {
// The controller's own lines: they keep its prefix.
const QString c_prefix = QStringLiteral("[GUIManager] ");
} // namespace

DeviceIdFile::DeviceIdFile(Config &config, QObject *parent) : QObject(parent), m_config(config)
{
    connect(&m_writer, &BackgroundWriter::replaced, this, &DeviceIdFile::onWritten);
}

QString DeviceIdFile::path() const
{
    return m_config.get(QStringLiteral("gui/deviceId")).toString();
}

std::optional<QString> DeviceIdFile::load() const
{
    const QString path = this->path();
    qInfo().noquote().nospace() << c_prefix << "Loading device id from : " << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Could not load device S/N from file : " << path
                                        << " (" << file.errorString() << ")";
        return std::nullopt;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

void DeviceIdFile::save(const QString &id)
{
    const QString path = this->path();
    qInfo().noquote().nospace() << c_prefix << "Saving device id to : " << path;
    // The serial number must survive a power cut in the middle of the write (the
    // ignition may drop at any time): written beside it, then replacing it
    // whole. Where only the file itself is writable (a read-only folder), the
    // device stays able to store its number rather than refuse, in place in
    // a way a cut leaves readable too.
    m_writer.replace(path, id.toUtf8(), AtomicFile::InPlaceFallback);
}

void DeviceIdFile::removeTemporaries()
{
    StaleTemporaries::remove(path(), c_prefix);
}

void DeviceIdFile::whenWritten(QObject *context, std::function<void(bool)> done)
{
    m_writer.whenWritten(context, std::move(done));
}

bool DeviceIdFile::waitForFiles()
{
    const bool ok = m_writer.waitForFiles();
    // The writer's answers come queued: handled here, a failure is known on return.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return ok;
}

void DeviceIdFile::onWritten(const QString &path, quint64 ticket, BackgroundWriter::Outcome outcome,
                             const QString &error)
{
    Q_UNUSED(ticket)
    if (outcome == BackgroundWriter::Written)
        return;
    qCritical().noquote().nospace() << c_prefix << "ERROR: Could not save device S/N to file : " << path
                                    << " (" << error << ")";
    emit saveFailed(error);
}
