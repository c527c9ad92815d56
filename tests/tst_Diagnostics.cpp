/*
 * Tests the Diagnostics object against a fake hardware setup built fresh for every test function
 * and data row. The fake setup is a temporary directory standing in for sysfs, an MQTT client
 * whose Board, Network and Validator proxies are fed by emitting its received signal directly, and
 * pseudo-terminals for the serial loopback. Most tests call start(0) for a single synchronous
 * check, or deliver MQTT payloads, and then read the verdict strings and count change signals. The
 * report and QR tests also set the working directory around saveReport, since the report lands in
 * the directory current at the call.
 */
#include "Common/MqttClient.h"
#include "Common/QrCodeGenerator.h"
#include "Diagnostics.h"
#include "Peripheral/Board.h"
#include "Peripheral/Network.h"
#include "Peripheral/Validator.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using manager::MqttClient;

namespace {

// Emits the client's received signal with payload first and topic as bytes, so no broker is
// involved; the tests read results right after the emit, so the proxies must handle it before the
// emit returns.
void deliver(MqttClient &client, const QString &topic, const QByteArray &payload)
{
    emit client.received(payload, topic.toUtf8());
}

void boardStatus(MqttClient &client, const QByteArray &device)
{
    // The fragment is spliced in as bare JSON members, e.g. "temperature": 15.0 gives {"service":
    // true, "device": {"active": true, "temperature": 15.0}}, so it must carry no outer braces.
    deliver(client, QStringLiteral("vorn/board/status"),
            R"({"service": true, "device": {"active": true, )" + device + "}}");
}

// A sysfs-like tree: one directory per device with its id files.
void addUsbDevice(const QString &root, const QString &path, const QByteArray &vendor,
                  const QByteArray &product)
{
    // mkpath treats a name like "1-1.5" as one directory under root and creates root if needed.
    QDir(root).mkpath(path);
    // A failing QVERIFY inside the lambda returns only from the lambda: the test is marked failed,
    // but the remaining files are still written.
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(root + QLatin1Char('/') + path + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Each value ends in a newline like a real sysfs attribute, so the reader has to strip it
    // before comparing ids.
    write("idVendor", vendor + '\n');
    write("idProduct", product + '\n');
    write("product", "Device\n");
}

// A pseudo-terminal whose other end either echoes every byte (a loopback
// plug) or stays silent (no plug).
class PseudoTerminal
{
public:
    // If openpty fails, m_path stays empty and no thread starts; serialLoopback checks for the
    // empty path.
    explicit PseudoTerminal(bool echo)
    {
        char name[128] = {};
        // openpty writes the slave device name into name; that slave path is what Diagnostics
        // opens as its serial port.
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        // Without the echo thread nobody reads the master, so bytes sent to the slave are never
        // answered, which is the no-plug case.
        if (echo)
            m_thread = std::thread([this] { run(); });
    }
    // The stop flag and join come before closing the master, so the echo thread never polls or
    // writes a closed descriptor.
    ~PseudoTerminal()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString path() const { return m_path; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd fd {m_master, POLLIN, 0};
            // The 20 ms timeout makes the loop recheck m_stop at least that often, which bounds
            // how long the destructor's join waits.
            if (poll(&fd, 1, 20) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
            // Writing back to the master makes the same bytes readable on the slave; a short or
            // failed write ends the thread.
            if (n > 0 && ::write(m_master, buffer, size_t(n)) != n)
                return;
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    // Atomic because the test thread sets it while the echo thread reads it.
    std::atomic_bool m_stop {false};
    std::thread m_thread;
};

} // namespace

class tst_Diagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void usbDevices();
    void unreadableSysfsFile();
    void sdCard();
    void computedValues_data();
    void computedValues();
    void serviceValuesFollowTheProxies();
    void verdictSetters();
    void serialLoopback_data();
    void serialLoopback();
    void serialPortList();
    void startAndStop();
    void startWithOutOfRangeInterval_data();
    void startWithOutOfRangeInterval();
    void reportFile();
    void reportFileUnwritable();
    void oldReportsRemoved();
    void qrPayload();
    void qrTooLongYieldsNoImage();

private:
    // The same directory init hands to setUsbDevicesRoot, so addUsbDevice entries land where
    // Diagnostics scans.
    QString usbRoot() const { return m_sysfs->path() + QStringLiteral("/usb"); }

    std::unique_ptr<QTemporaryDir> m_sysfs;
    // Expected verbatim in the report's Device UID line and as the first QR field.
    QString m_deviceId = QStringLiteral("SN-0042");
    std::unique_ptr<MqttClient> m_mqtt;
    std::unique_ptr<manager::Board> m_board;
    std::unique_ptr<manager::Network> m_network;
    std::unique_ptr<manager::Validator> m_validator;
    std::unique_ptr<Diagnostics> m_diag;
};

// Runs before every test function and every data row, so each starts with untouched verdicts and
// an empty usb directory.
void tst_Diagnostics::init()
{
    m_sysfs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sysfs->isValid());
    QDir(m_sysfs->path()).mkpath(QStringLiteral("usb"));
    m_mqtt = std::make_unique<MqttClient>();
    m_board = std::make_unique<manager::Board>(*m_mqtt, QStringLiteral("vorn/board"));
    m_network = std::make_unique<manager::Network>(*m_mqtt, QStringLiteral("vorn/network"));
    m_validator = std::make_unique<manager::Validator>(*m_mqtt, QStringLiteral("vorn/blm"));
    // Diagnostics takes the proxies by reference, so they are built first and must outlive it.
    m_diag = std::make_unique<Diagnostics>(m_deviceId, *m_board, *m_network, *m_validator);
    m_diag->setUsbDevicesRoot(usbRoot());
    m_diag->setSdCardPath(m_sysfs->path() + QStringLiteral("/mmcblk1p1"));
    m_diag->setVirtualPortPath(m_sysfs->path() + QStringLiteral("/vcom"));
    // The stub lister returns no ports, so the host's real serial ports never affect results
    // unless a test installs its own lister.
    m_diag->setSerialPortLister([] { return QList<Diagnostics::SerialPortEntry>(); });
}

// Reset in reverse order of construction, so Diagnostics goes before the proxies it references and
// the client goes after them.
void tst_Diagnostics::cleanup()
{
    m_diag.reset();
    m_validator.reset();
    m_network.reset();
    m_board.reset();
    m_mqtt.reset();
    m_sysfs.reset();
}

void tst_Diagnostics::usbDevices()
{
    // Hub matches, mPCIe is any device, RFID has a wrong product id, FTDI
    // matches, Touch has a NUL-padded id; USB Host and Barcode are absent.
    addUsbDevice(usbRoot(), QStringLiteral("1-1"), "0451", "2077");
    // Odd ids on purpose: the mPCIe slot accepts any device, so it still reads OK.
    addUsbDevice(usbRoot(), QStringLiteral("1-1.2"), "dead", "beef");
    addUsbDevice(usbRoot(), QStringLiteral("1-1.3"), "0ab1", "0008");
    addUsbDevice(usbRoot(), QStringLiteral("1-1.5"), "0403", "6015");
    // The explicit length 12 keeps the bytes after the NUL in the file; Touch reading OK shows the
    // comparison stops at the NUL.
    addUsbDevice(usbRoot(), QStringLiteral("1-1.7"), QByteArray("222a\0garbage", 12), "0001");

    QSignalSpy ftdiChanged(m_diag.get(), &Diagnostics::ftdiChanged);
    // start(0) checks once, synchronously and without a timer, so the verdicts can be read
    // straight away.
    m_diag->start(0);
    QCOMPARE(m_diag->usbHub(), QStringLiteral("OK"));
    QCOMPARE(m_diag->mPCIe1(), QStringLiteral("OK"));
    QCOMPARE(m_diag->rfidUsb(), QStringLiteral("ERROR"));
    QCOMPARE(m_diag->usbHost(), QStringLiteral("MISSING"));
    QCOMPARE(m_diag->ftdi(), QStringLiteral("OK"));
    QCOMPARE(m_diag->barcodeUsb(), QStringLiteral("MISSING"));
    QCOMPARE(m_diag->touch(), QStringLiteral("OK"));
    QCOMPARE(ftdiChanged.count(), 1);

    // Unchanged results fire nothing; a device that goes away does.
    m_diag->start(0);
    QCOMPARE(ftdiChanged.count(), 1);
    QVERIFY(QDir(usbRoot() + QStringLiteral("/1-1.5")).removeRecursively());
    m_diag->start(0);
    QCOMPARE(m_diag->ftdi(), QStringLiteral("MISSING"));
    QCOMPARE(ftdiChanged.count(), 2);
}

void tst_Diagnostics::unreadableSysfsFile()
{
    // The directory exists but holds no id files: a specific id cannot match,
    // "any device" still passes.
    QDir(usbRoot()).mkpath(QStringLiteral("1-1.5"));
    QDir(usbRoot()).mkpath(QStringLiteral("1-1.6"));
    // The expected message must be registered before start; if it is never logged, QtTest fails
    // the test.
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(QStringLiteral("^\\[Diagnostics\\] ERROR: Failed to open fle : .*")));
    m_diag->start(0);
    QCOMPARE(m_diag->ftdi(), QStringLiteral("ERROR"));
    QCOMPARE(m_diag->barcodeUsb(), QStringLiteral("OK"));
}

