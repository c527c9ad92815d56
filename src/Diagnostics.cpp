/*
 * Backs a hardware self-test page. Live values from the board, network and validator are mapped to
 * OK, ERROR or MISSING each time they are read, and their change signals are forwarded. USB, SD
 * card and serial probes run in check(), once in start() and then on each tick of m_timer; their
 * stored results fire a signal only when they change. saveReport() and generateQr() gather both
 * kinds of result, one into a text report and the other into a semicolon-separated QR payload. The
 * report is written by m_reports off the GUI thread, after which onReportSaved() prunes old
 * reports and emits saveReportFinished.
 */
#include "Diagnostics.h"

#include "Common/QrCodeGenerator.h"
#include "Model/SAM.h"
#include "Model/ValidatorBarcode.h"
#include "Model/ValidatorRfid.h"
#include "Peripheral/Board.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/Network.h"
#include "Peripheral/Validator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <limits>

namespace {
const QString c_prefix = QStringLiteral("[Diagnostics] ");
const QString c_ok = QStringLiteral("OK");
const QString c_error = QStringLiteral("ERROR");
const QString c_missing = QStringLiteral("MISSING");
const QString c_none = QStringLiteral("NONE");
const QString c_preferredPort = QStringLiteral("ttyUSB0");
const QString c_dashLine = QString(53, QLatin1Char('-'));
// A positive field width makes QString::arg right-align: a value shorter than 35 characters is
// padded with spaces on its left.
constexpr int c_valueWidth = 35;
// This bounds both the write wait and the read window, so a serial probe blocks the GUI thread for
// roughly twice this long at most, plus the time to open the port.
constexpr int c_serialTimeoutMsec = 50;

// Stores value and fires the signal only when it differs.
template<typename Signal> void assign(Diagnostics *self, QString &member, const QString &value, Signal signal)
{
    // An unchanged value returns here, so repeated checks on steady hardware emit nothing.
    if (member == value)
        return;
    member = value;
    emit(self->*signal)();
}
} // namespace

// Each entry holds a display name, the expected "vendor:product" id ("*" accepts any device) and
// the folder name under m_usbDevicesRoot. The order must match the targets array in check().
const QList<Diagnostics::UsbDevice> Diagnostics::m_usbDevices = {
    {QStringLiteral("USB Hub #1"), QStringLiteral("0451:2077"), QStringLiteral("1-1")},
    {QStringLiteral("mPCIE #1"), QStringLiteral("*"), QStringLiteral("1-1.2")},
    {QStringLiteral("RFID"), QStringLiteral("0ab1:0007"), QStringLiteral("1-1.3")},
    {QStringLiteral("USB Host"), QStringLiteral("*"), QStringLiteral("1-1.4")},
    {QStringLiteral("FTDI"), QStringLiteral("0403:6015"), QStringLiteral("1-1.5")},
    {QStringLiteral("Barcode"), QStringLiteral("*"), QStringLiteral("1-1.6")},
    {QStringLiteral("Touch"), QStringLiteral("222a:0001"), QStringLiteral("1-1.7")},
};

