// Counted rows: instructions executed, as callgrind counts them, for each
// measured span of the real controller and of the floor doing the same
// frames. Unlike the wall clock, a count does not see the other programs of
// a shared machine.
//
// Each span is zeroed as it begins and dumped under its name as it ends
// (callgrind's client requests; outside valgrind they do nothing). Every
// thread of the child collects, so work the toolkit hands to its own threads
// (loading documents, reading pictures) is counted with the span it serves.
// Between spans nothing is instrumented at all: zeroing alone left costs a
// thread had run up before the span in its dump (its totals carried 0.1 to
// 1 million instructions more than its counter, varying run to run, and the
// counter at times a thread's hundreds of millions from long before), while
// switching the instrumentation back on starts every thread afresh.
// Collecting cannot be switched off instead: that is a thread's own state,
// and the toolkit's threads would go on counting.
// The script engine collects its garbage before each span: when it would
// otherwise collect depends on how many timer ticks came before, so a
// collection would fall into one run's span and not the next one's.
#include "CountedRows.h"

#include "BrokerFixture.h"
#include "Common/Config.h"
#include "Common/TextureImageProvider.h"
#include "Common/TintedIconProvider.h"
#include "ControllerSetup.h"
#include "Figures.h"
#include "GUIManager.h"
#include "Model/Transaction.h"
#include "Resources.h"
#include "SamplePayloads.h"
#include "ScreenState.h"
#include "ServiceClient.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <mosquitto.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace counted {
namespace {

// The idle span: five whole rounds of both animations (14 steps of 300 ms
// each) are 21 s, a whole number of the clock's seconds too, so the span
// holds the same frames whatever the phase of the two timers.
constexpr int c_idleSteps = 70;
constexpr double c_idleSeconds = c_idleSteps * 0.3;
// Each result kind this many times a round, card and barcode.
constexpr int c_rounds = 2;

// The board: a Cortex-A7 at 1 GHz without a GPU, in order and only partly
// dual-issue. Its maker's figure, 1.9 Dhrystone MIPS per MHz, is a best case
// of a small loop that lives in the caches; a toolkit walking its scene and
// its script engine's heap stalls on memory far more often, so half an
// instruction a cycle is assumed.
constexpr double c_boardHz = 1e9;
constexpr double c_boardIpc = 0.5;
constexpr double c_frameMs = 1000.0 / 60;

void countFrom()
{
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}

// Ends a span; nothing counts until the next one begins.
void countTo(const QByteArray &name)
{
    CALLGRIND_DUMP_STATS_AT(name.constData());
    CALLGRIND_STOP_INSTRUMENTATION;
}

// Dumps what a span has counted so far under name, and goes on counting:
// the rest of the span is the next dump.
void countPart(const QByteArray &name)
{
    CALLGRIND_DUMP_STATS_AT(name.constData());
}

void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *findWithProperty(QQuickItem *root, const char *property)
{
    if (!root)
        return nullptr;
    if (root->metaObject()->indexOfProperty(property) >= 0)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findWithProperty(child, property))
            return found;
    }
    return nullptr;
}

QQuickItem *screenItem(QQuickWindow *window, const QString &name)
{
    return qobject_cast<QQuickItem *>(window->property("screens").toMap().value(name).value<QObject *>());
}

// Calls back on every change of one property of a document's item.
class PropertyWatch : public QObject
{
    Q_OBJECT

public:
    PropertyWatch(QObject *target, const char *property, std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        const QMetaProperty p
            = target->metaObject()->property(target->metaObject()->indexOfProperty(property));
        const int slot = metaObject()->indexOfSlot("onChanged()");
        QObject::connect(target, p.notifySignal(), this, metaObject()->method(slot));
    }

public slots:
    void onChanged() { m_changed(); }

private:
    std::function<void()> m_changed;
};

