/*
 * Mirrors a peripheral board's service over MQTT. Messages on the subtopics of m_base are routed
 * to handlers that cache device, display, power and audio state and emit one signal per value that
 * actually changed. Requests such as brightness, mode, audio, peripheral power and shutdown delay
 * only publish under m_base; the cache and its signals follow when the board answers on the
 * matching state subtopic. refresh asks for status, display, power and audio again on each MQTT
 * connection and through the callback handed to m_monitor.
 */
#include "Board.h"

#include "Common/Logger.h"
#include "Common/MqttClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtDebug>

namespace manager {

namespace {

const char *const c_prefix = "[Board] ";

// One step of an LED pattern; for example, ledStep(0, 255, 0, 100) gives {"color": {"r": 0, "g":
// 255, "b": 0}, "duration": 100}.
QJsonObject ledStep(int r, int g, int b, int duration)
{
    return QJsonObject {
        {QStringLiteral("color"),
         QJsonObject {{QStringLiteral("r"), r}, {QStringLiteral("g"), g}, {QStringLiteral("b"), b}}},
        {QStringLiteral("duration"), duration}};
}

// Wraps the steps with their repeat count, as the /led/play requests carry them.
QJsonObject ledPattern(int repeat, const QJsonArray &steps)
{
    return QJsonObject {{QStringLiteral("repeat"), repeat}, {QStringLiteral("steps"), steps}};
}

// Spells a bool as "true" or "false" for the log lines.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// m_monitor is given refresh as its callback, so whatever it triggers re-requests the board's
// state.
Board::Board(MqttClient &mqtt, const QString &base, QObject *parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_base(base)
    , m_monitor(c_prefix, [this] { refresh(); })
    , m_frame(base, {QString::fromLatin1(c_prefix)})
{
    // Each state subtopic goes to its own handler, which receives a JSON object and the topic it
    // came on.
    m_frame.route(m_base + QStringLiteral("/info"), this, &Board::onInfoReceived);
    m_frame.route(m_base + QStringLiteral("/status"), this, &Board::onStatusReceived);
    m_frame.route(m_base + QStringLiteral("/config"), this, &Board::onConfigReceived);
    m_frame.route(m_base + QStringLiteral("/display"), this, &Board::onDisplayReceived);
    m_frame.route(m_base + QStringLiteral("/power"), this, &Board::onPowerReceived);
    m_frame.route(m_base + QStringLiteral("/event"), this, &Board::onEventReceived);
    m_frame.route(m_base + QStringLiteral("/audio"), this, &Board::onAudioReceived);

    // After every connection the cache may be out of date, so refresh asks for the state again.
    connect(&m_mqtt, &MqttClient::connected, this, &Board::refresh);

    // Listens on the same seven subtopics that were routed above.
    m_frame.listen(m_mqtt, this, {"/info", "/status", "/config", "/display", "/power", "/audio", "/event"});
}

// The getters read back the caches; a key not yet received reads as an empty string, 0 or false.
QString Board::poleId() const
{
    return m_device.value(QStringLiteral("poleId")).toString();
}

double Board::temperature() const
{
    return m_device.value(QStringLiteral("temperature")).toDouble();
}

double Board::voltage() const
{
    return m_device.value(QStringLiteral("voltage")).toDouble();
}

int Board::uptime() const
{
    return m_device.value(QStringLiteral("uptime")).toInt();
}

bool Board::rtcFailed() const
{
    return m_device.value(QStringLiteral("rtcFailed")).toBool();
}

int Board::displayBrightness() const
{
    return m_display.value(QStringLiteral("brightness")).toInt();
}

QString Board::displayBrightnessMode() const
{
    return m_display.value(QStringLiteral("mode")).toString();
}

int Board::ambientLightSensor() const
{
    return m_display.value(QStringLiteral("sensor")).toInt();
}

// The cache holds the board's mute flag, inverted here; before any audio message the missing flag
// reads false, so audio counts as enabled.
bool Board::audioEnabled() const
{
    return !m_audio.value(QStringLiteral("mute")).toBool();
}

QVariantList Board::peripherals() const
{
    // The display names are built on the first call rather than at construction, so tr() runs
    // then.
    if (m_peripheralNames.isEmpty()) {
        m_peripheralNames = {
            {QStringLiteral("display"), tr("Display")},    {QStringLiteral("ftdi"), tr("FTDI")},
            {QStringLiteral("mPCIe1"), tr("mPCIe #1")},    {QStringLiteral("mPCIe2"), tr("mPCIe #2")},
            {QStringLiteral("qrReader"), tr("QR Reader")}, {QStringLiteral("rfidReader"), tr("RFID Reader")},
            {QStringLiteral("touch"), tr("Touch")},        {QStringLiteral("usbHost1"), tr("USB Host")},
            {QStringLiteral("usbHub"), tr("USB Hub")},
        };
    }

    // There is one entry per peripheral the board has reported, not one per known name; a reported
    // name missing from the table gets an empty description.
    QVariantList list;
    // QJsonObject keeps its members sorted by name.
    for (auto it = m_power.constBegin(); it != m_power.constEnd(); ++it) {
        // For example, a reported "qrReader": true gives {item: "qrReader", descr: "QR Reader",
        // value: true}.
        list.append(QVariantMap {{QStringLiteral("item"), it.key()},
                                 {QStringLiteral("descr"), m_peripheralNames.value(it.key())},
                                 {QStringLiteral("value"), QJsonValue::fromVariant(it.value()).toBool()}});
    }
    return list;
}

void Board::setPeripherals(const QVariantList &list)
{
    qWarning().noquote().nospace() << c_prefix << "--- SET PERIPHERALS : " << list;
}

// The comparison is with the delay the board last confirmed, not the last one asked for:
// m_delayShutdownFor only changes when /config arrives, so repeating a pending request publishes
// it again.
void Board::setDelayShutdownFor(int sec)
{
    if (sec == m_delayShutdownFor)
        return;
    qInfo().noquote().nospace() << c_prefix << "Setting board shutdown delay : " << sec << " sec(s)";
    publishJson(
        QJsonObject {{QStringLiteral("device"), QJsonObject {{QStringLiteral("delayShutdownFor"), sec}}}},
        QStringLiteral("/config/set"));
}

// Each get request carries an empty JSON object; /info and /config are not asked for here.
void Board::refresh()
{
    qDebug().noquote().nospace() << c_prefix << "Refreshing data";
    const QByteArray empty = QByteArrayLiteral("{}");
    publish(empty, QStringLiteral("/status/get"));
    publish(empty, QStringLiteral("/display/get"));
    publish(empty, QStringLiteral("/power/get"));
    publish(empty, QStringLiteral("/audio/get"));
}

void Board::monitor(int msec)
{
    m_monitor.monitor(msec);
}

// Publishes {peripheral: value} to /power/set; the cached state changes only when a /power message
// reports it.
void Board::setPeripheralPower(const QString &peripheral, bool value)
{
    qInfo().noquote().nospace() << c_prefix << "Setting peripheral power: " << peripheral << " ("
                                << boolText(value) << ")";
    publishJson(QJsonObject {{peripheral, value}}, QStringLiteral("/power/set"));
}

void Board::setLedValid()
{
    qInfo().noquote().nospace() << c_prefix << "Setting LEDs to : VALID";
    // Green for 100, dark for 50, three times over.
    publishJson(ledPattern(3, {ledStep(0, 255, 0, 100), ledStep(0, 0, 0, 50)}),
                QStringLiteral("/led/play/request/1"));
}

void Board::setLedInvalid()
{
    qInfo().noquote().nospace() << c_prefix << "Setting LEDs to : INVALID";
    // The same rhythm as the valid pattern, in red.
    publishJson(ledPattern(3, {ledStep(255, 0, 0, 100), ledStep(0, 0, 0, 50)}),
                QStringLiteral("/led/play/request/1"));
}

void Board::setLedTestPattern()
{
    qInfo().noquote().nospace() << c_prefix << "Setting LEDs to : TEST";
    // Red and green alternate, each followed by a dark pause of 200, thirty times over.
    publishJson(ledPattern(30,
                           {ledStep(255, 0, 0, 1000), ledStep(0, 0, 0, 200), ledStep(0, 255, 0, 1000),
                            ledStep(0, 0, 0, 200)}),
                QStringLiteral("/led/play/request/1"));
}

void Board::setLedOff()
{
    // Sent with an empty body, unlike the other requests, which send JSON.
    publish(QByteArray(), QStringLiteral("/led/off/request/1"));
}

void Board::setDisplayBrightness(int value)
{
    qInfo().noquote().nospace() << c_prefix << "Setting display brightness : " << value;
    // Only the brightness member is sent, leaving the mode as the board has it.
    publishJson(QJsonObject {{QStringLiteral("brightness"), value}}, QStringLiteral("/display/set"));
}

void Board::setDisplayBrightnessMode(const QString &value)
{
    qInfo().noquote().nospace() << c_prefix << "Setting display brightness mode : " << value;
    publishJson(QJsonObject {{QStringLiteral("mode"), value}}, QStringLiteral("/display/set"));
}

void Board::setAudioEnabled(bool value)
{
    qInfo().noquote().nospace() << c_prefix << "Setting audio enabled : " << boolText(value);
    // The board's flag is mute, so enabling audio sends "mute": false.
    publishJson(QJsonObject {{QStringLiteral("mute"), !value}}, QStringLiteral("/audio/set"));
}

bool Board::peripheralPower(const QString &peripheral) const
{
    // A peripheral not yet reported reads as off: the invalid QVariant becomes a null JSON value,
    // whose toBool is false.
    return QJsonValue::fromVariant(m_power.value(peripheral)).toBool();
}

void Board::playBuzzer(int onMsec, int offMsec, int repeat)
{
    qInfo().noquote().nospace() << c_prefix
                                << QStringLiteral("Playing buzzer : on=%1 msec, off=%2 msec, repeat=%3")
                                       .arg(onMsec)
                                       .arg(offMsec)
                                       .arg(repeat);
    publishJson(QJsonObject {{QStringLiteral("onMsec"), onMsec},
                             {QStringLiteral("offMsec"), offMsec},
                             {QStringLiteral("repeat"), repeat}},
                QStringLiteral("/buzzer/play/request/1"));
}

// Every topic is m_base followed by the suffix, as with the routes.
void Board::publish(const QByteArray &data, const QString &suffix)
{
    m_mqtt.publish(data, m_base + suffix, 0, false);
}

void Board::publishJson(const QJsonObject &object, const QString &suffix)
{
    publish(QJsonDocument(object).toJson(QJsonDocument::Indented), suffix);
}

// Logs and notifies only on a change, so repeated status messages stay quiet.
void Board::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    qInfo().noquote().nospace() << c_prefix << "Status changed : " << status;
    m_status = status;
    emit statusChanged();
}

void Board::setIgnition(bool ignition)
{
    if (ignition == m_ignition)
        return;
    qDebug().noquote().nospace() << c_prefix << "Ignition changed : " << boolText(ignition);
    m_ignition = ignition;
    emit ignitionChanged();
}

// Copies four fields into m_info under its own names (firmwareVersion becomes firmware,
// hardwareVersion becomes hardware) and emits infoChanged every time, without comparing.
void Board::onInfoReceived(const QJsonObject &object, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing info topic " << topic;
    const QJsonObject device = object.value(QStringLiteral("device")).toObject();
    const QJsonObject service = object.value(QStringLiteral("service")).toObject();
    m_info.insert(QStringLiteral("firmware"), device.value(QStringLiteral("firmwareVersion")).toString());
    m_info.insert(QStringLiteral("hardwareId"), device.value(QStringLiteral("hardwareId")).toString());
    m_info.insert(QStringLiteral("hardware"), device.value(QStringLiteral("hardwareVersion")).toString());
    m_info.insert(QStringLiteral("version"), service.value(QStringLiteral("version")).toString());
    emit infoChanged();
}

void Board::onStatusReceived(const QJsonObject &object, const QString &topic)
{
    qDebug().noquote().nospace() << c_prefix << "Processing status topic " << topic;
    // When the service reports false, nothing else is read: the cached device values and the
    // ignition keep their last values.
    if (!object.value(QStringLiteral("service")).toBool()) {
        setStatus(QStringLiteral("offline"));
        return;
    }
    const QJsonObject device = object.value(QStringLiteral("device")).toObject();
    // An inactive device gives "error", again without touching the other cached values.
    if (!device.value(QStringLiteral("active")).toBool()) {
        setStatus(QStringLiteral("error"));
        return;
    }
    setStatus(QStringLiteral("online"));
    // The status is set before the ignition, so a listener to statusChanged still sees the
    // previous ignition.
    setIgnition(device.value(QStringLiteral("ignition")).toBool());

    // Each device value below is compared with the cache and stored, logged and announced only
    // when it differs, so one message can fire several signals.
    const QString poleId = device.value(QStringLiteral("poleId")).toString();
    if (poleId != this->poleId()) {
        qDebug().noquote().nospace() << c_prefix << "Pole Id changed : " << poleId;
        m_device.insert(QStringLiteral("poleId"), poleId);
        emit poleIdChanged();
    }
    const double temperature = device.value(QStringLiteral("temperature")).toDouble();
    if (temperature != this->temperature()) {
        qDebug().noquote().nospace() << c_prefix << "Temperature changed : " << temperature;
        m_device.insert(QStringLiteral("temperature"), temperature);
        emit temperatureChanged();
    }
    const double voltage = device.value(QStringLiteral("voltage")).toDouble();
    if (voltage != this->voltage()) {
        qDebug().noquote().nospace() << c_prefix << "Voltage changed : " << voltage;
        m_device.insert(QStringLiteral("voltage"), voltage);
        emit voltageChanged();
    }
    const int uptime = MessageFrame::toInt(device.value(QStringLiteral("uptime")));
    if (uptime != this->uptime()) {
        qDebug().noquote().nospace() << c_prefix << "Uptime changed : " << uptime;
        m_device.insert(QStringLiteral("uptime"), uptime);
        emit uptimeChanged();
    }
    // rtcFailed sits one level deeper, under hardwareStatus; when it is missing the clock counts
    // as OK.
    const bool rtcFailed = device.value(QStringLiteral("hardwareStatus"))
                               .toObject()
                               .value(QStringLiteral("rtcFailed"))
                               .toBool();
    if (rtcFailed != this->rtcFailed()) {
        qDebug().noquote().nospace() << c_prefix << "RTC Status changed : "
                                     << (rtcFailed ? QStringLiteral("FAIL") : QStringLiteral("OK"));
        m_device.insert(QStringLiteral("rtcFailed"), rtcFailed);
        emit rtcFailedChanged();
    }
}

void Board::onConfigReceived(const QJsonObject &object, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing config topic " << topic;
    // This is the only place m_delayShutdownFor changes, which is what setDelayShutdownFor
    // compares against.
    const int delay = MessageFrame::toInt(
        object.value(QStringLiteral("device")).toObject().value(QStringLiteral("delayShutdownFor")));
    if (delay == m_delayShutdownFor)
        return;
    qInfo().noquote().nospace() << c_prefix << "Board shutdown delay changed : " << delay << " sec(s)";
    m_delayShutdownFor = delay;
    emit delayShutdownForChanged();
}

// The three members are handled one by one, so a single message can fire up to three signals.
void Board::onDisplayReceived(const QJsonObject &object, const QString &)
{
    const int brightness = MessageFrame::toInt(object.value(QStringLiteral("brightness")));
    if (brightness != displayBrightness()) {
        qDebug().noquote().nospace() << c_prefix << "Display brightness changed : " << brightness;
        m_display.insert(QStringLiteral("brightness"), brightness);
        emit displayBrightnessChanged();
    }
    const int sensor = MessageFrame::toInt(object.value(QStringLiteral("sensor")));
    if (sensor != ambientLightSensor()) {
        qDebug().noquote().nospace() << c_prefix << "Display sensor changed : " << sensor;
        m_display.insert(QStringLiteral("sensor"), sensor);
        emit ambientLightSensorChanged();
    }
    // A message without mode reads as an empty string and replaces a mode already cached.
    const QString mode = object.value(QStringLiteral("mode")).toString();
    if (mode != displayBrightnessMode()) {
        qDebug().noquote().nospace() << c_prefix << "Display brightness mode changed : " << mode;
        m_display.insert(QStringLiteral("mode"), mode);
        emit displayBrightnessModeChanged();
    }
}

void Board::onPowerReceived(const QJsonObject &object, const QString &)
{
    // changed gathers the per-peripheral changes so that peripheralsChanged fires once for the
    // whole message.
    bool changed = false;
    // QJsonObject iterates its members in ascending order of names.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        // A null member leaves that peripheral's cached state as it was.
        if (value.isNull())
            continue;
        const auto stored = m_power.constFind(it.key());
        // Compares as JSON values, so a stored QVariant bool and an incoming JSON bool compare
        // alike; for example, cache {"touch": true} and message {"touch": true, "usbHub": false}
        // give only peripheralPowerChanged("usbHub", false), then one peripheralsChanged.
        if (stored != m_power.constEnd() && QJsonValue::fromVariant(stored.value()) == value)
            continue;
        const bool on = value.toBool();
        qInfo().noquote().nospace() << c_prefix << "Peripheral power changed '" << it.key()
                                    << "' : " << boolText(on);
        m_power.insert(it.key(), value.toVariant());
        changed = true;
        emit peripheralPowerChanged(it.key(), on);
    }
    if (changed)
        emit peripheralsChanged();
}

void Board::onEventReceived(const QJsonObject &object, const QString &)
{
    const QString name = object.value(QStringLiteral("name")).toString();
    const QJsonValue data = object.value(QStringLiteral("data"));
    QString dataText;
    // QDebug renders the data of any JSON type into text for the log line.
    QDebug(&dataText).noquote().nospace() << data.toVariant();
    qInfo().noquote().nospace() << c_prefix << "Event received : " << Logger::payload(name) << " ["
                                << Logger::payload(dataText) << "]";
    // Every event is logged, but only IgnitionChanged changes any state.
    if (name != QLatin1String("IgnitionChanged"))
        return;
    // A board reporting a boolean must not keep the device awake on a parked
    // vehicle, so false counts as off beside the numeric and textual zero.
    const bool off = (data.isBool() && !data.toBool()) || data.toVariant().toString() == QLatin1String("0");
    // For example, data false, 0 or "0" gives off; true, 1, "1", or missing data gives on. Unlike
    // setIgnition, this emits even when the value is unchanged and writes no log line of its own.
    m_ignition = !off;
    emit ignitionChanged();
}

void Board::onAudioReceived(const QJsonObject &object, const QString &)
{
    // Only mute is read; a message without it reads as unmuted.
    const bool mute = object.value(QStringLiteral("mute")).toBool();
    if (mute == m_audio.value(QStringLiteral("mute")).toBool())
        return;
    m_audio.insert(QStringLiteral("mute"), mute);
    emit audioEnabledChanged();
}

} // namespace manager