Diagnostics::Diagnostics(const QString &deviceId, manager::Board &board, manager::Network &network,
                         manager::Validator &validator, QObject *parent)
    : QObject(parent), m_deviceId(deviceId), m_board(board), m_network(network), m_validator(validator)
{
    connect(&m_timer, &QTimer::timeout, this, &Diagnostics::check);
    // The writer's ticket is dropped; only success or failure and the error text reach
    // onReportSaved.
    connect(&m_reports, &BackgroundWriter::replaced, this,
            [this](const QString &path, quint64, BackgroundWriter::Outcome outcome, const QString &error) {
                onReportSaved(path, outcome == BackgroundWriter::Written, error);
            });

    // Each board change is re-emitted as the page's own signal, so readers fetch rtc(), ignition()
    // and the other getters again, and those recompute OK or ERROR from the board.
    connect(&m_board, &manager::Board::rtcFailedChanged, this, &Diagnostics::rtcChanged);
    connect(&m_board, &manager::Board::ignitionChanged, this, &Diagnostics::ignitionChanged);
    connect(&m_board, &manager::Board::temperatureChanged, this, &Diagnostics::temperatureChanged);
    connect(&m_board, &manager::Board::voltageChanged, this, &Diagnostics::voltageChanged);
    connect(&m_board, &manager::Board::statusChanged, this, &Diagnostics::boardServiceChanged);
    connect(&m_board, &manager::Board::poleIdChanged, this, &Diagnostics::poleIdChanged);

    // The page is open while the cable is plugged in: follow the link state
    // itself, not only a replacement of the Ethernet object.
    connect(&m_network, &manager::Network::ethernetChanged, this, &Diagnostics::ethernetChanged);
    // This links only the Ethernet object present now; a replacement of the object arrives through
    // ethernetChanged above.
    if (manager::Ethernet *ethernet = m_network.ethernet())
        connect(ethernet, &manager::Ethernet::stateChanged, this, &Diagnostics::ethernetChanged);

    // rfid() and barcode() are dereferenced without a null check, so the validator must hold both
    // models for as long as this object lives. activeChanged drives samChanged too, because sam()
    // depends on the reader being active.
    ValidatorRfid *rfid = m_validator.rfid();
    connect(rfid, &ValidatorRfid::samChanged, this, &Diagnostics::samChanged);
    connect(rfid, &ValidatorRfid::activeChanged, this, &Diagnostics::samChanged);
    connect(rfid, &ValidatorRfid::activeChanged, this, &Diagnostics::rfidServiceChanged);
    connect(m_validator.barcode(), &ValidatorBarcode::activeChanged, this,
            &Diagnostics::barcodeServiceChanged);
}

QString Diagnostics::rtc() const
{
    return m_board.rtcFailed() ? c_error : c_ok;
}

QString Diagnostics::ethernet() const
{
    const manager::Ethernet *ethernet = m_network.ethernet();
    // An absent Ethernet object counts as ERROR, as does any state other than exactly "Connected".
    return ethernet && ethernet->state() == QLatin1String("Connected") ? c_ok : c_error;
}

QString Diagnostics::ignition() const
{
    return m_board.ignition() ? c_ok : c_error;
}

QString Diagnostics::temperature() const
{
    const double value = m_board.temperature();
    // Both bounds are open: 15.0 gives ERROR while 15.1 gives OK. voltage() below follows the same
    // rule with 9.0 and 40.0.
    return value > 15.0 && value < 70.0 ? c_ok : c_error;
}

QString Diagnostics::voltage() const
{
    const double value = m_board.voltage();
    return value > 9.0 && value < 40.0 ? c_ok : c_error;
}

QString Diagnostics::sam() const
{
    ValidatorRfid *rfid = m_validator.rfid();
    // The checks run in order: an inactive reader is ERROR before the SAM is looked at, no SAM is
    // MISSING, and a SAM with an empty ATR is ERROR.
    if (!rfid->active())
        return c_error;
    const SAM *sam = rfid->sam();
    if (!sam)
        return c_missing;
    return sam->atr().isEmpty() ? c_error : c_ok;
}

QString Diagnostics::rfidService() const
{
    return m_validator.rfid()->active() ? c_ok : c_error;
}

QString Diagnostics::barcodeService() const
{
    return m_validator.barcode()->active() ? c_ok : c_error;
}

QString Diagnostics::boardService() const
{
    return m_board.status() == QLatin1String("online") ? c_ok : c_error;
}

QString Diagnostics::poleId() const
{
    const QString value = m_board.poleId();
    // An empty id is MISSING, exactly sixteen '0' characters is ERROR, and any other non-empty
    // value is OK.
    if (value.isEmpty())
        return c_missing;
    if (value == QString(16, QLatin1Char('0')))
        return c_error;
    return c_ok;
}

void Diagnostics::setBuzzer(const QString &value)
{
    assign(this, m_buzzer, value, &Diagnostics::buzzerChanged);
}

void Diagnostics::setLeds(const QString &value)
{
    assign(this, m_leds, value, &Diagnostics::ledsChanged);
}

void Diagnostics::setSpeaker(const QString &value)
{
    assign(this, m_speaker, value, &Diagnostics::speakerChanged);
}