// The window's frames: counts swaps and runs what a span asks at the next one.
class Frames
{
public:
    explicit Frames(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                ++m_swaps;
                if (m_onSwap)
                    m_onSwap();
            },
            Qt::DirectConnection);
    }

    int swaps() const { return m_swaps; }

    // Turns the event loop, blocking between events so that no polling is
    // counted, until done() holds after a swap.
    bool runUntil(const std::function<bool()> &done, int timeoutMs = 120000)
    {
        QEventLoop loop;
        bool met = false;
        m_onSwap = [&] {
            if (done()) {
                met = true;
                m_onSwap = nullptr;
                loop.quit();
            }
        };
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_onSwap = nullptr;
        return met;
    }

    void setOnSwap(std::function<void()> f) { m_onSwap = std::move(f); }

    bool nextSwap()
    {
        const int from = m_swaps;
        return bench::waitUntil([&] { return m_swaps > from; }, 60000);
    }

private:
    int m_swaps = 0;
    std::function<void()> m_onSwap;
};

// A validation as the validator service publishes it, and the screen it ends on.
struct Case
{
    QString name;
    bool barcode;
    bool valid;
    int denyId;
};

QByteArray payload(const Case &c, int serial)
{
    QJsonObject doc = QJsonDocument::fromJson(
                          bench::validationResult(c.barcode, c.valid,
                                                  QStringLiteral("Stored value %1").arg(serial), serial))
                          .object();
    if (!c.valid) {
        QJsonObject transaction = doc.value(QStringLiteral("transaction")).toObject();
        transaction.insert(QStringLiteral("denyReason"), QJsonObject {{QStringLiteral("id"), c.denyId}});
        doc.insert(QStringLiteral("transaction"), transaction);
    }
    return QJsonDocument(doc).toJson();
}

QString resultScreen(const Case &c)
{
    if (c.valid)
        return QStringLiteral("Valid");
    return c.denyId == 207 || c.denyId == 103 ? QStringLiteral("AlreadyValid") : QStringLiteral("Invalid");
}

// The first card, the first barcode, then each kind of result c_rounds times.
QVector<Case> cases()
{
    QVector<Case> all {{QStringLiteral("first-card"), false, true, 0},
                       {QStringLiteral("first-barcode"), true, true, 0}};
    for (int r = 0; r < c_rounds; ++r) {
        for (bool barcode : {false, true}) {
            const QString medium = barcode ? QStringLiteral("barcode") : QStringLiteral("card");
            all << Case {medium + QStringLiteral("-Valid-%1").arg(r), barcode, true, 0}
                << Case {medium + QStringLiteral("-Invalid-%1").arg(r), barcode, false, 208}
                << Case {medium + QStringLiteral("-AlreadyValid-%1").arg(r), barcode, false,
                         barcode ? 103 : 207};
        }
    }
    return all;
}

// Waits for the clock's tick and then the animation's next step, each with
// its frame: a span begun there meets neither timer before its result frame.
void syncToIdle(QQuickWindow *window, Frames &frames)
{
    QQuickItem *clock = findWithProperty(window->contentItem(), "timeText");
    QQuickItem *scan = screenItem(window, QStringLiteral("ScanScreens"));
    if (clock) {
        const QString shown = clock->property("timeText").toString();
        bench::waitUntil([&] { return clock->property("timeText").toString() != shown; }, 3000);
        frames.nextSwap();
    }
    if (scan) {
        const int frame = scan->property("frame").toInt();
        bench::waitUntil([&] { return scan->property("frame").toInt() != frame; }, 3000);
        frames.nextSwap();
    }
}

// The clock's timer under root: the one that ticks each second.
QObject *clockTimer(QObject *root)
{
    const auto objects = root->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (qstrcmp(object->metaObject()->className(), "QQmlTimer") == 0
            && object->property("interval").toInt() == 1000 && object->property("repeat").toBool())
            return object;
    }
    return nullptr;
}

