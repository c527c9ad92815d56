#include "ServiceSoak.h"

#include "BoardService.h"
#include "BrokerFixture.h"
#include "Common/Config.h"
#include "Common/MqttClient.h"
#include "Common/Watchdog.h"
#include "ControllerSetup.h"
#include "Defaults.h"
#include "DeviceService.h"
#include "EventManager.h"
#include "Figures.h"
#include "GUIManager.h"
#include "InspectorService.h"
#include "Model/Event.h"
#include "NetworkService.h"
#include "PassengerFlow.h"
#include "Resources.h"
#include "Toolkit.h"
#include "ValidatorService.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

namespace service_soak {
namespace {

constexpr int c_dayHours = 18;
// The first hours load the result screens, and the first maintenance
// session (in the seventh hour) every settings page, for the first time.
constexpr int c_warmUpHours = 7;
// In a run of three days or more the first two are warm-up: the second
// visit is the first to choose the other language on the Region page, and
// the allocator and the script engine's heap take a few visits to reach the
// size they keep.
constexpr int c_warmUpDays = 2;
constexpr int c_eventLogBound = 1000;
constexpr int c_reportsKept = 50;
const QString c_pin = QStringLiteral("4826");

// What the program holds of the allocator, in KiB: beside resident memory,
// it tells a leak (this grows) from a heap that settles into its pages.
qint64 heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

using bench::nowNs;
using bench::pause;
using bench::percentile;
using bench::print;
using bench::rng;
using bench::waitUntil;

// ---------------------------------------------------------------------------
// The child: the controller and its screens, as the program builds them, in a
// folder of their own; commands on standard input stand in for the technician.

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

void countObjects(QObject *object, QSet<QObject *> &seen)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    for (QObject *child : object->children())
        countObjects(child, seen);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            countObjects(child, seen);
}

class Technician
{
public:
    Technician(GUIManager &manager, QQuickWindow *window) : m_manager(manager), m_window(window) { }

    // One visit: PIN, diagnostics with its report and QR code, the event log,
    // a Region, Audio and Display change, logout. Empty when all went through.
    QString session(int day)
    {
        m_manager.setScreen(QStringLiteral("Login"));
        QQuickItem *login = screen(QStringLiteral("Login"));
        if (!login || !waitUntil([&] { return login->isVisible(); }, 5000))
            return QStringLiteral("no login screen");
        QMetaObject::invokeMethod(login, "customRightPressed", Q_ARG(QVariant, QStringLiteral("CLR")));
        for (const QChar digit : c_pin)
            QMetaObject::invokeMethod(login, "calcNumberPressed", Q_ARG(QVariant, QString(digit)));
        QMetaObject::invokeMethod(login, "login");
        if (!waitUntil([&] { return m_manager.screen() == QLatin1String("Settings"); }, 5000))
            return QStringLiteral("the PIN was refused");
        m_settings = screen(QStringLiteral("Settings"));
        m_stack = findItem(m_settings, QStringLiteral("settingsStack"));
        if (!m_stack)
            return QStringLiteral("no settings stack");

        // Diagnostics: FINISH saves the report, the page then shows its QR code.
        QQuickItem *page = open(1);
        if (!page)
            return QStringLiteral("diagnostics did not open");
        bool saved = false;
        const auto connection = QObject::connect(m_manager.diagnostics(), &Diagnostics::saveReportFinished,
                                                 [&saved](bool ok, const QString &) { saved = ok; });
        QMetaObject::invokeMethod(findItem(page, QStringLiteral("button_finish")), "clicked");
        QObject *popup = page->property("resultPopup").value<QObject *>();
        const bool shown = waitUntil(
            [&] { return saved && popup && !popup->property("imageSource").toString().isEmpty(); }, 10000);
        QObject::disconnect(connection);
        if (!shown)
            return QStringLiteral("no report or no QR code");
        QMetaObject::invokeMethod(popup, "close");
        if (!back())
            return QStringLiteral("diagnostics did not close");

        // The event log: every period, a search, the search cleared.
        page = open(7);
        if (!page)
            return QStringLiteral("event log did not open");
        for (int period = 3; period >= 0; --period) {
            QMetaObject::invokeMethod(page, "choosePeriod", Q_ARG(QVariant, period));
            pause(20);
        }
        if (QQuickItem *search = findItem(page, QStringLiteral("searchField")))
            search->setProperty("text", QStringLiteral("Ignition"));
        pause(20);
        QMetaObject::invokeMethod(page, "clearSearch");
        if (!back())
            return QStringLiteral("event log did not close");

        // Region: the other language of the two.
        page = open(2);
        QObject *locale = page ? page->property("localeBox").value<QObject *>() : nullptr;
        if (!locale)
            return QStringLiteral("region did not open");
        const int index = day % 2;
        locale->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(locale, "activated", Q_ARG(int, index));
        if (!back())
            return QStringLiteral("region did not close");

        // Audio: a volume, with its sample.
        page = open(3);
        QObject *slider = page ? page->property("volumeSlider").value<QObject *>() : nullptr;
        if (!slider)
            return QStringLiteral("audio did not open");
        const int volume = 40 + (day * 7) % 50;
        slider->setProperty("value", volume);
        QMetaObject::invokeMethod(page, "volumeReleased", Q_ARG(QVariant, volume));
        if (!back())
            return QStringLiteral("audio did not close");

        // Display: the display-off minutes, as the spin box sets them.
        page = open(4);
        QObject *offBox = page ? page->property("offBox").value<QObject *>() : nullptr;
        if (!offBox)
            return QStringLiteral("display did not open");
        offBox->setProperty("value", 4 + day % 3);
        QMetaObject::invokeMethod(offBox, "valueModified");
        if (!back())
            return QStringLiteral("display did not close");

        m_manager.settingsLogoutRequest();
        if (!waitUntil([&] { return m_manager.screen() != QLatin1String("Settings"); }, 5000))
            return QStringLiteral("logout did not leave the settings");
        return {};
    }

private:
    QQuickItem *screen(const QString &name) const { return findItem(m_window->contentItem(), name); }
    bool idle() const { return !m_stack->property("busy").toBool(); }