void Diagnostics::setBarcodeScan(const QString &value)
{
    assign(this, m_barcodeScan, value, &Diagnostics::barcodeScanChanged);
}

void Diagnostics::setCardScan(const QString &value)
{
    assign(this, m_cardScan, value, &Diagnostics::cardScanChanged);
}

void Diagnostics::setLightSensor(const QString &value)
{
    assign(this, m_lightSensor, value, &Diagnostics::lightSensorChanged);
}

void Diagnostics::setRgbTest(const QString &value)
{
    assign(this, m_rgbTest, value, &Diagnostics::rgbTestChanged);
}

void Diagnostics::setSerialPort(const QString &value)
{
    // Unlike the string setters, these two log each change as a warning. The next testSerialPort()
    // uses the new value.
    if (m_serialPort == value)
        return;
    qWarning().noquote().nospace() << c_prefix << "------------- Serial Port changed : " << value;
    m_serialPort = value;
    emit serialPortChanged();
}

void Diagnostics::setSerialFlowCtrl(int value)
{
    if (m_serialFlowCtrl == value)
        return;
    qWarning().noquote().nospace() << c_prefix << "------------- Serial Flow ctrl changed : " << value;
    m_serialFlowCtrl = value;
    emit serialFlowCtrlChanged();
}

void Diagnostics::start(int intervalSec)
{
    qInfo().noquote().nospace()
        << c_prefix << QStringLiteral("Starting Diagnostic check (interval=%1 sec)").arg(intervalSec);
    // check() runs in every case, so an interval of 0 or less gives exactly one check; the timer
    // starts only for positive intervals.
    check();
    if (intervalSec == 0)
        return;
    if (intervalSec < 0) {
        qWarning().noquote().nospace()
            << c_prefix
            << QStringLiteral("Negative check interval (%1 sec): checked once only").arg(intervalSec);
        return;
    }
    // The timer takes an int of milliseconds: a longer period would wrap
    // around into a short one and probe the hardware far too often.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    // The product is computed in 64 bits. For example, 3,000,000 s is 3,000,000,000 ms, which is
    // above 2,147,483,647, so it is clamped to about 24.8 days instead of wrapping.
    qint64 msec = qint64(intervalSec) * 1000;
    if (msec > longest) {
        qWarning().noquote().nospace() << c_prefix
                                       << QStringLiteral("Check interval too long (%1 sec): using %2 msec(s)")
                                              .arg(intervalSec)
                                              .arg(longest);
        msec = longest;
    }
    // QTimer::start restarts a running timer, so calling start() again changes the interval
    // instead of adding a second timer.
    m_timer.start(int(msec));
}

void Diagnostics::stop()
{
    qInfo().noquote().nospace() << c_prefix << "Stopping Diagnostic check";
    m_timer.stop();
}

void Diagnostics::check()
{
    using Signal = void (Diagnostics::*)();
    struct Target
    {
        QString *member;
        Signal signal;
    };
    // In the order of m_usbDevices.
    const Target targets[] = {
        {&m_usbHub, &Diagnostics::usbHubChanged},   {&m_mPCIe1, &Diagnostics::mPCIe1Changed},
        {&m_rfidUsb, &Diagnostics::rfidUsbChanged}, {&m_usbHost, &Diagnostics::usbHostChanged},
        {&m_ftdi, &Diagnostics::ftdiChanged},       {&m_barcodeUsb, &Diagnostics::barcodeUsbChanged},
        {&m_touch, &Diagnostics::touchChanged},
    };
    // targets is indexed by position alongside m_usbDevices, so a new table entry needs a matching
    // target here and this count raised; the assert checks only this array.
    static_assert(sizeof(targets) / sizeof(targets[0]) == 7, "one result per USB table entry");
    for (int i = 0; i < m_usbDevices.size(); ++i)
        assign(this, *targets[i].member, testUsbDevice(m_usbDevices.at(i)), targets[i].signal);

    // refreshSerialPorts() runs last, so a port it newly selects is first probed at the next
    // check.
    assign(this, m_sdCard, testSdCard(), &Diagnostics::sdCardChanged);
    assign(this, m_serialPortTest, testSerialPort(), &Diagnostics::serialPortTestChanged);
    refreshSerialPorts();
}