void tst_Diagnostics::sdCard()
{
    // The node is absent at first; any plain file at the configured path then counts as a present
    // card.
    m_diag->start(0);
    QCOMPARE(m_diag->sdCard(), QStringLiteral("MISSING"));
    QFile node(m_sysfs->path() + QStringLiteral("/mmcblk1p1"));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    // The spy is created after the first check, so it counts only the MISSING to OK change.
    QSignalSpy changed(m_diag.get(), &Diagnostics::sdCardChanged);
    m_diag->start(0);
    QCOMPARE(m_diag->sdCard(), QStringLiteral("OK"));
    QCOMPARE(changed.count(), 1);
}

void tst_Diagnostics::computedValues_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // Temperature 15.0 and 70.0 are ERROR while 15.1 and 69.9 are OK, so both bounds are excluded;
    // voltage shows the same with 9.0 and 40.0 around 24.
    QTest::newRow("temperature 15.0") << QByteArray(R"("temperature": 15.0)") << "temperature"
                                      << "ERROR";
    QTest::newRow("temperature 15.1") << QByteArray(R"("temperature": 15.1)") << "temperature"
                                      << "OK";
    QTest::newRow("temperature 69.9") << QByteArray(R"("temperature": 69.9)") << "temperature"
                                      << "OK";
    QTest::newRow("temperature 70.0") << QByteArray(R"("temperature": 70.0)") << "temperature"
                                      << "ERROR";
    QTest::newRow("voltage 9.0") << QByteArray(R"("voltage": 9.0)") << "voltage"
                                 << "ERROR";
    QTest::newRow("voltage 24") << QByteArray(R"("voltage": 24)") << "voltage"
                                << "OK";
    QTest::newRow("voltage 40.0") << QByteArray(R"("voltage": 40.0)") << "voltage"
                                  << "ERROR";
    // Pole id: empty is MISSING and exactly sixteen zeros is ERROR, while fifteen or seventeen
    // zeros pass.
    QTest::newRow("pole id empty") << QByteArray(R"("poleId": "")") << "poleId"
                                   << "MISSING";
    QTest::newRow("pole id 16 zeros") << QByteArray(R"("poleId": "0000000000000000")") << "poleId"
                                      << "ERROR";
    QTest::newRow("pole id 15 zeros") << QByteArray(R"("poleId": "000000000000000")") << "poleId"
                                      << "OK";
    QTest::newRow("pole id 17 zeros") << QByteArray(R"("poleId": "00000000000000000")") << "poleId"
                                      << "OK";
    QTest::newRow("rtc failed") << QByteArray(R"("hardwareStatus": {"rtcFailed": true})") << "rtc"
                                << "ERROR";
    QTest::newRow("rtc fine") << QByteArray(R"("hardwareStatus": {"rtcFailed": false})") << "rtc"
                              << "OK";
    // Any status with service true makes the board service OK, whatever the device fields say.
    QTest::newRow("board online") << QByteArray(R"("poleId": "P1")") << "boardService"
                                  << "OK";
}