    QQuickItem *open(int index)
    {
        if (!waitUntil([&] { return idle(); }, 5000))
            return nullptr;
        QVariant opened;
        QMetaObject::invokeMethod(m_settings, "openPage", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, index));
        if (!opened.toBool()
            || !waitUntil([&] { return idle() && m_stack->property("depth").toInt() == 2; }, 5000))
            return nullptr;
        return m_stack->property("currentItem").value<QQuickItem *>();
    }
    bool back()
    {
        waitUntil([&] { return idle(); }, 5000);
        QMetaObject::invokeMethod(m_settings, "back");
        return waitUntil([&] { return idle() && m_stack->property("depth").toInt() == 1; }, 5000);
    }

    GUIManager &m_manager;
    QQuickWindow *m_window;
    QQuickItem *m_settings = nullptr;
    QQuickItem *m_stack = nullptr;
};

int child(int argc, char *argv[])
{
    tallyport::prepareMemory();
    tallyport::prepareToolkit();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tallyport"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
    QGuiApplication::setOrganizationName(QStringLiteral("vorn"));
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const double speed = QString::fromLatin1(argv[3]).toDouble();
    const quint16 port = quint16(QString::fromLatin1(argv[4]).toUInt());
    QDir::setCurrent(dir);

    Config config(QDir(dir).filePath(QStringLiteral("gui.conf")), tallyport::defaultSettings());
    // As the program's command line does: remote configuration never moves it off the broker.
    config.addOverrides({{QStringLiteral("mqtt/host"), QStringLiteral("127.0.0.1")},
                         {QStringLiteral("mqtt/port"), port},
                         {QStringLiteral("log/syslog"), false},
                         {QStringLiteral("log/stderr"), false}});
    tallyport::initResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    GUIManager manager(config);
    // The display-off minutes pass as fast as the soak's quiet stretches.
    manager.setDisplayOffUnit(std::chrono::milliseconds(qMax(1, int(60000 / speed))));
    manager.load();
    const QList<QObject *> roots = manager.engine().rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window)
        return 2;
    Watchdog watchdog;
    watchdog.watch(window);

    // A device in service for months has its event log at its bound: from
    // then on every event pushes the oldest out.
    auto *events = qobject_cast<EventManager *>(manager.engine()
                                                    .rootContext()
                                                    ->contextProperty(QStringLiteral("eventLogManager"))
                                                    .value<QObject *>());
    if (events && events->events().size() < c_eventLogBound) {
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = events->events().size(); i <= c_eventLogBound; ++i)
            events->push(new Event(QStringLiteral("Board"),
                                   i % 2 ? QStringLiteral("Ignition on") : QStringLiteral("Ignition off"),
                                   QString(), now.addSecs(-60 * (c_eventLogBound + 1 - i))));
        events->waitForFiles();
    }

    // Validation to result frame: the first frame swapped after the
    // controller has handled a result.
    auto *validator
        = qobject_cast<manager::Validator *>(manager.engine()
                                                 .rootContext()
                                                 ->contextProperty(QStringLiteral("validatorManager"))
                                                 .value<QObject *>());
    if (!validator)
        return 2;
    std::atomic<bool> pending {false};
    QObject::connect(validator, &manager::Validator::ticketValidated, &manager,
                     [&pending](const Transaction &) { pending = true; });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&pending] {
            if (pending.exchange(false))
                print(QStringLiteral("frame %1").arg(nowNs()));
        },
        Qt::DirectConnection);

    Technician technician(manager, window);
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input.append(buffer, int(n));
        for (int end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QList<QByteArray> words = input.left(end).split(' ');
            input.remove(0, end + 1);
            if (words.first() == "objects") {
                QSet<QObject *> seen;
                countObjects(window, seen);
                print(QStringLiteral("objects %1 heap %2").arg(seen.size()).arg(heapInUseKb()));
            } else if (words.first() == "maintenance") {
                commands.setEnabled(false);
                const QString failure = technician.session(words.value(1).toInt());
                commands.setEnabled(true);
                print(failure.isEmpty() ? QStringLiteral("maintenance ok")
                                        : QStringLiteral("maintenance failed: ") + failure);
            } else if (words.first() == "quit") {
                QCoreApplication::quit();
            }
        }
    });
    print(QStringLiteral("ready"));
    const int code = app.exec();
    manager.waitForFiles();
    return code;
}

// ---------------------------------------------------------------------------
// The soak.