QString Diagnostics::readSysfsFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Failed to open fle : " << path;
        return {};
    }
    QByteArray content = file.readAll();
    // Bytes from the first NUL onward are dropped before decoding, and trimming removes the
    // trailing newline. A file that cannot be opened yields an empty string.
    const int nul = content.indexOf('\0');
    if (nul >= 0)
        content.truncate(nul);
    return QString::fromUtf8(content).trimmed();
}

QString Diagnostics::testUsbDevice(const UsbDevice &device) const
{
    // A missing device folder gives MISSING without reading any file.
    const QString directory = m_usbDevicesRoot + QLatin1Char('/') + device.path;
    if (!QFileInfo(directory).isDir())
        return c_missing;

    const QString vendor = readSysfsFile(directory + QStringLiteral("/idVendor"));
    const QString product = readSysfsFile(directory + QStringLiteral("/idProduct"));
    const QString productName = readSysfsFile(directory + QStringLiteral("/product"));
    // For example, "0451" and "2077" give "0451:2077". An unreadable file still leaves the colon,
    // as in "0451:".
    const QString deviceId = vendor + QLatin1Char(':') + product;

    qDebug().noquote().nospace() << c_prefix << "name=" << device.name << " deviceId=" << deviceId
                                 << " expected=" << device.id << " product=" << productName;

    // Wildcard entries pass as soon as their folder exists. Others pass when the read id contains
    // the expected one.
    if (device.id == QLatin1String("any") || device.id == QLatin1String("*"))
        return c_ok;
    return deviceId.contains(device.id) ? c_ok : c_error;
}

QString Diagnostics::testSdCard() const
{
    // Only existence is tested, so this result is OK or MISSING, never ERROR.
    return QFileInfo::exists(m_sdCardPath) ? c_ok : c_missing;
}

QList<Diagnostics::SerialPortEntry> Diagnostics::availablePorts() const
{
    // When m_serialPortLister is set, it replaces the QSerialPortInfo enumeration, for both
    // refreshSerialPorts() and serialPortDescr().
    if (m_serialPortLister)
        return m_serialPortLister();
    QList<SerialPortEntry> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.description()});
    return ports;
}

QString Diagnostics::testSerialPort() const
{
    // An empty selection, or the NONE entry, skips the probe and gives MISSING.
    if (m_serialPort.isEmpty() || m_serialPort == c_none)
        return c_missing;

    // A listed port is opened by its short name, anything else (the virtual
    // port) by the path that was chosen.
    QSerialPort port;
    port.setPortName(m_serialPort);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    port.setParity(QSerialPort::NoParity);
    // The port is set to 9600 baud with 8 data bits, no parity and one stop bit. m_serialFlowCtrl
    // is cast straight to the enum, so it must hold one of QSerialPort::FlowControl's values.
    port.setFlowControl(static_cast<QSerialPort::FlowControl>(m_serialFlowCtrl));
    if (!port.open(QIODevice::ReadWrite))
        return QStringLiteral("ERROR (Could not open)");

    // The result stays ERROR if the write succeeds but no 'A' arrives in time. The test passes
    // only when the same port reads an 'A' back, so the line must echo what it sends.
    QString result = c_error;
    if (port.write("A", 1) != 1) {
        result = QStringLiteral("ERROR (Could not write)");
    } else if (!port.waitForBytesWritten(c_serialTimeoutMsec)) {
        result = QStringLiteral("ERROR (Write timeout)");
    } else {
        QElapsedTimer window;
        window.start();
        while (window.elapsed() < c_serialTimeoutMsec) {
            // Each wait uses only the time left in the window. Data without an 'A' is discarded,
            // and the loop waits again.
            port.waitForReadyRead(int(c_serialTimeoutMsec - window.elapsed()));
            if (port.readAll().contains('A')) {
                result = c_ok;
                break;
            }
        }
    }
    // The port is closed on every path after a successful open, so the next check can open it
    // again.
    port.close();
    return result;
}