void tst_Diagnostics::computedValues()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    boardStatus(*m_mqtt, device);
    // The value is read by name through the meta-object, so each row's property must match a
    // declared Q_PROPERTY; an unknown name gives an empty string and the comparison fails.
    QCOMPARE(m_diag->property(property.toLatin1().constData()).toString(), expected);
}

void tst_Diagnostics::serviceValuesFollowTheProxies()
{
    // Before any MQTT message arrives, every service verdict starts as ERROR.
    QCOMPARE(m_diag->boardService(), QStringLiteral("ERROR"));
    QCOMPARE(m_diag->ethernet(), QStringLiteral("ERROR"));
    QCOMPARE(m_diag->sam(), QStringLiteral("ERROR"));
    QCOMPARE(m_diag->rfidService(), QStringLiteral("ERROR"));

    QSignalSpy ethernetChanged(m_diag.get(), &Diagnostics::ethernetChanged);
    QSignalSpy rtcChanged(m_diag.get(), &Diagnostics::rtcChanged);
    QSignalSpy samChanged(m_diag.get(), &Diagnostics::samChanged);
    QSignalSpy barcodeServiceChanged(m_diag.get(), &Diagnostics::barcodeServiceChanged);

    // A network ethernet state whose stateStr is "Connected" maps to OK.
    deliver(*m_mqtt, QStringLiteral("vorn/network/ethernet/state"), R"({"stateStr": "Connected"})");
    QCOMPARE(m_diag->ethernet(), QStringLiteral("OK"));
    QCOMPARE(ethernetChanged.count(), 1);
    boardStatus(*m_mqtt, R"("hardwareStatus": {"rtcFailed": true})");
    QCOMPARE(rtcChanged.count(), 1);

    // Each call sends a full validator status with barcode active, varying only the rfid object.
    const auto status = [&](const QByteArray &rfid) {
        deliver(*m_mqtt, QStringLiteral("vorn/blm/status"),
                R"({"service": true, "device": {"rfid": )" + rfid + R"(, "barcode": {"active": true}}})");
    };
    status(R"({"state": 3, "active": true, "sams": []})");
    QCOMPARE(m_diag->rfidService(), QStringLiteral("OK"));
    QCOMPARE(m_diag->barcodeService(), QStringLiteral("OK"));
    QCOMPARE(barcodeServiceChanged.count(), 1);
    // SAM verdicts go as follows: an empty sams list is MISSING, a SAM with an empty atr is ERROR,
    // and a non-empty atr is OK.
    QCOMPARE(m_diag->sam(), QStringLiteral("MISSING"));
    status(R"({"state": 3, "active": true, "sams": [{"slot": 0, "atr": "", "uid": "5A01"}]})");
    QCOMPARE(m_diag->sam(), QStringLiteral("ERROR"));
    status(R"({"state": 3, "active": true, "sams": [{"slot": 0, "atr": "3B8F", "uid": "5A01"}]})");
    QCOMPARE(m_diag->sam(), QStringLiteral("OK"));
    // The SAM verdict goes from ERROR to MISSING to ERROR to OK, so at least three changes; other
    // status fields may add more.
    QVERIFY(samChanged.count() >= 3);
    // A reader that stops overrides a good SAM.
    status(R"({"state": 3, "active": false, "sams": [{"slot": 0, "atr": "3B8F", "uid": "5A01"}]})");
    QCOMPARE(m_diag->sam(), QStringLiteral("ERROR"));
}