// The controller's process and what it says on its standard output.
class Ui
{
public:
    Ui(const QString &dir, double speed, quint16 port) : m_dir(dir)
    {
        m_exe = QDir(dir).filePath(QStringLiteral("tallyport-soak"));
        QFile::copy(QCoreApplication::applicationFilePath(), m_exe);
        m_process.setProcessEnvironment(bench::childEnvironment());
        m_process.setWorkingDirectory(dir);
        // Its own warnings (and the sanitizer's report) go with the soak's.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_arguments
            = QStringList {QStringLiteral("service-ui"), dir, QString::number(speed), QString::number(port)};
    }
    ~Ui()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

    QString executable() const { return m_exe; }
    bool start()
    {
        m_process.start(m_exe, m_arguments);
        return m_process.waitForStarted(10000) && waitUntil([this] { return m_ready || !running(); }, 60000)
            && running();
    }
    // Asks the child to end by itself, so that its exit runs (and the
    // sanitizer's leak check with it).
    int quit()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(60000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    int frames() const { return m_frames.size(); }
    qint64 lastFrameNs() const { return m_frames.isEmpty() ? 0 : m_frames.last(); }
    int objects = -1;
    qint64 heapKb = 0;
    QString maintenance;

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line == "ready")
                m_ready = true;
            else if (line.startsWith("frame "))
                m_frames.append(line.mid(6).toLongLong());
            else if (line.startsWith("objects ")) {
                const QList<QByteArray> words = line.split(' ');
                heapKb = words.value(3).toLongLong();
                objects = words.value(1).toInt();
            } else if (line.startsWith("maintenance "))
                maintenance = QString::fromUtf8(line.mid(12));
        }
    }

    QString m_dir;
    QString m_exe;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_buffer;
    bool m_ready = false;
    QVector<qint64> m_frames;
};