// The clock's tick that shows the next minute lands 150 ms after a step of
// the animation: left where it falls, it shares the step's frame in one run
// and has a frame of its own in the next, as the two timers' phase and the
// machine's delays have it. The clock's timer is restarted at the moment
// that puts it there; false if that moment is past already.
bool placeClockTick(QObject *timer, const QElapsedTimer &sinceStep)
{
    constexpr qint64 c_step = 300;
    constexpr qint64 c_afterStep = 150;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 step = now - sinceStep.elapsed();
    // The minute's first tick comes well after the minute begins, so a tick
    // a little early on the timer still shows it.
    const qint64 minute = (now / 60000 + 1) * 60000 + 400;
    for (qint64 at = now + 20; at <= step + c_step - 20; ++at) {
        const qint64 tick = at + (minute - at + 999) / 1000 * 1000;
        const qint64 phase = (tick - step) % c_step;
        if (std::abs(phase - c_afterStep) > 10)
            continue;
        QThread::msleep(static_cast<unsigned long>(at - QDateTime::currentMSecsSinceEpoch()));
        QMetaObject::invokeMethod(timer, "restart");
        return sinceStep.elapsed() < c_step - 10;
    }
    return false;
}

// Counts steps of the idle screen's animation from its first frame, to the
// frame of the last step: both sides show the same steps. The clock shows
// hours and minutes: the span begins late enough in a minute that the next
// one is shown within it, so both sides draw the clock's one change, and
// with its tick placed between two steps, in a frame of its own.
bool countIdle(QObject *animated, const char *property, const std::function<bool()> &atFirstFrame,
               QObject *clock, QQmlEngine &engine, Frames &frames)
{
    QElapsedTimer sinceStep;
    sinceStep.start();
    PropertyWatch stepped(animated, property, [&sinceStep] { sinceStep.restart(); });
    QObject *timer = clock ? clockTimer(clock) : nullptr;
    if (!timer)
        print(QStringLiteral("idle: the clock's timer was not found"));
    bench::waitUntil(
        [&] {
            const int second = QTime::currentTime().second();
            if (second < 42 || second > 56 || !atFirstFrame())
                return false;
            frames.nextSwap();
            return !timer || placeClockTick(timer, sinceStep);
        },
        90000);
    // Collected here, not before the wait for the minute: the garbage of
    // that wait's ticks, as many as the wait was long, would decide whether
    // a collection falls into the span.
    engine.collectGarbage();
    int steps = 0;
    PropertyWatch watch(animated, property, [&steps] { ++steps; });
    const int swapsBefore = frames.swaps();
    countFrom();
    const bool done = frames.runUntil([&] { return steps >= c_idleSteps; }, 600000);
    countTo("idle");
    print(QStringLiteral("idle-frames %1 steps %2").arg(frames.swaps() - swapsBefore).arg(steps));
    return done;
}

// The floor of the idle row: the idle screen's frames (the card's 0 to 5,
// then the ticket's 0 to 7, 300 ms each, whole pictures over the backdrop),
// its text changing with the animation, and a clock ticking each second.
const char *c_bareWindow = R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
ApplicationWindow {
    width: 480; height: 800; visible: true
    property bool animate: false
    property int step: 0
    readonly property bool ticket: step >= 6
    readonly property int frame: ticket ? step - 6 : step
    Image { anchors.fill: parent; source: "qrc:/qml/images/background.png" }
    // Every picture held decoded, as the idle screen holds its own: each
    // step only shows another one.
    Repeater {
        model: animate ? 14 : 0
        Image { visible: false; source: framesDir + (index >= 6 ? "Barcode/" + (index - 6) : "NFC/" + index) + ".png" }
    }
    Image {
        anchors.centerIn: parent; anchors.verticalCenterOffset: 10
        source: animate ? framesDir + (ticket ? "Barcode/" : "NFC/") + frame + ".png" : ""
    }
    Label {
        anchors.top: parent.top; anchors.topMargin: 150; anchors.right: parent.right; anchors.rightMargin: 20
        text: ticket ? "SCAN\nYOUR TICKET" : "SCAN\nYOUR CARD"
        font.pointSize: 14; font.bold: true; horizontalAlignment: Text.AlignRight
    }
    Column {
        anchors.right: parent.right; anchors.top: parent.top
        Text { id: date; color: "white"; font.pixelSize: 20 }
        Text { id: time; color: "white"; font.pixelSize: 42; font.bold: true }
    }
    Timer { interval: 300; repeat: true; running: animate; onTriggered: step = (step + 1) % 14 }
    Timer {
        interval: 1000; repeat: true; running: true; triggeredOnStart: true
        onTriggered: {
            var now = new Date()
            date.text = now.toLocaleDateString(Qt.locale(), "ddd, d MMM yyyy")
            time.text = now.toLocaleTimeString(Qt.locale(), "hh:mm")
        }
    }
}
)";