void tst_Diagnostics::verdictSetters()
{
    QSignalSpy changed(m_diag.get(), &Diagnostics::buzzerChanged);
    // setProperty calls the declared setter; the second identical value must not emit again.
    m_diag->setProperty("buzzer", QStringLiteral("OK"));
    m_diag->setProperty("buzzer", QStringLiteral("OK"));
    QCOMPARE(m_diag->buzzer(), QStringLiteral("OK"));
    QCOMPARE(changed.count(), 1);

    QSignalSpy flowChanged(m_diag.get(), &Diagnostics::serialFlowCtrlChanged);
    QTest::ignoreMessage(QtWarningMsg, "[Diagnostics] ------------- Serial Flow ctrl changed : 0");
    // The warning is expected once, for the first call; the repeated value leaves the signal count
    // at one.
    m_diag->setSerialFlowCtrl(0);
    m_diag->setSerialFlowCtrl(0);
    QCOMPARE(flowChanged.count(), 1);
}

void tst_Diagnostics::serialLoopback_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // Kinds: 0 sets no port, 1 uses the echoing terminal, 2 the silent terminal, 3 a path that
    // does not exist.
    QTest::newRow("no port chosen") << 0 << "MISSING";
    QTest::newRow("loopback plug") << 1 << "OK";
    QTest::newRow("no plug") << 2 << "ERROR";
    QTest::newRow("port absent") << 3 << "ERROR (Could not open)";
}