struct Sample
{
    qint64 rssKb = 0;
    qint64 heapKb = 0;
    int fds = 0;
    int threads = 0;
    int objects = 0;
    int files = 0;
    qint64 bytes = 0;
    qint64 eventLogBytes = 0;
    int reports = 0;
    qint64 reportBytes = 0;
    int eventLogEntries = 0;
    double cpuMsPerValidation = 0;
    double p99Ms = 0;
    int validations = 0;
    int missed = 0;
    QVector<double> latencies;
};

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 statusField(qint64 pid, const QByteArray &field)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// User and system time of the process, in milliseconds.
double cpuMs(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields; the list starts at the 3rd.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

enum class Kind
{
    Valid,
    AlreadyValid,
    Invalid,
    Retry,
    Busy
};

struct Passenger
{
    Kind kind;
    QString product;
    int denyId = 0;
};

// The mix a bus sees: mostly accepted, some already validated, some refused
// for every reason the screens tell apart, now and then a card to present
// again or a reader that is still starting.
Passenger nextPassenger()
{
    static const QStringList products = PassengerFlow::productNames();
    // One id of each text the screens show; 250 to 255 share theirs.
    static const QVector<int> reasons = {100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 200, 201, 202,
                                         203, 204, 205, 206, 208, 209, 210, 211, 252, 300, 301, 500, 999};
    const quint32 roll = rng().bounded(100u);
    const QString product = products.at(int(rng().bounded(quint32(products.size()))));
    if (roll < 70)
        return {Kind::Valid, product};
    if (roll < 78)
        return rng().bounded(2u) ? Passenger {Kind::AlreadyValid, QStringLiteral("barcode"), 103}
                                 : Passenger {Kind::AlreadyValid, QStringLiteral("period"), 207};
    if (roll < 96) {
        const int reason = reasons.at(int(rng().bounded(quint32(reasons.size()))));
        return {Kind::Invalid, reason < 200 ? QStringLiteral("barcode") : QStringLiteral("epurse"), reason};
    }
    if (roll < 99)
        return {Kind::Retry, {}};
    return {Kind::Busy, {}};
}

class Soak
{
public:
    Soak(int hours, double speed) : m_hours(hours), m_speed(speed) { }

    int run();
    void setJudgeGrowth(bool judge) { m_judgeGrowth = judge; }

private:
    void simulated(int seconds) { pause(int(seconds * 1000 / m_speed)); }
    bool present(const Passenger &passenger, Sample &sample);
    void stop(int passengers, Sample &sample);
    bool ignitionCycle(bool runOut);
    bool brokerRestart();
    void remoteConfig(int hour);
    void editConfigFile(int hour);
    void serviceStatus(int hour);
    Sample sample(Sample hourly, double cpuBefore);
    QString judge() const;
    void printTable() const;

    int m_hours;
    double m_speed;
    QTemporaryDir m_state;
    std::unique_ptr<BrokerFixture> m_broker;
    std::unique_ptr<Ui> m_ui;
    std::unique_ptr<manager::MqttClient> m_services;
    std::unique_ptr<ValidatorService> m_validator;
    std::unique_ptr<BoardService> m_board;
    std::unique_ptr<InspectorService> m_inspector;
    std::unique_ptr<NetworkService> m_network;
    std::unique_ptr<DeviceService> m_device;
    std::unique_ptr<manager::MqttClient> m_peer;
    QHash<QString, int> m_received;
    bool m_peerConnected = false;
    QVector<Sample> m_samples;
    Passenger m_last {Kind::Retry, {}};
    int m_failures = 0;
    bool m_judgeGrowth = true;
    QStringList m_failureTexts;

    void fail(const QString &what)
    {
        ++m_failures;
        if (m_failureTexts.size() < 20)
            m_failureTexts << what;
        print(QStringLiteral("service: ") + what);
    }
};

bool Soak::present(const Passenger &passenger, Sample &sample)
{
    ++sample.validations;
    switch (passenger.kind) {
    case Kind::Retry:
        m_validator->retry();
        pause(30);
        return true;
    case Kind::Busy:
        m_validator->setMode(ValidatorService::Mode::Init);
        pause(100);
        m_validator->setMode(ValidatorService::Mode::Online);
        pause(50);
        return true;
    default:
        break;
    }
    const QJsonObject transaction
        = PassengerFlow::transaction(passenger.product, passenger.kind == Kind::Valid, passenger.denyId);
    const int before = m_ui->frames();
    const qint64 sent = nowNs();
    if (PassengerFlow::isBarcode(passenger.product))
        m_validator->barcodeValidated(transaction);
    else
        m_validator->cardValidated(transaction);
    if (!waitUntil([&] { return m_ui->frames() > before; }, 5000)) {
        ++sample.missed;
        return false;
    }
    const double ms = double(m_ui->lastFrameNs() - sent) / 1e6;
    sample.latencies.append(ms);
    if (ms > 1000)
        print(QStringLiteral("service: %1 ms to the frame of %2 %3 %4")
                  .arg(ms, 0, 'f', 0)
                  .arg(passenger.kind == Kind::Valid ? QStringLiteral("valid") : QStringLiteral("refused"))
                  .arg(passenger.product)
                  .arg(passenger.denyId));
    return true;
}

// A stop: the passengers board one after another, each presenting as soon as
// the one before has had the result.
void Soak::stop(int passengers, Sample &sample)
{
    for (int i = 0; i < passengers; ++i) {
        // Two passengers in a row with the same product and result would
        // show the very same screen, and no frame needs drawing for it.
        Passenger next = nextPassenger();
        while (next.kind == m_last.kind && next.product == m_last.product && next.denyId == m_last.denyId)
            next = nextPassenger();
        m_last = next;
        present(next, sample);
        pause(int(rng().bounded(20u, 80u)));
    }
}

// Ignition off: the screen saver, the shutdown scheduled; on again before it
// runs out, or after it has (the board keeps power a while longer).
bool Soak::ignitionCycle(bool runOut)
{
    const QString request = QStringLiteral("vorn/inspector/power/shutdown/request/1");
    const int before = m_received.value(request);
    m_board->setIgnition(false);
    // The configured delay is two real seconds, and the request follows its
    // announcement by two more.
    if (runOut)
        waitUntil([&] { return m_received.value(request) > before; }, 10000);
    else
        pause(700);
    const bool ranOut = m_received.value(request) > before;
    m_board->setIgnition(true);
    pause(300);
    if (ranOut != runOut) {
        fail(runOut ? QStringLiteral("the shutdown did not run out")
                    : QStringLiteral("the shutdown was not cancelled"));
        return false;
    }
    return true;
}

bool Soak::brokerRestart()
{
    m_broker->stop();
    pause(500);
    if (!m_broker->start()) {
        fail(QStringLiteral("mosquitto did not restart"));
        return false;
    }
    // Back once the process answers a request sent now.
    QElapsedTimer back;
    back.start();
    while (back.elapsed() < 20000) {
        const int before = m_received.value(QStringLiteral("vorn/ui/info"));
        if (m_peerConnected) {
            m_peer->publish("{}", QStringLiteral("vorn/ui/info/get"));
            if (waitUntil([&] { return m_received.value(QStringLiteral("vorn/ui/info")) > before; }, 200))
                return true;
        } else {
            pause(50);
        }
    }
    fail(QStringLiteral("the process did not come back after a broker restart"));
    return false;
}

void Soak::remoteConfig(int hour)
{
    const QJsonObject set {{QStringLiteral("gui"),
                            QJsonObject {{QStringLiteral("displayOffMin"), 3 + hour % 3},
                                         {QStringLiteral("animSwitchSec"), hour % 2 ? 5 : 0},
                                         {QStringLiteral("showErrorDesc"), hour % 2 == 0}}}};
    m_peer->publish(QJsonDocument(set).toJson(QJsonDocument::Compact), QStringLiteral("vorn/ui/config/set"));
}

void Soak::editConfigFile(int hour)
{
    // As a technician's editor or a provisioning script would: the file
    // replaced whole with one value changed.
    QSettings settings(QDir(m_state.path()).filePath(QStringLiteral("gui.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("gui/showCursor"), hour % 2 == 1);
    settings.sync();
}

void Soak::serviceStatus(int hour)
{
    const bool up = hour % 3 != 0;
    const QJsonObject network {
        {QStringLiteral("stateStr"), up ? QStringLiteral("Connected") : QStringLiteral("Disconnected")},
        {QStringLiteral("connectivityStr"), up ? QStringLiteral("Full") : QStringLiteral("None")},
        {QStringLiteral("hostname"), QStringLiteral("validator-0417")}};
    m_peer->publish(QJsonDocument(network).toJson(QJsonDocument::Compact),
                    QStringLiteral("vorn/network/status"));
    const QJsonObject update {
        {QStringLiteral("current"), QStringLiteral("1.0.21")},
        {QStringLiteral("pending"), hour % 4 == 1 ? QStringLiteral("1.0.22") : QString()}};
    m_peer->publish(QJsonDocument(update).toJson(QJsonDocument::Compact),
                    QStringLiteral("vorn/device/update/software/status"));
}

Sample Soak::sample(Sample hourly, double cpuBefore)
{
    const qint64 pid = m_ui->pid();
    hourly.rssKb = statusField(pid, "VmRSS");
    hourly.threads = int(statusField(pid, "Threads"));
    hourly.fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                     .size();
    m_ui->objects = -1;
    m_ui->send("objects");
    waitUntil([&] { return m_ui->objects >= 0; }, 10000);
    hourly.objects = m_ui->objects;
    hourly.heapKb = m_ui->heapKb;
    QDirIterator it(m_state.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == m_ui->executable())
            continue;
        ++hourly.files;
        hourly.bytes += it.fileInfo().size();
        if (it.fileName().startsWith(QLatin1String("TestReport_"))) {
            ++hourly.reports;
            hourly.reportBytes += it.fileInfo().size();
        }
    }
    QFile log(QDir(m_state.path()).filePath(QStringLiteral("events.ini")));
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray content = log.readAll();
        hourly.eventLogBytes = content.size();
        const int at = content.lastIndexOf("\nsize=");
        hourly.eventLogEntries
            = at < 0 ? 0 : content.mid(at + 6, content.indexOf('\n', at + 1) - at - 6).toInt();
    }
    const double cpu = cpuMs(pid) - cpuBefore;
    hourly.cpuMsPerValidation = hourly.validations > 0 ? cpu / hourly.validations : 0;
    hourly.p99Ms = percentile(hourly.latencies, 0.99);
    return hourly;
}

struct Window
{
    int from = 0;
    int to = 0; // exclusive
};

// The first day after warm-up and the same hours of the last day, so that
// both leave out the hours before the day's maintenance visit and the visit
// itself, when more is loaded and open than in service; in a run shorter than
// two days the two halves after warm-up.
void windows(int hours, Window &first, Window &last)
{
    if (hours >= 2 * c_dayHours) {
        const int lastDay = (hours / c_dayHours - 1) * c_dayHours;
        const int firstDay = hours >= (c_warmUpDays + 1) * c_dayHours ? c_warmUpDays * c_dayHours : 0;
        first = {firstDay + c_warmUpHours, firstDay + c_dayHours};
        last = {lastDay + c_warmUpHours, lastDay + c_dayHours};
    } else {
        const int half = std::max(1, (hours - c_warmUpHours) / 2);
        first = {std::min(c_warmUpHours, hours - 1), std::min(c_warmUpHours + half, hours)};
        last = {hours - half, hours};
    }
}

QString Soak::judge() const
{
    Window first, last;
    windows(m_samples.size(), first, last);
    const auto stats
        = [&](const Window &w, const std::function<double(const Sample &)> &value, double *min, double *max) {
              *min = 1e300;
              *max = -1e300;
              for (int h = w.from; h < w.to; ++h) {
                  *min = std::min(*min, value(m_samples.at(h)));
                  *max = std::max(*max, value(m_samples.at(h)));
              }
          };
    const auto pooled = [&](const Window &w, bool cpu) {
        QVector<double> all;
        double time = 0;
        int validations = 0;
        for (int h = w.from; h < w.to; ++h) {
            all += m_samples.at(h).latencies;
            time += m_samples.at(h).cpuMsPerValidation * m_samples.at(h).validations;
            validations += m_samples.at(h).validations;
        }
        return cpu ? (validations ? time / validations : 0) : percentile(all, 0.99);
    };
    QStringList grew;
    double min = 0, max = 0, lastMin = 0, lastMax = 0;
    // Resident memory: the heap grows and shrinks by whole arenas and pages;
    // the first day's own spread is its noise, and never less than 2 MiB.
    stats(
        first, [](const Sample &s) { return double(s.rssKb); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.rssKb); }, &lastMin, &lastMax);
    if (lastMax > max + std::max(2048.0, max - min))
        grew << QStringLiteral("RSS %1 -> %2 MiB").arg(max / 1024, 0, 'f', 1).arg(lastMax / 1024, 0, 'f', 1);
    // What the program holds of the heap moves with the screen and pages
    // loaded when sampled and with garbage not yet collected: the first
    // day's spread again, and never less than 1 MiB.
    stats(
        first, [](const Sample &s) { return double(s.heapKb); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.heapKb); }, &lastMin, &lastMax);
    if (lastMax > max + std::max(1024.0, max - min))
        grew << QStringLiteral("heap in use %1 -> %2 MiB")
                    .arg(max / 1024, 0, 'f', 1)
                    .arg(lastMax / 1024, 0, 'f', 1);
    // Descriptors and threads: a reconnection or a helper command in flight
    // when sampled holds one or two more for a moment.
    stats(
        first, [](const Sample &s) { return double(s.fds); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.fds); }, &lastMin, &lastMax);
    if (lastMax > max + 2)
        grew << QStringLiteral("fds %1 -> %2").arg(max).arg(lastMax);
    stats(
        first, [](const Sample &s) { return double(s.threads); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.threads); }, &lastMin, &lastMax);
    if (lastMax > max + 2)
        grew << QStringLiteral("threads %1 -> %2").arg(max).arg(lastMax);
    // QML objects: which screen or page is loaded when sampled moves the count.
    stats(
        first, [](const Sample &s) { return double(s.objects); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.objects); }, &lastMin, &lastMax);
    if (lastMax > max * 1.05)
        grew << QStringLiteral("QML objects %1 -> %2").arg(max).arg(lastMax);
    // The state folder: one temporary of a write in flight when sampled.
    stats(
        first, [](const Sample &s) { return double(s.files); }, &min, &max);
    stats(
        last, [](const Sample &s) { return double(s.files); }, &lastMin, &lastMax);
    if (lastMax > max + 1)
        grew << QStringLiteral("state files %1 -> %2").arg(max).arg(lastMax);
    // The reports are bounded by their number; the soak starts with as many
    // as are kept, older and smaller than a real one, so each visit's report
    // adds what it is larger until all are real.
    stats(
        last, [](const Sample &s) { return double(s.reports); }, &lastMin, &lastMax);
    if (lastMax > c_reportsKept)
        grew << QStringLiteral("test reports %1 (kept: %2)").arg(lastMax).arg(c_reportsKept);
    // The bytes beside the event log and the reports: the configuration
    // differs by the values the soak changes.
    const auto beside = [](const Sample &s) {
        return double(s.bytes - s.eventLogBytes - s.reportBytes);
    };
    stats(first, beside, &min, &max);
    stats(last, beside, &lastMin, &lastMax);
    if (lastMax > max + 4096)
        grew << QStringLiteral("state folder beside the event log and the reports %1 -> %2 KiB")
                    .arg(max / 1024, 0, 'f', 0)
                    .arg(lastMax / 1024, 0, 'f', 0);
    // The event log appends each event and is rewritten with the newest
    // thousand once it holds twice as many: it may grow until then.
    stats(
        last, [](const Sample &s) { return double(s.eventLogEntries); }, &lastMin, &lastMax);
    if (lastMax > 2 * c_eventLogBound + 1)
        grew << QStringLiteral("event log %1 entries").arg(lastMax);
    // Latency and CPU time: the machine is shared, so half again and a floor.
    const double p99First = pooled(first, false), p99Last = pooled(last, false);
    if (p99Last > p99First * 1.5 + 10)
        grew << QStringLiteral("p99 %1 -> %2 ms").arg(p99First, 0, 'f', 1).arg(p99Last, 0, 'f', 1);
    const double cpuFirst = pooled(first, true), cpuLast = pooled(last, true);
    if (cpuLast > cpuFirst * 1.5 + 1)
        grew << QStringLiteral("CPU per validation %1 -> %2 ms")
                    .arg(cpuFirst, 0, 'f', 2)
                    .arg(cpuLast, 0, 'f', 2);
    return grew.isEmpty() ? QStringLiteral("FLAT")
                          : QStringLiteral("GROWING: ") + grew.join(QStringLiteral(", "));
}

