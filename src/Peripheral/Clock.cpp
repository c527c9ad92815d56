/*
 * Keeps the system time zone and the NTP settings in step with the screens through two channels.
 * The zone is read and set by running timedatectl locally and blocking for its answer, and the
 * list of valid zones is taken once, during construction. NTP settings belong to a service reached
 * over MQTT under base plus "/clock/ntp": the setters only publish a config request, and the
 * fields change when the status and config answers come back through the frame's routes.
 */
#include "Clock.h"

#include "Common/Logger.h"
#include "Common/MqttClient.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtDebug>

namespace manager {

namespace {

// Looked up on PATH and run directly, never through a shell: the zone name
// written by the screens goes to it as one argument.
const QString c_program = QStringLiteral("timedatectl");

// Ethernet and Inspector give their frames a log prefix; this one gets an empty prefix and treats
// an empty payload as a parse error.
MessageFrame::Options frameOptions()
{
    MessageFrame::Options options;
    options.prefix = QString();
    options.emptyPayload = MessageFrame::EmptyPayload::ParseError;
    options.rawPayloadInError = true;
    return options;
}

} // namespace

// If the list command fails, its empty output splits into a single empty string, so setTimezone
// then refuses every zone; a trailing newline likewise leaves one empty last entry.
Clock::Clock(MqttClient &mqtt, const QString &base, QObject *parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_base(base + QStringLiteral("/clock/ntp"))
    , m_timezones(runCommand({QStringLiteral("--no-pager"), QStringLiteral("list-timezones")})
                      .split(QLatin1Char('\n'), Qt::KeepEmptyParts))
    , m_frame(m_base, frameOptions())
{
    // Substring matching: a topic such as <base>/clock/ntp/status contains "/ntp/status", so it
    // matches whatever comes before that part.
    m_frame.route(QStringLiteral("/ntp/status"), this, &Clock::onStatusReceived,
                  MessageFrame::Match::Substring);
    m_frame.route(QStringLiteral("/ntp/config"), this, &Clock::onConfigReceived,
                  MessageFrame::Match::Substring);

    connect(&m_mqtt, &MqttClient::connected, this, &Clock::refresh);
    // Every message the client receives comes here, with its topic decoded as UTF-8, and dispatch
    // matches it against the two routes.
    connect(&m_mqtt, &MqttClient::received, this, [this](const QByteArray &data, const QByteArray &topic) {
        onMqttReceived(data, QString::fromUtf8(topic));
    });

    m_mqtt.subscribe(m_base + QStringLiteral("/status"), 0);
    m_mqtt.subscribe(m_base + QStringLiteral("/config"), 0);
}

QString Clock::runCommand(const QStringList &arguments, QString *failure)
{
    QProcess process;
    process.setProgram(c_program);
    process.setArguments(arguments);
    // Standard input is the null device, so the command can never sit waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    bool timedOut = false;
    // waitForFinished also returns false when the program never started; the state check keeps
    // that case from counting as a timeout, and a program that timed out is killed and given one
    // more wait to end.
    if (!process.waitForFinished(c_commandTimeoutMs) && process.state() != QProcess::NotRunning) {
        timedOut = true;
        process.kill();
        process.waitForFinished(c_commandTimeoutMs);
    }
    // failure is cleared first, so an empty text afterwards means the command ran and exited with
    // code 0.
    if (failure) {
        failure->clear();
        if (timedOut)
            *failure = QStringLiteral("no answer within %1 msec").arg(c_commandTimeoutMs);
        else if (process.error() == QProcess::FailedToStart)
            *failure = QStringLiteral("could not start ") + c_program;
        else if (process.exitStatus() != QProcess::NormalExit)
            *failure = QStringLiteral("crashed");
        else if (process.exitCode() != 0) {
            const QByteArray error = process.readAllStandardError().trimmed();
            *failure = QStringLiteral("exit code %1").arg(process.exitCode());
            if (!error.isEmpty())
                *failure += QStringLiteral(" (") + Logger::payload(error) + QLatin1Char(')');
        }
    }
    // The output is returned even when the command failed; bytes from the first NUL onward are
    // dropped before decoding.
    QByteArray output = process.readAllStandardOutput();
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    return QString::fromUtf8(output);
}

QString Clock::timezone() const
{
    // Example: the line "Time zone: Europe/Berlin (CET, +0100)" yields "Europe/Berlin"; with no
    // such line, as when the command fails, the result is empty.
    static const QRegularExpression zoneLine(QStringLiteral("Time zone:\\s(.+)\\s\\("));
    const QRegularExpressionMatch match = zoneLine.match(runCommand({QStringLiteral("status")}));
    return match.hasMatch() ? match.captured(1) : QString();
}

void Clock::setTimezone(const QString &value)
{
    // Only a zone the system listed reaches the command: not the empty last
    // row of the list, nor a text it would take for an option.
    if (value.isEmpty() || value.startsWith(QLatin1Char('-')) || !m_timezones.contains(value)) {
        qWarning().noquote().nospace() << "WARN: Refusing unknown time zone : " << Logger::payload(value);
        // A view that offered the value reads the zone in effect again.
        emit timezoneChanged();
        return;
    }
    // Each call runs the status command first and skips setting a zone that is already in effect.
    if (timezone() == value)
        return;
    QString failure;
    runCommand({QStringLiteral("set-timezone"), value}, &failure);
    if (!failure.isEmpty())
        qWarning().noquote().nospace() << "WARN: Setting time zone " << value << " failed : " << failure;
    // Emitted after a failure too, so views read back the zone actually in effect.
    emit timezoneChanged();
}

void Clock::setNtpServer(const QString &value)
{
    // Only publishes: m_ntpServer changes when the service answers on its config topic.
    if (value == m_ntpServer)
        return;
    qInfo().noquote().nospace() << "Setting NTP server : " << value;
    publishConfig(m_ntpEnabled, value);
}

void Clock::setNtpEnabled(bool value)
{
    if (value == m_ntpEnabled)
        return;
    qInfo().noquote().nospace() << "Setting NTP : " << (value ? "enabled" : "disabled");
    publishConfig(value, m_ntpServer);
}

void Clock::ntpSync()
{
    qInfo().noquote().nospace() << "Requesting NTP sync";
    // Cleared at once, so views show the clock as unsynced until a status message reports it
    // synced again.
    m_ntpSynced = false;
    emit ntpSyncedChanged();
    publish(QByteArray(), QStringLiteral("/sync"));
}

void Clock::refresh()
{
    qInfo().noquote().nospace() << "Refreshing Clock status and config";
    publish(QByteArray(), QStringLiteral("/status/get"));
    publish(QByteArray(), QStringLiteral("/config/get"));
}

void Clock::onMqttReceived(const QByteArray &data, const QString &topic)
{
    m_frame.dispatch(data, topic);
}

void Clock::publish(const QByteArray &data, const QString &suffix)
{
    m_mqtt.publish(data, m_base + suffix, 0, false);
}

void Clock::publishConfig(bool enabled, const QString &server)
{
    const QJsonObject request {{QStringLiteral("enabled"), enabled}, {QStringLiteral("server"), server}};
    publish(QJsonDocument(request).toJson(QJsonDocument::Indented), QStringLiteral("/config/set"));
}

void Clock::onStatusReceived(const QJsonObject &object, const QString &)
{
    // A missing key reads as false, so a status without it shows NTP as disabled or unsynced.
    const bool enabled = object.value(QStringLiteral("enabled")).toBool();
    if (enabled != m_ntpEnabled) {
        m_ntpEnabled = enabled;
        emit ntpEnabledChanged();
    }
    const bool synced = object.value(QStringLiteral("synced")).toBool();
    if (synced != m_ntpSynced) {
        m_ntpSynced = synced;
        emit ntpSyncedChanged();
    }
}

void Clock::onConfigReceived(const QJsonObject &object, const QString &)
{
    // The config answer carries the enabled flag as well, and a missing server reads as an empty
    // string.
    const bool enabled = object.value(QStringLiteral("enabled")).toBool();
    if (enabled != m_ntpEnabled) {
        m_ntpEnabled = enabled;
        emit ntpEnabledChanged();
    }
    const QString server = object.value(QStringLiteral("server")).toString();
    if (server != m_ntpServer) {
        m_ntpServer = server;
        emit ntpServerChanged();
    }
}

} // namespace manager