void tst_Diagnostics::serialLoopback()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // A terminal is opened in every row, so the non-empty path check guards each row.
    PseudoTerminal terminal(kind == 1);
    QVERIFY(!terminal.path().isEmpty());
    m_diag->setSerialFlowCtrl(0);
    if (kind == 1 || kind == 2)
        m_diag->setSerialPort(terminal.path());
    else if (kind == 3)
        m_diag->setSerialPort(m_sysfs->path() + QStringLiteral("/ttyNone"));

    QSignalSpy changed(m_diag.get(), &Diagnostics::serialPortTestChanged);
    // The loopback test runs inside start(0), and exactly one change is expected whatever the
    // outcome.
    m_diag->start(0);
    QCOMPARE(m_diag->serialPortTest(), expected);
    QCOMPARE(changed.count(), 1);
}

void tst_Diagnostics::serialPortList()
{
    // Each entry pairs a port name with the description that serialPortDescr returns.
    QList<Diagnostics::SerialPortEntry> ports {{QStringLiteral("ttyS0"), QStringLiteral("Console")}};
    // Captures the list by reference, so the append below is seen at the next start.
    m_diag->setSerialPortLister([&ports] { return ports; });
    QSignalSpy listChanged(m_diag.get(), &Diagnostics::serialPortsChanged);

    m_diag->start(0);
    // "NONE" always comes first, followed by the lister's names.
    QCOMPARE(m_diag->serialPorts(), QStringList({QStringLiteral("NONE"), QStringLiteral("ttyS0")}));
    QCOMPARE(m_diag->serialPortDescr(QStringLiteral("ttyS0")), QStringLiteral("Console"));
    // Lookup needs the exact name: the prefix "ttyS" finds nothing and gives an empty string.
    QCOMPARE(m_diag->serialPortDescr(QStringLiteral("ttyS")), QString());

    // Once this file exists, the virtual port is listed last, by its full path.
    QFile vcom(m_sysfs->path() + QStringLiteral("/vcom"));
    QVERIFY(vcom.open(QIODevice::WriteOnly));
    vcom.close();
    m_diag->setSerialPort(QStringLiteral("ttyS0"));
    ports.append({QStringLiteral("ttyUSB0"), QStringLiteral("Adapter")});
    m_diag->start(0);
    QCOMPARE(m_diag->serialPorts(),
             QStringList({QStringLiteral("NONE"), QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0"),
                          vcom.fileName()}));
    // One list change per start, since each start finds a different list.
    QCOMPARE(listChanged.count(), 2);
    // The adapter port wins over the technician's earlier choice.
    QCOMPARE(m_diag->serialPort(), QStringLiteral("ttyUSB0"));
}

