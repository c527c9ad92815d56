// Latency of the validation feedback path: a validation result published by a
// stand-in validator service, through the broker, the UI process's proxy and
// controller, back through the broker as the inspector's sound request, seen
// by a third client. Printed beside the broker's own round trip over the same
// two hops (a ping that a bare client echoes at once), measured interleaved in
// the same run, as the floor.
//
// Second row: the first validations of freshly started processes (screens
// loaded, first frame shown), card then barcode, against the later ones of
// the same process.
//
//   bench_feedback [validations] [starts]   (defaults 1000 and 5)

#include "BrokerFixture.h"
#include "Common/Config.h"
#include "ControllerSetup.h"
#include "Figures.h"
#include "GUIManager.h"
#include "Resources.h"
#include "SamplePayloads.h"
#include "ServiceClient.h"
#include "Toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::percentile;
using bench::ServiceClient;

// A third of the passengers are refused, so both sounds are asked for.
QByteArray resultPayload(bool barcode, int i)
{
    return bench::validationResult(barcode, i % 3 != 2, QStringLiteral("Single %1").arg(i), i);
}

// One freshly started process with the screens loaded: prints the first card
// and the first barcode validation, then the later ones, in milliseconds.
int runFirstChild(quint16 port)
{
    // What the entry point does before the controller.
    tallyport::initResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    QTemporaryDir dir;
    const std::unique_ptr<Config> config = bench::controllerConfig(dir.path(), port);
    if (!config)
        return 3;

    ServiceClient service("bench-first-service");
    ServiceClient observer("bench-first-observer");
    if (!service.connect(port) || !observer.connect(port) || !observer.subscribe("vorn/inspector/audio/play"))
        return 3;

    GUIManager manager(*config);
    QQuickWindow *window = bench::loadScreens(manager);
    if (!window)
        return 2;
    std::atomic<int> frames {0};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    QEventLoop loop;
    std::atomic<long long> arrivedAt {0};
    observer.received = [&](const char *) {
        arrivedAt = Clock::now().time_since_epoch().count();
        QMetaObject::invokeMethod(
            &loop, [&loop]() { loop.quit(); }, Qt::QueuedConnection);
    };
    const auto spin = [&loop](int ms) {
        QTimer::singleShot(ms, &loop, [&loop]() { loop.quit(); });
        loop.exec();
    };
    const QByteArray online = bench::validatorOnline();
    for (int i = 0; i < 200 && manager.screen() != QLatin1String("ScanScreens"); ++i) {
        service.publish("vorn/blm/status", online);
        spin(50);
    }
    if (manager.screen() != QLatin1String("ScanScreens"))
        return 4;
    // The idle screen is up and drawn; what a passenger meets next is the first tap.
    for (int i = 0; i < 100 && frames < 2; ++i)
        spin(20);
    spin(1500);

    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop]() { loop.exit(1); });
    const auto measure = [&](const char *topic, const QByteArray &payload) -> double {
        arrivedAt = 0;
        guard.start(5000);
        const auto sent = Clock::now();
        service.publish(topic, payload);
        const int rc = loop.exec();
        guard.stop();
        if (rc != 0 || arrivedAt == 0)
            return -1;
        return std::chrono::duration<double, std::milli>(Clock::duration(arrivedAt.load())
                                                         - sent.time_since_epoch())
            .count();
    };
    std::printf("first-card %.3f\n", measure("vorn/blm/rfid/scanned", resultPayload(false, 0)));
    spin(3500); // the result screen times out, as between two passengers
    std::printf("first-barcode %.3f\n", measure("vorn/blm/barcode/scanned", resultPayload(true, 0)));
    for (int i = 1; i <= 20; ++i) {
        spin(i % 5 == 0 ? 3500 : 300);
        const bool barcode = i % 2 == 0;
        std::printf("later %.3f\n",
                    measure(barcode ? "vorn/blm/barcode/scanned" : "vorn/blm/rfid/scanned",
                            resultPayload(barcode, i)));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool firstChild = argc > 2 && std::strcmp(argv[1], "--first-child") == 0;
    if (!firstChild || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The freshly started process runs with the program's own settings.
    if (firstChild) {
        tallyport::prepareMemory();
        tallyport::prepareToolkit();
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
    QCoreApplication::setApplicationVersion(QStringLiteral("bench"));
    mosquitto_lib_init();
    if (firstChild)
        return runFirstChild(quint16(atoi(argv[2])));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int starts = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    std::printf("bench_feedback: renderer %s, load average %.2f at start\n",
                backend.isEmpty() ? "OpenGL (default)" : backend.constData(), bench::loadAverage());

    BrokerFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const std::unique_ptr<Config> config = bench::controllerConfig(dir.path(), broker.port());
    if (!config) {
        std::fprintf(stderr, "the device id could not be written\n");
        return 1;
    }
    GUIManager manager(*config);

    ServiceClient service("bench-service");
    ServiceClient observer("bench-observer");
    ServiceClient echo("bench-echo");
    echo.received = [&echo](const char *) {
        echo.publish("bench/pong", QByteArray("{}"));
    };
    if (!service.connect(broker.port()) || !observer.connect(broker.port()) || !echo.connect(broker.port())
        || !observer.subscribe("vorn/inspector/audio/play") || !observer.subscribe("bench/pong")
        || !echo.subscribe("bench/ping")) {
        std::fprintf(stderr, "clients did not connect\n");
        return 1;
    }

    QEventLoop loop;
    std::atomic<long long> arrivedAt {0};
    observer.received = [&](const char *) {
        arrivedAt = Clock::now().time_since_epoch().count();
        QMetaObject::invokeMethod(
            &loop, [&loop]() { loop.quit(); }, Qt::QueuedConnection);
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop]() { loop.exit(1); });

    // The UI is up once the validator reports itself online.
    const QByteArray online = bench::validatorOnline();
    for (int i = 0; i < 100 && manager.screen() != QLatin1String("ScanScreens"); ++i) {
        service.publish("vorn/blm/status", online);
        QTimer::singleShot(50, &loop, [&loop]() { loop.quit(); });
        loop.exec();
    }
    if (manager.screen() != QLatin1String("ScanScreens")) {
        std::fprintf(stderr, "the UI did not reach the idle screen\n");
        return 1;
    }

    const QByteArray result = bench::validationResult(false, true, QStringLiteral("Single"), 0);

    const auto measure = [&](const char *topic, const QByteArray &payload) -> double {
        arrivedAt = 0;
        guard.start(5000);
        const auto sent = Clock::now();
        service.publish(topic, payload);
        const int rc = loop.exec();
        guard.stop();
        if (rc != 0 || arrivedAt == 0)
            return -1;
        return std::chrono::duration<double, std::milli>(Clock::duration(arrivedAt.load())
                                                         - sent.time_since_epoch())
            .count();
    };

    std::vector<double> feedback;
    std::vector<double> floor;
    int lost = 0;
    for (int i = 0; i < rounds + 20; ++i) {
        const double f = measure("vorn/blm/rfid/scanned", result);
        const double b = measure("bench/ping", QByteArray("{}"));
        if (i < 20)
            continue; // warm-up
        if (f < 0 || b < 0) {
            ++lost;
            continue;
        }
        feedback.push_back(f);
        floor.push_back(b);
    }
    if (feedback.empty()) {
        std::fprintf(stderr, "no sample\n");
        return 1;
    }

    std::printf("validations: %zu (lost %d), load average %.2f\n", feedback.size(), lost,
                bench::loadAverage());
    std::printf("broker round trip (floor)   p50 %.3f ms  p99 %.3f ms\n", percentile(floor, 0.5),
                percentile(floor, 0.99));
    std::printf("result -> sound request     p50 %.3f ms  p99 %.3f ms\n", percentile(feedback, 0.5),
                percentile(feedback, 0.99));
    const double above = percentile(feedback, 0.99) - percentile(floor, 0.99);
    std::printf("p99 above the floor's p99   %.3f ms (target <= 2 ms): %s\n", above,
                above <= 2.0 ? "MET" : "MISSED");

    // First validations after start, in fresh processes with the screens.
    std::vector<double> firstCard;
    std::vector<double> firstBarcode;
    std::vector<double> later;
    int failedStarts = 0;
    for (int s = 0; s < starts; ++s) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-child"), QString::number(broker.port())});
        if (!child.waitForFinished(5 * 60 * 1000) || child.exitCode() != 0) {
            std::fprintf(stderr, "first-validation child failed (exit %d)\n", child.exitCode());
            ++failedStarts;
            continue;
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2 || parts[1].toDouble() < 0)
                continue;
            if (parts[0] == "first-card")
                firstCard.push_back(parts[1].toDouble());
            else if (parts[0] == "first-barcode")
                firstBarcode.push_back(parts[1].toDouble());
            else if (parts[0] == "later")
                later.push_back(parts[1].toDouble());
        }
    }
    if (firstCard.empty() || firstBarcode.empty() || later.empty()) {
        std::fprintf(stderr, "no first-validation sample\n");
        return 1;
    }
    const double laterP50 = percentile(later, 0.5);
    const double laterMax = percentile(later, 1.0);
    const double card = percentile(firstCard, 1.0);
    const double barcode = percentile(firstBarcode, 1.0);
    std::printf("first validation after start (%zu starts, screens loaded), load average %.2f:\n",
                firstCard.size(), bench::loadAverage());
    std::printf("  later validations (floor)  p50 %.3f ms  max %.3f ms  (%zu samples)\n", laterP50, laterMax,
                later.size());
    std::printf("  first card                 median %.3f ms  worst %.3f ms\n", percentile(firstCard, 0.5),
                card);
    std::printf("  first barcode              median %.3f ms  worst %.3f ms\n", percentile(firstBarcode, 0.5),
                barcode);
    const bool met = card - laterP50 <= 2.0 && barcode - laterP50 <= 2.0;
    std::printf("  worst first above the later p50: card %.3f ms, barcode %.3f ms (target <= 2 ms): %s\n",
                card - laterP50, barcode - laterP50, met ? "MET" : "MISSED");
    // A row over fewer starts than asked for is printed, but the run failed:
    // the starts that broke may be the slow ones.
    if (failedStarts > 0) {
        std::printf("  %d of %d starts failed (their errors on standard error)\n", failedStarts, starts);
        return 1;
    }
    return 0;
}