void Diagnostics::refreshSerialPorts()
{
    // NONE always comes first so that it can always be chosen. The virtual port is added under its
    // full path, and only while it exists.
    QStringList ports {c_none};
    const QList<SerialPortEntry> available = availablePorts();
    for (const SerialPortEntry &entry : available)
        ports.append(entry.name);
    if (QFileInfo::exists(m_virtualPortPath))
        ports.append(m_virtualPortPath);

    // serialPortsChanged fires only when the list differs, order included.
    if (ports != m_serialPorts) {
        m_serialPorts = ports;
        emit serialPortsChanged();
    }
    // Every check selects c_preferredPort again whenever it is listed. setSerialPort stays silent
    // when that port is already selected.
    if (m_serialPorts.contains(c_preferredPort))
        setSerialPort(c_preferredPort);
}

QString Diagnostics::serialPortDescr(const QString &portName)
{
    const QList<SerialPortEntry> available = availablePorts();
    for (const SerialPortEntry &entry : available) {
        if (entry.name == portName)
            return entry.description;
    }
    // Unlisted names, such as NONE or the virtual port's path, have an empty description.
    return {};
}

QString Diagnostics::samUid() const
{
    const SAM *sam = m_validator.rfid()->sam();
    return sam ? sam->uid() : QStringLiteral("SAM not present");
}

QString Diagnostics::boardFirmware() const
{
    // This is empty when the board info has no "firmware" key.
    return m_board.info().value(QStringLiteral("firmware")).toString();
}

void Diagnostics::saveReport()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    // The stamp has minute resolution, so two reports saved within the same minute share a name
    // and the later one replaces the earlier.
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd_hhmm"));

    const auto line = [](const char *label, const QString &value) {
        // For example, the " RTC" line with "OK" gets 33 spaces before OK, making 35 columns.
        return QString::fromLatin1(label).arg(value, c_valueWidth);
    };
    const QStringList lines {
        c_dashLine,
        QStringLiteral(" DEVICE TEST REPORT"),
        c_dashLine,
        line(" Device UID       %1", m_deviceId),
        line(" Date             %1", date),
        line(" SAM              %1", samUid()),
        line(" Barcode Firmware %1", m_validator.barcode()->firmware()),
        line(" RFID Firmware    %1", m_validator.rfid()->firmware()),
        line(" Board Firmware   %1", boardFirmware()),
        line(" App Version      %1", QCoreApplication::applicationVersion()),
        line(" Bundle Version   %1", QStringLiteral("<null>")),
        line(" Image Version    %1", QStringLiteral("<null>")),
        c_dashLine,
        line(" RTC              %1", rtc()),
        line(" Ethernet         %1", ethernet()),
        line(" USB Hub          %1", m_usbHub),
        line(" USB Host         %1", m_usbHost),
        line(" FTDI             %1", m_ftdi),
        line(" mPCIe #1         %1", m_mPCIe1),
        line(" Touch            %1", m_touch),
        line(" SD Card          %1", m_sdCard),
        line(" Ignition         %1", ignition()),
        line(" Temperature      %1", temperature()),
        line(" Voltage          %1", voltage()),
        line(" RFID             %1", m_rfidUsb),
        line(" Barcode          %1", m_barcodeUsb),
        line(" SAM              %1", sam()),
        line(" Buzzer           %1", m_buzzer),
        line(" Front LEDs       %1", m_leds),
        line(" Barcode Scan     %1", m_barcodeScan),
        line(" Card Scan        %1", m_cardScan),
        line(" RFID Manager     %1", rfidService()),
        line(" Barocde Manager  %1", barcodeService()),
        line(" Board Manager    %1", boardService()),
        line(" Light Sensor     %1", m_lightSensor),
        line(" Display RGB Test %1", m_rgbTest),
        c_dashLine,
    };
    const QString report = lines.join(QLatin1Char('\n'));
    const QString fileName = QStringLiteral("./%1_%2.txt").arg(QStringLiteral("TestReport"), stamp);

    qInfo().noquote().nospace() << c_prefix << "\n" << report;
    qInfo().noquote().nospace() << c_prefix << "Saving Diagnostics report to : " << fileName;

    // Written aside and renamed into place, so a full disk never leaves a
    // truncated report behind that was announced as saved; in the background,
    // since a slow card would hold up the screens. The folder is the one
    // current now.
    const QString folder = QDir::currentPath();
    // The absolute path is fixed now, and both the outcome and the pruning use it.
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(fileName));
    // A removed working folder fails here, at once, through the same onReportSaved path that a
    // failed background write takes.
    if (!QFileInfo(folder).isDir()) {
        onReportSaved(path, false, QStringLiteral("the working folder is gone : ") + folder);
        return;
    }
    // The write runs off the GUI thread; its replaced signal reaches onReportSaved through the
    // lambda connected in the constructor.
    m_reports.replace(path, report.toUtf8());
}