void tst_Diagnostics::startAndStop()
{
    QSignalSpy listChanged(m_diag.get(), &Diagnostics::serialPortsChanged);
    // The info line reports the interval in seconds as given.
    QTest::ignoreMessage(QtInfoMsg, "[Diagnostics] Starting Diagnostic check (interval=0 sec)");
    m_diag->start(0);
    QCOMPARE(listChanged.count(), 1);
    // No timer: a later change is not picked up.
    addUsbDevice(usbRoot(), QStringLiteral("1-1"), "0451", "2077");
    // Spinning the event loop once fires nothing, showing start(0) left no timer behind.
    QTest::qWait(0);
    QCOMPARE(m_diag->usbHub(), QStringLiteral("MISSING"));

    // start(1) checks at once and then every second; the QTRY below waits up to 5 s for a periodic
    // check to see the hub gone.
    m_diag->start(1);
    QCOMPARE(m_diag->usbHub(), QStringLiteral("OK"));
    QDir(usbRoot() + QStringLiteral("/1-1")).removeRecursively();
    QTRY_COMPARE_WITH_TIMEOUT(m_diag->usbHub(), QStringLiteral("MISSING"), 5000);

    m_diag->setBuzzer(QStringLiteral("OK"));
    // stop ends the periodic checks but keeps the verdicts, including one set by hand like the
    // buzzer.
    m_diag->stop();
    addUsbDevice(usbRoot(), QStringLiteral("1-1"), "0451", "2077");
    QSignalSpy hubChanged(m_diag.get(), &Diagnostics::usbHubChanged);
    // 1.5 s exceeds the one-second period, so a timer still running would have fired in this wait.
    QVERIFY(!hubChanged.wait(1500));
    QCOMPARE(m_diag->usbHub(), QStringLiteral("MISSING"));
    QCOMPARE(m_diag->buzzer(), QStringLiteral("OK"));
}

void tst_Diagnostics::startWithOutOfRangeInterval_data()
{
    QTest::addColumn<int>("intervalSec");
    QTest::addColumn<QString>("warning");
    QTest::newRow("negative") << -1 << "[Diagnostics] Negative check interval (-1 sec): checked once only";
    // Times 1000 in an int this wraps around to 704 ms.
    QTest::newRow("wraps to a short period")
        << 4294968 << "[Diagnostics] Check interval too long (4294968 sec): using 2147483647 msec(s)";
    QTest::newRow("largest int")
        << std::numeric_limits<int>::max()
        << "[Diagnostics] Check interval too long (2147483647 sec): using 2147483647 msec(s)";
}