void Soak::printTable() const
{
    print(QStringLiteral(
        "service: day  validations  RSS max MiB  heap max MiB  fds max  threads max  QML objects max  "
        "state files/KiB at end  event log entries  CPU ms/validation  p99 ms  missed"));
    for (int day = 0; day * c_dayHours < m_samples.size(); ++day) {
        const int from = day * c_dayHours, to = std::min(int(m_samples.size()), from + c_dayHours);
        qint64 rss = 0, heap = 0;
        int fds = 0, threads = 0, objects = 0, validations = 0, missed = 0;
        double cpu = 0;
        QVector<double> latencies;
        for (int h = from; h < to; ++h) {
            const Sample &s = m_samples.at(h);
            rss = std::max(rss, s.rssKb);
            heap = std::max(heap, s.heapKb);
            fds = std::max(fds, s.fds);
            threads = std::max(threads, s.threads);
            objects = std::max(objects, s.objects);
            validations += s.validations;
            missed += s.missed;
            cpu += s.cpuMsPerValidation * s.validations;
            latencies += s.latencies;
        }
        const Sample &end = m_samples.at(to - 1);
        print(QStringLiteral("service: %1  %2  %3  %13  %4  %5  %6  %7/%8  %12  %9  %10  %11")
                  .arg(day + 1, 3)
                  .arg(validations, 11)
                  .arg(double(rss) / 1024, 11, 'f', 1)
                  .arg(fds, 7)
                  .arg(threads, 11)
                  .arg(objects, 15)
                  .arg(end.files, 11)
                  .arg(end.bytes / 1024)
                  .arg(validations ? cpu / validations : 0, 17, 'f', 2)
                  .arg(percentile(latencies, 0.99), 6, 'f', 1)
                  .arg(missed, 6)
                  .arg(end.eventLogEntries, 17)
                  .arg(double(heap) / 1024, 12, 'f', 1));
    }
}

