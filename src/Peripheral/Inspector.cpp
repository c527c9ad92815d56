/*
 * Talks to the inspection service at base. It mirrors the service's version, its online status and
 * the internal audio volume, sends volume and playback commands, and requests reboot or shutdown.
 * Data requests go out on each connection and whenever the RefreshMonitor calls refresh. Power
 * requests are announced by a signal, then sent after a fixed delay, through m_powerGate when one
 * is set. A scheduled shutdown runs on m_shutdownTimer, which calls systemShutdown when it fires,
 * so it takes the same announce-and-delay path as a direct request.
 */
#include "Inspector.h"

#include "Common/MqttClient.h"

#include <QJsonDocument>
#include <QtDebug>

namespace manager {

namespace {

const char *const c_prefix = "[Inspector] ";
// The audio card name, used both as the key in requests and as the key in m_audio.
const QString c_card = QStringLiteral("internal");

} // namespace

Inspector::Inspector(MqttClient &mqtt, const QString &base, QObject *parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_base(base)
    , m_monitor(c_prefix, [this] { refresh(); })
    , m_frame(base, {QString::fromLatin1(c_prefix)})
{
    m_frame.route(m_base + QStringLiteral("/info"), this, &Inspector::onInfoReceived);
    m_frame.route(m_base + QStringLiteral("/status"), this, &Inspector::onStatusReceived);
    m_frame.route(m_base + QStringLiteral("/audio"), this, &Inspector::onAudioReceived);
    // Substring match: the cpu, memory and disk topics all contain "/stats", so they share one
    // handler.
    m_frame.route(m_base + QStringLiteral("/stats"), this, &Inspector::onStatsReceived,
                  MessageFrame::Match::Substring);

    connect(&m_mqtt, &MqttClient::connected, this, &Inspector::refresh);
    connect(&m_shutdownTimer, &QTimer::timeout, this, &Inspector::systemShutdown);

    m_frame.listen(m_mqtt, this,
                   {"/info", "/status", "/audio", "/stats/cpu", "/stats/memory", "/stats/disk"});
}

int Inspector::audioVolume() const
{
    // 0 until an audio message has been stored, since a missing key gives an invalid variant.
    return m_audio.value(c_card).toInt();
}

// Info and status are not requested; they change only when the service publishes them.
void Inspector::refresh()
{
    qInfo().noquote().nospace() << c_prefix << "Refreshing data";
    const QByteArray empty = QByteArrayLiteral("{}");
    publish(empty, QStringLiteral("/audio/get"));
    publish(empty, QStringLiteral("/stats/memory/get"));
    publish(empty, QStringLiteral("/stats/disk/get"));
    publish(empty, QStringLiteral("/stats/cpu/get"));
}

void Inspector::monitor(int msec)
{
    m_monitor.monitor(msec);
}

void Inspector::setAudioVolume(int value)
{
    // Nothing is stored here: the volume changes when the service answers on the audio topic.
    qInfo().noquote().nospace() << c_prefix << "Setting 'internal' audio volume : " << value << "%";
    const QJsonObject request {{c_card, QJsonObject {{QStringLiteral("volume"), value}}}};
    publish(QJsonDocument(request).toJson(QJsonDocument::Indented), QStringLiteral("/audio/set"));
}

void Inspector::audioPlay(const QString &file)
{
    qInfo().noquote().nospace() << c_prefix << "Playing audio file (card='internal') : " << file;
    const QJsonObject request {{QStringLiteral("device"), c_card}, {QStringLiteral("filepath"), file}};
    publish(QJsonDocument(request).toJson(QJsonDocument::Indented), QStringLiteral("/audio/play"));
}

void Inspector::systemReboot()
{
    qInfo().noquote().nospace() << c_prefix << "Requesting System reboot";
    emit systemRebootStarted();
    requestPowerAction(QStringLiteral("reboot"), QStringLiteral("/power/reboot/request/1"));
}

void Inspector::systemShutdown()
{
    qInfo().noquote().nospace() << c_prefix << "Requesting System shutdown";
    emit systemShutdownStarted();
    requestPowerAction(QStringLiteral("shutdown"), QStringLiteral("/power/shutdown/request/1"));
}

void Inspector::requestPowerAction(const QString &action, const QString &suffix)
{
    // The suffix is captured by value because the send happens later. After the delay, a set gate
    // receives the action name and this sending callback instead of the request going out
    // directly. Because this object is the timer's context, the delayed call is dropped if the
    // Inspector is destroyed first.
    auto request = [this, suffix] {
        publish(QByteArray(), suffix);
    };
    // Once announced, the request goes out: nothing cancels this delay.
    QTimer::singleShot(c_powerActionDelayMs, this, [this, action, request] {
        if (m_powerGate)
            m_powerGate(action, request);
        else
            request();
    });
}

void Inspector::scheduleShutdown(int sec)
{
    // A timer counts an int of milliseconds and never fires for a negative
    // delay: the delay is held to what it can count, so a parked vehicle is
    // always shut down in the end.
    const int held = qBound(0, sec, c_maxShutdownDelaySec);
    // Example: -5 sec is held to 0 and logged, so the timer fires on the next event-loop pass.
    if (held != sec)
        qWarning().noquote().nospace()
            << c_prefix << "WARN: Shutdown delay out of range : " << sec << " sec(s), using " << held;
    qInfo().noquote().nospace() << c_prefix << "Scheduling System shutdown in : " << held << " sec(s)";
    // A call while a shutdown is pending restarts the timer with the new delay.
    m_shutdownTimer.setSingleShot(true);
    m_shutdownTimer.start(std::chrono::seconds(held));
}

void Inspector::abortShutdown()
{
    qInfo().noquote().nospace() << c_prefix << "Aborting System shutdown";
    // Stopping a timer that is not running does nothing.
    m_shutdownTimer.stop();
}

void Inspector::publish(const QByteArray &data, const QString &suffix)
{
    m_mqtt.publish(data, m_base + suffix, 0, false);
}

void Inspector::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    qInfo().noquote().nospace() << c_prefix << "Status changed : " << status;
    m_status = status;
    emit statusChanged();
}

void Inspector::onInfoReceived(const QJsonObject &object, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing info topic " << topic;
    // Only the version is kept; infoChanged fires for every info message, whether or not the
    // version changed.
    m_info.insert(
        QStringLiteral("version"),
        object.value(QStringLiteral("service")).toObject().value(QStringLiteral("version")).toString());
    emit infoChanged();
}

void Inspector::onStatusReceived(const QJsonObject &object, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing status topic " << topic;
    // A missing or false flag reads as offline.
    setStatus(object.value(QStringLiteral("service")).toBool() ? QStringLiteral("online")
                                                               : QStringLiteral("offline"));
}

void Inspector::onAudioReceived(const QJsonObject &object, const QString &)
{
    const int volume = MessageFrame::toInt(object.value(c_card).toObject().value(QStringLiteral("volume")));
    // Stored and signalled only when the value differs from the mirrored one.
    if (volume == audioVolume())
        return;
    m_audio.insert(c_card, volume);
    emit audioVolumeChanged();
}

void Inspector::onStatsReceived(const QJsonObject &, const QString &)
{
    // The statistics are requested, but no layout of their messages is agreed
    // with the service yet, so memory, cpu and disks stay empty.
}

} // namespace manager