void tst_Diagnostics::startWithOutOfRangeInterval()
{
    QFETCH(int, intervalSec);
    QFETCH(QString, warning);
    // Both messages are registered before start; if either is not logged, the test fails.
    QTest::ignoreMessage(
        QtInfoMsg,
        qPrintable(
            QStringLiteral("[Diagnostics] Starting Diagnostic check (interval=%1 sec)").arg(intervalSec)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    m_diag->start(intervalSec);
    QCOMPARE(m_diag->usbHub(), QStringLiteral("MISSING"));
    // One check at once, and no further one soon after.
    addUsbDevice(usbRoot(), QStringLiteral("1-1"), "0451", "2077");
    QSignalSpy hubChanged(m_diag.get(), &Diagnostics::usbHubChanged);
    // The interval is far longer than this wait, so after the first check no second one may
    // happen.
    QVERIFY(!hubChanged.wait(1500));
    QCOMPARE(m_diag->usbHub(), QStringLiteral("MISSING"));
}

void tst_Diagnostics::reportFile()
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));

    // The board data and hand-set verdicts below must appear in the report.
    boardStatus(*m_mqtt, R"("temperature": 40, "voltage": 24, "poleId": "P1")");
    deliver(*m_mqtt, QStringLiteral("vorn/board/info"), R"({"device": {"firmwareVersion": "b-1.2"}})");
    m_diag->setBuzzer(QStringLiteral("OK"));
    m_diag->setRgbTest(QStringLiteral("ERROR"));
    QSignalSpy finished(m_diag.get(), &Diagnostics::saveReportFinished);
    m_diag->saveReport();
    // The directory is restored before waiting for the signal, so the report's location is fixed
    // at the call.
    QDir::setCurrent(previous);

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString message = finished.at(0).at(1).toString();
    QVERIFY(message.startsWith(QStringLiteral("Test report saved successfully:\n")));
    // Named with its folder, where the technician will look for it.
    const QString fileName = message.section(QLatin1Char('\n'), 1);
    // Compared with the canonical path because the temporary directory may be reached through a
    // symlink.
    QCOMPARE(QFileInfo(fileName).absolutePath(), QFileInfo(work.path()).canonicalFilePath());
    QVERIFY(QRegularExpression(QStringLiteral("^TestReport_\\d{8}_\\d{4}\\.txt$"))
                .match(QFileInfo(fileName).fileName())
                .hasMatch());

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.endsWith('\n'));
    const QList<QByteArray> lines = content.split('\n');
    // 37 lines with no final newline: a 53-dash frame first and last, a title, and every line from
    // index 3 padded to 53 characters.
    QCOMPARE(lines.size(), 37);
    QCOMPARE(lines.at(0), QByteArray(53, '-'));
    QCOMPARE(lines.at(1), QByteArray(" DEVICE TEST REPORT"));
    for (int i = 3; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).size() == 53, lines.at(i).constData());
    // The label takes 18 characters, then 28 spaces, then the 7-character id: 18 + 28 + 7 = 53, so
    // values are right-aligned.
    QCOMPARE(lines.at(3), QByteArray(" Device UID       ") + QByteArray(28, ' ') + "SN-0042");
    QCOMPARE(lines.at(5).simplified(), QByteArray("SAM SAM not present"));
    QCOMPARE(lines.at(8).simplified(), QByteArray("Board Firmware b-1.2"));
    // A value never received is printed as <null>.
    QCOMPARE(lines.at(10).simplified(), QByteArray("Bundle Version <null>"));
    QCOMPARE(lines.at(22).simplified(), QByteArray("Temperature OK"));
    QCOMPARE(lines.at(27).simplified(), QByteArray("Buzzer OK"));
    // No validator status arrived, so the barcode service keeps its initial ERROR.
    QCOMPARE(lines.at(32).simplified(), QByteArray("Barocde Manager ERROR"));
    QCOMPARE(lines.at(35).simplified(), QByteArray("Display RGB Test ERROR"));
    QCOMPARE(lines.at(36), QByteArray(53, '-'));
}

void tst_Diagnostics::reportFileUnwritable()
{
    // A working directory that vanished: no file can be made there.
    const QString previous = QDir::currentPath();
    {
        // The directory is deleted at the end of this scope while it is still the current
        // directory.
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
    }
    QSignalSpy finished(m_diag.get(), &Diagnostics::saveReportFinished);
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(QStringLiteral("^\\[Diagnostics\\] ERROR: Could not save file : .+")));
    m_diag->saveReport();
    QDir::setCurrent(previous);

    QTRY_COMPARE(finished.count(), 1);
    // On failure the signal carries false and a message beginning with the error text.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(
        finished.at(0).at(1).toString().startsWith(QStringLiteral("Could not save Test Report\nERROR: ")));
}