int Soak::run()
{
    QElapsedTimer wall;
    wall.start();
    m_broker = std::make_unique<BrokerFixture>(QStringLiteral("set_tcp_nodelay true"));
    if (!m_broker->start())
        return print(QStringLiteral("service: mosquitto did not start")), 2;

    const QDir state(m_state.path());
    QFile serial(state.filePath(QStringLiteral("serialnumber")));
    serial.open(QIODevice::WriteOnly);
    serial.write("K20261210\n");
    serial.close();
    QFile conf(state.filePath(QStringLiteral("gui.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[gui]\ndeviceId=%1\nsettingsPin=%2\nshutdownDelaySec=2\ndisplayOffMin=5\n\n"
                              "[log]\nsyslog=false\nstderr=false\n")
                   .arg(serial.fileName(), c_pin)
                   .toUtf8());
    conf.close();
    // The reports of earlier visits, as many as are kept.
    const QDateTime old = QDateTime::currentDateTime().addDays(-200);
    for (int i = 0; i < c_reportsKept; ++i) {
        QFile report(state.filePath(QStringLiteral("TestReport_%1.txt")
                                        .arg(old.addDays(i).toString(QStringLiteral("yyyyMMdd_hhmm")))));
        report.open(QIODevice::WriteOnly);
        report.write(QByteArray(1400, '-'));
    }

    SimulatedService::setQuiet(true);
    m_services = std::make_unique<manager::MqttClient>();
    m_services->setHostname(QStringLiteral("127.0.0.1"));
    m_services->setPort(m_broker->port());
    m_services->setRetryMillis(100);
    m_services->setClientId(QStringLiteral("soak-services"));
    m_validator = std::make_unique<ValidatorService>(*m_services, QStringLiteral("vorn/blm"));
    m_board = std::make_unique<BoardService>(*m_services, QStringLiteral("vorn/board"));
    m_inspector = std::make_unique<InspectorService>(*m_services, QStringLiteral("vorn/inspector"));
    m_network = std::make_unique<NetworkService>(*m_services, QStringLiteral("vorn/network"));
    m_device = std::make_unique<DeviceService>(*m_services, QStringLiteral("vorn/device"));
    m_services->connect();

    m_peer = std::make_unique<manager::MqttClient>();
    m_peer->setHostname(QStringLiteral("127.0.0.1"));
    m_peer->setPort(m_broker->port());
    m_peer->setRetryMillis(100);
    m_peer->setClientId(QStringLiteral("soak-peer"));
    QObject::connect(
        m_peer.get(), &manager::MqttClient::received,
        [this](const QByteArray &, const QByteArray &topic) { ++m_received[QString::fromUtf8(topic)]; });
    QObject::connect(m_peer.get(), &manager::MqttClient::connected, [this] { m_peerConnected = true; });
    QObject::connect(m_peer.get(), &manager::MqttClient::disconnected, [this] { m_peerConnected = false; });
    m_peer->subscribe(QStringLiteral("vorn/ui/#"));
    m_peer->subscribe(QStringLiteral("vorn/inspector/power/#"));
    m_peer->connect();

    m_ui = std::make_unique<Ui>(m_state.path(), m_speed, m_broker->port());
    if (!waitUntil([this] { return m_peerConnected; }, 10000) || !m_ui->start()
        || !waitUntil([this] { return m_received.value(QStringLiteral("vorn/ui/config")) > 0; }, 30000))
        return print(QStringLiteral("service: the process did not start or connect")), 2;
    pause(2000);

    int maintenanceDone = 0, ignitionCycles = 0, brokerRestarts = 0, validations = 0;
    for (int hour = 0; hour < m_hours; ++hour) {
        const int day = hour / c_dayHours, ofDay = hour % c_dayHours;
        // Every day the same passengers at the same stops: how long the
        // screen saver runs between them moves the CPU an hour takes more than
        // anything the process carries, and days are compared with each other.
        rng().seed(quint32(ofDay + 1));
        const double cpuBefore = cpuMs(m_ui->pid());
        Sample hourly;
        serviceStatus(hour);
        if (ofDay == 3 || ofDay == 11) {
            // A language switch from the back office.
            const QJsonObject set {
                {QStringLiteral("gui"),
                 QJsonObject {{QStringLiteral("locale"),
                               ofDay == 3 ? QStringLiteral("en_IE") : QStringLiteral("el_GR")}}}};
            m_peer->publish(QJsonDocument(set).toJson(QJsonDocument::Compact),
                            QStringLiteral("vorn/ui/config/set"));
        }
        if (ofDay == 4 || ofDay == 13)
            remoteConfig(hour);
        if (ofDay == 9)
            editConfigFile(hour);
        if (ofDay == 6) {
            m_ui->maintenance.clear();
            m_ui->send(QByteArrayLiteral("maintenance ") + QByteArray::number(day));
            if (!waitUntil([&] { return !m_ui->maintenance.isEmpty(); }, 120000))
                fail(QStringLiteral("the maintenance session did not end"));
            else if (m_ui->maintenance != QLatin1String("ok"))
                fail(QStringLiteral("maintenance ") + m_ui->maintenance);
            else
                ++maintenanceDone;
        }
        if (ofDay == 14 && brokerRestart())
            ++brokerRestarts;

        // Thirty stops an hour, busier in the morning and evening rush; a
        // stop where nobody boards is a quiet stretch.
        const bool rush = (ofDay >= 1 && ofDay <= 3) || (ofDay >= 10 && ofDay <= 12);
        const int passengers = rush ? 120 : 60;
        QVector<int> atStop(30, 0);
        for (int p = 0; p < passengers; ++p)
            ++atStop[int(rng().bounded(rush ? 30u : 20u))]; // off-peak: the last third of the stops is empty
        for (int s = 0; s < atStop.size(); ++s) {
            if (ofDay == 16 && s == 20) {
                // End of the line: out of service for a while, the display
                // goes off, and on again when the service resumes.
                m_validator->setMode(ValidatorService::Mode::OutOfService);
                simulated(15 * 60);
                m_validator->setMode(ValidatorService::Mode::Online);
                pause(200);
            }
            simulated(120);
            stop(atStop.at(s), hourly);
        }
        if (ofDay == 8 || ofDay == c_dayHours - 1) {
            // The midday break and the night; one night in the week the
            // shutdown runs out before the driver is back.
            if (ignitionCycle(ofDay == c_dayHours - 1 && day == 3))
                ++ignitionCycles;
        }
        if (!m_ui->running()) {
            fail(QStringLiteral("the process died"));
            break;
        }
        const Sample s = sample(hourly, cpuBefore);
        validations += s.validations;
        m_samples.append(s);
        print(QStringLiteral("service: hour %1 (day %2): RSS %3 MiB (heap in use %14), fds %4, threads %5, "
                             "QML objects %6, state %7 "
                             "files %8 KiB, CPU %9 ms/validation, median/p99 %10 ms (%11 validations, %12 "
                             "missed), event log %13 entries")
                  .arg(hour + 1)
                  .arg(day + 1)
                  .arg(double(s.rssKb) / 1024, 0, 'f', 1)
                  .arg(s.fds)
                  .arg(s.threads)
                  .arg(s.objects)
                  .arg(s.files)
                  .arg(s.bytes / 1024)
                  .arg(s.cpuMsPerValidation, 0, 'f', 2)
                  .arg(QStringLiteral("%1/%2")
                           .arg(percentile(s.latencies, 0.5), 0, 'f', 1)
                           .arg(s.p99Ms, 0, 'f', 1))
                  .arg(s.validations)
                  .arg(s.missed)
                  .arg(s.eventLogEntries)
                  .arg(double(s.heapKb) / 1024, 0, 'f', 1));
        if (s.missed > 0)
            fail(QStringLiteral("%1 validations without a result frame in hour %2")
                     .arg(s.missed)
                     .arg(hour + 1));
    }
    if (m_samples.isEmpty())
        return 1;
    printTable();
    const int exitCode = m_ui->quit();
    if (exitCode != 0)
        fail(QStringLiteral("the process did not exit cleanly (%1)").arg(exitCode));
    print(QStringLiteral(
              "service: %1 validations, %2 maintenance sessions, %3 ignition cycles, %4 broker restarts, "
              "%5 failures%6")
              .arg(validations)
              .arg(maintenanceDone)
              .arg(ignitionCycles)
              .arg(brokerRestarts)
              .arg(m_failures)
              .arg(m_failureTexts.isEmpty()
                       ? QString()
                       : QStringLiteral(": ") + m_failureTexts.join(QStringLiteral("; "))));
    const Sample &lastSample = m_samples.last();
    Window firstWindow, lastWindow;
    windows(m_samples.size(), firstWindow, lastWindow);
    // The first hour after warm-up: the hours before it load screens and
    // pages for the first time.
    const Sample &warm = m_samples.at(firstWindow.from);
    const QString verdict = judge();
    print(QStringLiteral(
              "service soak: %1 simulated hours in %2 min; RSS first/last hour %3/%4 MiB; fds %5/%6; "
              "threads %7/%8; state folder %9/%10 KiB; validation to frame p99 first/last hour %11/%12 "
              "ms: %13")
              .arg(m_samples.size())
              .arg(double(wall.elapsed()) / 60000, 0, 'f', 1)
              .arg(double(warm.rssKb) / 1024, 0, 'f', 1)
              .arg(double(lastSample.rssKb) / 1024, 0, 'f', 1)
              .arg(warm.fds)
              .arg(lastSample.fds)
              .arg(warm.threads)
              .arg(lastSample.threads)
              .arg(warm.bytes / 1024)
              .arg(lastSample.bytes / 1024)
              .arg(warm.p99Ms, 0, 'f', 1)
              .arg(lastSample.p99Ms, 0, 'f', 1)
              .arg(verdict));
    return (verdict == QLatin1String("FLAT") || !m_judgeGrowth) && m_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = QString::fromLatin1(argv[1]);
    if (mode == QLatin1String("service-ui") && argc > 4)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    int hours = 126;
    double speed = 300;
    // A run of a few simulated hours (the suite's, or one under the
    // sanitizers) is too short to tell slow growth from noise: it fails on
    // failures alone and prints its verdict.
    bool judgeGrowth = true;
    for (int i = 2; i + 1 < argc; i += 2) {
        const QString option = QString::fromLatin1(argv[i]);
        if (option == QLatin1String("--hours"))
            hours = QString::fromLatin1(argv[i + 1]).toInt();
        else if (option == QLatin1String("--speed"))
            speed = QString::fromLatin1(argv[i + 1]).toDouble();
        else if (option == QLatin1String("--judge-growth"))
            judgeGrowth = QString::fromLatin1(argv[i + 1]) != QLatin1String("no");
    }
    if (hours < 2 || speed <= 0) {
        std::fprintf(stderr, "usage: bench_soak service [--hours H] [--speed F] [--judge-growth yes|no]\n");
        return 2;
    }
    Soak soak(hours, speed);
    soak.setJudgeGrowth(judgeGrowth);
    return soak.run();
}

} // namespace service_soak