void prepareEngineless()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qml.debug=false"));
}

int runBare()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    tallyport::initResources();
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(
        QStringLiteral("framesDir"),
        QUrl::fromLocalFile(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/artwork/frames/")).toString());
    engine.loadData(c_bareWindow);
    if (engine.rootObjects().isEmpty())
        return 2;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 2;
    Frames frames(window);
    if (!frames.runUntil([] { return true; }))
        return 3;
    countTo("startup");
    window->setProperty("animate", true);
    // One whole round first: every picture is read once before the span.
    bench::pause(5000);
    return countIdle(
               window, "step", [window] { return window->property("step").toInt() == 0; }, window, engine,
               frames)
        ? 0
        : 3;
}

int runScreens()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    tallyport::initResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    ScreenState state;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), &state);
    engine.rootContext()->setContextProperty(QStringLiteral("transaction"),
                                             Transaction(QJsonObject()).toMap());
    TintedIconProvider::install(&engine);
    TextureImageProvider::install(&engine);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 2;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 2;
    Frames frames(window);
    if (!frames.runUntil([] { return true; }))
        return 3;
    countTo("startup");
    state.setScreen(QStringLiteral("ScanScreens"));
    bench::pause(5000);
    int serial = 0;
    // The floor is a screen change once everything in it is made: a round
    // uncounted first, so that no count holds the first drawing of a glyph
    // (or the growth of the glyphs' texture) that one run happens to meet
    // in that frame and another in the next.
    for (const bool counted : {false, true}) {
        for (const Case &c : cases()) {
            const QVariantMap map = Transaction(QJsonDocument::fromJson(payload(c, serial++))
                                                    .object()
                                                    .value(QStringLiteral("transaction"))
                                                    .toObject())
                                        .toMap();
            const QString screen = resultScreen(c);
            syncToIdle(window, frames);
            engine.collectGarbage();
            if (counted)
                countFrom();
            engine.rootContext()->setContextProperty(QStringLiteral("transaction"), map);
            state.setScreen(screen);
            frames.runUntil([] { return true; });
            if (counted)
                countTo("frame " + c.name.toUtf8());
            state.setScreen(QStringLiteral("ScanScreens"));
            frames.nextSwap();
        }
    }
    return 0;
}