void tst_Diagnostics::oldReportsRemoved()
{
    QTemporaryDir work;
    const QDir dir(work.path());
    const auto touch = [&](const QString &name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("report\n") > 0;
    };
    // Reports of earlier visits, all stamped later than now: a clock set
    // back must not cost the report just written.
    QStringList earlier;
    // The names run hour by hour from 2031-01-01: i / 24 advances the day, i % 24 the hour, e.g. i
    // = 25 gives TestReport_20310102_0100.txt.
    for (int i = 0; i < Diagnostics::c_keptReports + 5; ++i)
        earlier << QStringLiteral("TestReport_2031%1_%2.txt")
                       .arg(101 + i / 24, 4, 10, QLatin1Char('0'))
                       .arg((i % 24) * 100, 4, 10, QLatin1Char('0'));
    for (const QString &name : earlier)
        QVERIFY(touch(name));
    // Names close to ours that are not: somebody else's files.
    const QStringList others {
        QStringLiteral("TestReport_20200101_0000.txt.bak"), QStringLiteral("TestReport_2020.txt"),
        QStringLiteral("MyTestReport_20200101_0000.txt"),   QStringLiteral("TestReport_20200101_0000.TXT"),
        QStringLiteral("testreport_20200101_0000.txt"),     QStringLiteral("TestReport_20200101_00000.txt")};
    for (const QString &name : others)
        QVERIFY(touch(name));
    // A directory bearing a report name must survive: only matching files are removed.
    QVERIFY(dir.mkdir(QStringLiteral("TestReport_20000101_0000.txt")));

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    QSignalSpy finished(m_diag.get(), &Diagnostics::saveReportFinished);
    m_diag->saveReport();
    QDir::setCurrent(previous);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    const QString saved = QFileInfo(finished.at(0).at(1).toString().section(QLatin1Char('\n'), 1)).fileName();

    // The one just written and the newest of the others make the bound.
    QStringList expected = earlier.mid(earlier.size() - (Diagnostics::c_keptReports - 1));
    expected << saved << others << QStringLiteral("TestReport_20000101_0000.txt");
    expected.sort();
    // AllEntries also lists the directory, so a removed directory would show up as a mismatch.
    QStringList present = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    present.sort();
    QCOMPARE(present, expected);
}

void tst_Diagnostics::qrPayload()
{
    // The payload holds the time to the minute; if the minute turns during generation, the
    // expected text cannot be rebuilt.
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString url = m_diag->generateQr();
    if (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")) != date)
        QSKIP("the minute turned while the code was made");
    // The SVG is appended raw after the data URL prefix, without base64.
    QVERIFY(url.startsWith(QStringLiteral("data:image/svg,<?xml")));
    QVERIFY(url.endsWith(QStringLiteral("</svg>")));

    // The same text through the generator gives the same image: 35 fields,
    // the empty ones included.
    QStringList fields {m_deviceId, date,      QStringLiteral("SAM not present"),      QString(),
                        QString(),  QString(), QCoreApplication::applicationVersion(), QString(),
                        QString()};
    fields << QStringLiteral("OK") << QStringLiteral("ERROR"); // rtc, ethernet
    for (int i = 0; i < 10; ++i)
        fields << QString(); // USB devices, SD card, buzzer, LEDs
    fields << QStringLiteral("OK") << QStringLiteral("ERROR") << QStringLiteral("ERROR") // ignition..voltage
           << QStringLiteral("ERROR") << QString() << QString() << QString() // sam..cardScan
           << QStringLiteral("ERROR") << QStringLiteral("ERROR") << QStringLiteral("ERROR") // services
           << QString() << QString() << QStringLiteral("MISSING") << QString();
    QCOMPARE(fields.size(), 35);
    const QString expected
        = QrCodeGenerator().generateSvgQr(fields.join(QLatin1Char(';')), 1, qrcodegen::QrCode::Ecc::MEDIUM);
    QCOMPARE(url, QStringLiteral("data:image/svg,") + expected);
}

void tst_Diagnostics::qrTooLongYieldsNoImage()
{
    // A 4000-character firmware version makes the joined text too long for a QR code, so
    // generateQr logs and returns an empty string.
    deliver(*m_mqtt, QStringLiteral("vorn/board/info"),
            R"({"device": {"firmwareVersion": ")" + QByteArray(4000, 'x') + R"("}})");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Could not encode QR code")));
    QCOMPARE(m_diag->generateQr(), QString());
}

// A guiless main runs without a display; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(tst_Diagnostics)
#include "tst_Diagnostics.moc"