void Diagnostics::whenWritten(QObject *context, std::function<void(bool)> done)
{
    m_reports.whenWritten(context, std::move(done));
}

void Diagnostics::onReportSaved(const QString &path, bool ok, const QString &error)
{
    if (!ok) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Could not save file : " << error;
        emit saveReportFinished(false, QStringLiteral("Could not save Test Report\nERROR: ") + error);
        return;
    }
    // Pruning runs only after a successful save, in that report's folder. The saved name is passed
    // so it is never among the files removed.
    removeOldReports(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
    // The folder too: "./" says nothing to someone looking for the file later.
    emit saveReportFinished(true, QStringLiteral("Test report saved successfully:\n") + path);
}

// Every visit of a technician leaves a report and nothing else ever removes
// one: over years of service they would fill the card. The newest are kept;
// a file is taken for ours only when its name is exactly the one we give.
void Diagnostics::removeOldReports(const QString &folder, const QString &saved)
{
    // Only names of exactly eight digits, an underscore and four digits pass, so a renamed copy
    // such as one with an extra suffix is kept.
    static const QRegularExpression ours(QStringLiteral("^TestReport_[0-9]{8}_[0-9]{4}\\.txt$"));
    const QDir dir(folder);
    QStringList reports;
    for (const QString &name :
         dir.entryList({QStringLiteral("TestReport_*.txt")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (ours.match(name).hasMatch())
            reports << name;
    }
    // The stamp in the name sorts as the time it was written. The report
    // just saved stays even when a clock set back makes it look the oldest.
    reports.removeOne(saved);
    // The list is sorted by name, oldest first, and the loop deletes the first size -
    // (c_keptReports - 1) entries. That leaves c_keptReports - 1 older reports plus the one just
    // saved. For example, with c_keptReports + 1 older names, the two oldest go; with fewer than
    // c_keptReports, nothing is deleted.
    for (int i = 0; i < reports.size() - (c_keptReports - 1); ++i) {
        if (!QFile::remove(dir.filePath(reports.at(i))))
            qWarning().noquote().nospace()
                << c_prefix << "WARN: Could not remove old report : " << reports.at(i);
        else
            qInfo().noquote().nospace() << c_prefix << "Removed old report : " << reports.at(i);
    }
}

QString Diagnostics::generateQr()
{
    // Meaning is carried by position in the joined text, so adding or removing a field shifts
    // every later one. The two empty strings each still take a position, and a value that contains
    // ';' adds one.
    const QStringList fields {
        m_deviceId,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
        samUid(),
        m_validator.barcode()->firmware(),
        m_validator.rfid()->firmware(),
        boardFirmware(),
        QCoreApplication::applicationVersion(),
        QString(),
        QString(),
        rtc(),
        ethernet(),
        m_usbHub,
        m_mPCIe1,
        m_rfidUsb,
        m_barcodeUsb,
        m_ftdi,
        m_usbHost,
        m_touch,
        m_sdCard,
        m_buzzer,
        m_leds,
        ignition(),
        temperature(),
        voltage(),
        sam(),
        m_speaker,
        m_barcodeScan,
        m_cardScan,
        rfidService(),
        barcodeService(),
        boardService(),
        m_lightSensor,
        m_rgbTest,
        poleId(),
        m_serialPortTest,
    };
    const QString svg
        = QrCodeGenerator().generateSvgQr(fields.join(QLatin1Char(';')), 1, qrcodegen::QrCode::Ecc::MEDIUM);
    // When the generator yields nothing, the result is an empty string rather than a bare prefix.
    if (svg.isEmpty())
        return {};
    return QStringLiteral("data:image/svg,") + svg;
}