int runController(quint16 port)
{
    mosquitto_lib_init();
    QTemporaryDir dir;
    const std::unique_ptr<Config> config = bench::controllerConfig(dir.path(), port);
    if (!config)
        return 4;
    GUIManager manager(*config);
    // Connected before the screens are: the controller's own handling of a
    // message ends where the screens begin to follow its screen change.
    QByteArray pending;
    QObject::connect(&manager, &GUIManager::screenChanged, &manager, [&pending] {
        if (pending.isEmpty())
            return;
        countPart("handling " + pending);
        pending.clear();
    });
    QQuickWindow *window = bench::loadScreens(manager);
    if (!window)
        return 2;
    Frames frames(window);
    if (!frames.runUntil([] { return true; }))
        return 3;
    countTo("startup");

    bench::ServiceClient service("bench-screens-counted");
    if (!service.connect(port))
        return 4;
    const QByteArray online = bench::validatorOnline();
    if (!bench::waitUntil(
            [&] {
                service.publish("vorn/blm/status", online);
                bench::pause(100);
                return manager.screen() == QLatin1String("ScanScreens");
            },
            600000))
        return 5;
    // The warm-up of the result screens runs after the first frame; a
    // passenger comes seconds after the start.
    bench::pause(5000);

    int serial = 0;
    for (const Case &c : cases()) {
        const QString screen = resultScreen(c);
        syncToIdle(window, frames);
        manager.engine().collectGarbage();
        service.publish(c.barcode ? "vorn/blm/barcode/scanned" : "vorn/blm/rfid/scanned",
                        payload(c, serial++));
        // Through the broker to the socket; the process does nothing meanwhile.
        QThread::msleep(150);
        pending = c.name.toUtf8();
        countFrom();
        const bool shown
            = frames.runUntil([&] { return pending.isEmpty() && manager.screen() == screen; }, 60000);
        countTo("frame " + c.name.toUtf8());
        if (!shown) {
            std::fprintf(stderr, "counted: %s did not reach %s\n", qPrintable(c.name), qPrintable(screen));
            return 6;
        }
        manager.setScreen(QStringLiteral("ScanScreens"));
        frames.nextSwap();
    }

    QQuickItem *scan = screenItem(window, QStringLiteral("ScanScreens"));
    if (!scan
        || !countIdle(
            scan, "frame",
            [scan] { return scan->property("mode").toInt() == 0 && scan->property("frame").toInt() == 0; },
            findWithProperty(window->contentItem(), "timeText"), manager.engine(), frames))
        return 7;

    // The technician's menu, from the tap on "LOGIN" with the PIN typed to
    // the menu's frame: first built there, then once more after a logout.
    for (int opening = 1; opening <= 2; ++opening) {
        manager.setMaintenanceScreen();
        if (!bench::waitUntil([&] { return manager.screen() == QLatin1String("Login"); }, 10000))
            return 8;
        bench::pause(1500);
        QQuickItem *login = findItem(window->contentItem(), QStringLiteral("Login"));
        if (!login)
            login = screenItem(window, QStringLiteral("Login"));
        QQuickItem *button = findItem(login, QStringLiteral("loginButton"));
        if (!login || !button)
            return 8;
        login->setProperty("pin", QStringLiteral("4826"));
        frames.nextSwap();
        bench::pause(500);
        const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        manager.engine().collectGarbage();
        countFrom();
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        const bool opened
            = frames.runUntil([&] { return manager.screen() == QLatin1String("Settings"); }, 120000);
        countTo("menu " + QByteArray::number(opening));
        if (!opened)
            return 9;
        bench::pause(1000);
        manager.settingsLogoutRequest();
        bench::pause(3000);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The parent

using Counts = QMap<QString, double>;

// Every dump of one child: span name to instructions, its totals (the sum of
// its functions). Its summary, callgrind's running counter, agrees with it
// to a few hundred instructions, except in some spans that follow a
// thread's earlier work, where the counter goes below zero (printed
// wrapped). Any other disagreement goes into notes.
Counts readDumps(const QString &dir, QStringList &notes)
{
    Counts counts;
    const QStringList files = QDir(dir).entryList({QStringLiteral("cg.*")}, QDir::Files);
    for (const QString &name : files) {
        QFile file(QDir(dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString span;
        double total = -1;
        double summary = -1;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("desc: Trigger: Client Request: "))
                span = QString::fromUtf8(line.mid(31));
            else if (line.startsWith("totals: "))
                total = line.mid(8).split(' ').value(0).toDouble();
            else if (line.startsWith("summary: "))
                summary = line.mid(9).split(' ').value(0).toDouble();
        }
        if (total < 0)
            total = summary;
        if (!span.isEmpty() && total >= 0) {
            counts.insert(span, total);
            const bool wrapped = summary > 9.2e18;
            if (summary >= 0 && !wrapped && std::abs(summary - total) > 0.005 * total)
                notes << QStringLiteral("%1: summary %2 and totals %3 disagree")
                             .arg(span)
                             .arg(summary, 0, 'f', 0)
                             .arg(total, 0, 'f', 0);
        }
        // BENCH_COUNTED_DUMPS=dir keeps every span's profile there, for
        // callgrind_annotate.
        const QString keep = qEnvironmentVariable("BENCH_COUNTED_DUMPS");
        if (!keep.isEmpty() && QDir().mkpath(keep))
            file.rename(QDir(keep).filePath(name));
        else
            file.remove();
    }
    return counts;
}

// counted: under callgrind; otherwise run as is, only to fill the caches.
bool runCounted(const QString &mode, quint16 port, Counts &counts, QStringList &notes, bool counted = true)
{
    QTemporaryDir out;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // What else moves a count between runs: the hash seed, the render
    // thread, the GL rasteriser's threads and the platform's wait to gather
    // changes (the controller asks for none; the floors do the same).
    env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    env.insert(QStringLiteral("LP_NUM_THREADS"), QStringLiteral("0"));
    env.insert(QStringLiteral("QT_QPA_UPDATE_IDLE_TIME"), QStringLiteral("0"));
    // The QML disk cache: a document not compiled into the program (the
    // toolkit's own, the stand-ins of the device's modules) is compiled at
    // its first load and kept there, so the first run would count what a
    // device does at its first start only. One cache for the series, filled
    // by an uncounted run of each child first.
    env.insert(QStringLiteral("XDG_CACHE_HOME"),
               QDir::temp().filePath(QStringLiteral("bench_screens-counted-cache")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments {QStringLiteral("--child"), mode, QStringLiteral("counted"),
                                 QString::number(port), QStringLiteral("0")};
    if (counted)
        child.start(
            QStringLiteral("valgrind"),
            QStringList {QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                         QStringLiteral("--callgrind-out-file=") + out.path() + QStringLiteral("/cg.%p"),
                         QCoreApplication::applicationFilePath()}
                + arguments);
    else
        child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "counted child %s failed (exit %d)\n", qPrintable(mode), child.exitCode());
        return false;
    }
    notes << QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    counts = readDumps(out.path(), notes);
    return true;
}

double boardMs(double count)
{
    return count / (c_boardIpc * c_boardHz) * 1000.0;
}

QString mega(double count)
{
    return QString::number(count / 1e6, 'f', 2) + QLatin1Char('M');
}

// One row over the runs: each run's figure, their median, and the spread
// of the runs around it.
struct Row
{
    QString name;
    QVector<double> controller;
    QVector<double> floor;
    QVector<double> budget;
    QString floorName;
    QString budgetText;
    double boardCount = 0; // instructions of one frame's worth, for the board
    bool frameRow = true;
};

double spreadPercent(const QVector<double> &values)
{
    const double m = bench::median(values);
    if (values.isEmpty() || m <= 0)
        return 0;
    double worst = 0;
    for (double v : values)
        worst = std::max(worst, std::abs(v - m) / m * 100.0);
    return worst;
}

QString list(const QVector<double> &values)
{
    QStringList texts;
    for (double v : values)
        texts << mega(v);
    return texts.join(QLatin1Char(' '));
}

} // namespace

int runChild(const QString &mode, quint16 port)
{
    prepareEngineless();
    if (mode == QLatin1String("bare"))
        return runBare();
    if (mode == QLatin1String("screens"))
        return runScreens();
    return runController(port);
}

int runSeries(int runs)
{
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    const QString renderer
        = backend.isEmpty() ? QStringLiteral("OpenGL (default)") : QString::fromLatin1(backend);
    if (QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty()) {
        print(QStringLiteral("bench_screens --counted: valgrind is not installed (Debian package valgrind)"));
        return 1;
    }
    print(QStringLiteral("bench_screens --counted: renderer %1; instructions counted by callgrind, %2 runs; "
                         "render loop basic, hash seed 0; load average %3")
              .arg(renderer)
              .arg(runs)
              .arg(bench::loadAverage(), 0, 'f', 2));
    mosquitto_lib_init();
    BrokerFixture broker;
    if (!broker.start())
        return 4;

    const QVector<Case> all = cases();
    QVector<Counts> perRun[3];
    const QString modes[3]
        = {QStringLiteral("bare"), QStringLiteral("screens"), QStringLiteral("controller")};
    int failed = 0;
    for (const QString &mode : modes) {
        Counts none;
        QStringList notes;
        if (!runCounted(mode, broker.port(), none, notes, false))
            ++failed;
    }
    for (int run = 0; run < runs; ++run) {
        for (int m = 0; m < 3; ++m) {
            Counts counts;
            QStringList notes;
            QElapsedTimer wall;
            wall.start();
            if (!runCounted(modes[m], broker.port(), counts, notes)) {
                ++failed;
                continue;
            }
            perRun[m] << counts;
            print(QStringLiteral("  run %1 %2: %3 spans in %4 s; %5")
                      .arg(run + 1)
                      .arg(modes[m])
                      .arg(counts.size())
                      .arg(wall.elapsed() / 1000)
                      .arg(notes.join(QStringLiteral("; "))));
        }
    }
    if (perRun[0].isEmpty() || perRun[1].isEmpty() || perRun[2].isEmpty()) {
        print(QStringLiteral("counted rows: NOT MEASURED (a child failed every run)"));
        return 1;
    }

    const auto at = [](const Counts &c, const QString &span) {
        return c.value(span, 0);
    };
    const auto total = [&](const Counts &c, const QString &name) {
        return at(c, QStringLiteral("handling ") + name) + at(c, QStringLiteral("frame ") + name);
    };
    const auto medianOf = [&](const Counts &c, const std::function<bool(const Case &)> &which,
                              const std::function<double(const Counts &, const QString &)> &figure) {
        QVector<double> v;
        for (const Case &k : all) {
            if (which(k) && !k.name.startsWith(QLatin1String("first")))
                v << figure(c, k.name);
        }
        return bench::median(v);
    };
    const int n = std::min({perRun[0].size(), perRun[1].size(), perRun[2].size()});

    QVector<Row> rows;
    {
        Row r {QStringLiteral("start-up to first frame"),
               {},
               {},
               {},
               QStringLiteral("bare window"),
               QStringLiteral("<= 1.3x bare")};
        r.frameRow = false;
        for (int i = 0; i < n; ++i) {
            r.controller << at(perRun[2][i], QStringLiteral("startup"));
            r.floor << at(perRun[0][i], QStringLiteral("startup"));
            r.budget << 1.3 * r.floor.last();
        }
        rows << r;
    }
    for (const QString &kind :
         {QStringLiteral("Valid"), QStringLiteral("Invalid"), QStringLiteral("AlreadyValid")}) {
        Row r {QStringLiteral("validation to ") + kind + QStringLiteral(" frame"),
               {},
               {},
               {},
               QStringLiteral("screens alone"),
               QStringLiteral("<= 1.2x floor + handling")};
        const auto which = [kind](const Case &k) {
            return resultScreen(k) == kind;
        };
        QVector<double> handling;
        for (int i = 0; i < n; ++i) {
            r.controller << medianOf(perRun[2][i], which, total);
            r.floor << medianOf(perRun[1][i], which, [&](const Counts &c, const QString &name) {
                return at(c, QStringLiteral("frame ") + name);
            });
            handling << medianOf(perRun[2][i], which, [&](const Counts &c, const QString &name) {
                return at(c, QStringLiteral("handling ") + name);
            });
            r.budget << 1.2 * r.floor.last() + handling.last();
        }
        r.budgetText = QStringLiteral("<= 1.2x floor + handling (%1)").arg(list(handling));
        rows << r;
    }
    for (bool barcode : {false, true}) {
        const QString medium = barcode ? QStringLiteral("barcode") : QStringLiteral("card");
        Row r {QStringLiteral("first ") + medium + QStringLiteral(" after start"),
               {},
               {},
               {},
               QStringLiteral("later valid ") + medium + QStringLiteral("s' median"),
               QStringLiteral("<= 1.1x later")};
        const auto which = [barcode](const Case &k) {
            return k.barcode == barcode && k.valid;
        };
        for (int i = 0; i < n; ++i) {
            r.controller << total(perRun[2][i], QStringLiteral("first-") + medium);
            r.floor << medianOf(perRun[2][i], which, total);
            r.budget << 1.1 * r.floor.last();
        }
        rows << r;
    }
    {
        Row r {QStringLiteral("idle on ScanScreens, %1 steps (%2 s)").arg(c_idleSteps).arg(c_idleSeconds),
               {},
               {},
               {},
               QStringLiteral("bare window, same frames"),
               QStringLiteral("<= 1.1x bare")};
        for (int i = 0; i < n; ++i) {
            r.controller << at(perRun[2][i], QStringLiteral("idle"));
            r.floor << at(perRun[0][i], QStringLiteral("idle"));
            r.budget << 1.1 * r.floor.last();
        }
        rows << r;
    }
    for (int opening = 1; opening <= 2; ++opening) {
        const double limitMs = opening == 1 ? 300 : 100;
        Row r {QStringLiteral("technician's menu, %1 opening")
                   .arg(opening == 1 ? QStringLiteral("first") : QStringLiteral("second")),
               {},
               {},
               {},
               QString(),
               QStringLiteral("< %1 ms on the board").arg(limitMs)};
        for (int i = 0; i < n; ++i) {
            r.controller << at(perRun[2][i], QStringLiteral("menu %1").arg(opening));
            r.budget << limitMs / 1000.0 * c_boardIpc * c_boardHz;
        }
        rows << r;
    }

    print(
        QStringLiteral("\ncounted rows (%1), instructions in millions, %2 runs; spread: largest distance of "
                       "a run from the median")
            .arg(renderer)
            .arg(n));
    bool allMet = true;
    QStringList verdicts;
    for (const Row &r : rows) {
        const double c = bench::median(r.controller);
        const double f = bench::median(r.floor);
        int met = 0;
        for (int i = 0; i < r.controller.size(); ++i)
            met += r.controller[i] > 0 && r.controller[i] < r.budget[i] ? 1 : 0;
        const bool rowMet = met == r.controller.size() && met > 0;
        allMet = allMet && rowMet;
        const double stable = std::max(spreadPercent(r.controller), spreadPercent(r.floor));
        print(QStringLiteral("  %1: controller %2 (runs %3, spread %4 %)")
                  .arg(r.name, mega(c), list(r.controller))
                  .arg(spreadPercent(r.controller), 0, 'f', 2));
        if (!r.floorName.isEmpty())
            print(QStringLiteral("      floor, %1: %2 (runs %3, spread %4 %); ratio %5x")
                      .arg(r.floorName, mega(f), list(r.floor))
                      .arg(spreadPercent(r.floor), 0, 'f', 2)
                      .arg(f > 0 ? c / f : 0, 0, 'f', 3));
        const double ms = boardMs(c);
        QString board;
        if (r.name.startsWith(QLatin1String("idle"))) {
            const double perSecond = boardMs(c) / c_idleSeconds / 10.0;
            const double perStep = boardMs(c) / c_idleSteps;
            board = QStringLiteral("%1 % of the board's core, %2 ms a step%3")
                        .arg(perSecond, 0, 'f', 2)
                        .arg(perStep, 0, 'f', 1)
                        .arg(perStep > c_frameMs ? QStringLiteral(", MISSES A 60 HZ FRAME") : QString());
        } else {
            board = QStringLiteral("%1 ms on the board%2")
                        .arg(ms, 0, 'f', 1)
                        .arg(!r.frameRow          ? QStringLiteral(" (not a frame)")
                                 : ms > c_frameMs ? QStringLiteral(", MISSES A 60 HZ FRAME")
                                                  : QString());
        }
        print(QStringLiteral("      %1; budget %2, met in %3 of %4 runs; counts %5")
                  .arg(board, r.budgetText)
                  .arg(met)
                  .arg(r.controller.size())
                  .arg(stable <= 1.0 ? QStringLiteral("stable within 1 %") : QStringLiteral("UNSTABLE")));
        verdicts << QStringLiteral("  %1: %2%3")
                        .arg(QString(r.name).remove(QLatin1Char(',')),
                             rowMet ? QStringLiteral("MET") : QStringLiteral("MISSED"),
                             stable <= 1.0 ? QString() : QStringLiteral(" (UNSTABLE)"));
    }
    print(QStringLiteral("verdicts (%1):").arg(renderer));
    for (const QString &v : verdicts)
        print(v);
    print(QStringLiteral("board: in-order ARM core at %1 GHz, %2 instructions a cycle")
              .arg(c_boardHz / 1e9)
              .arg(c_boardIpc));
    if (failed > 0)
        print(QStringLiteral("%1 counted child run(s) failed").arg(failed));
    return failed > 0 || !allMet ? (failed > 0 ? 1 : 0) : 0;
}

} // namespace counted

#include "CountedRows.moc"
