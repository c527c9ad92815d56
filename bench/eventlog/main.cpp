// Cost of the event log at its cap: loading a full file at start, and the time
// one push holds the GUI thread, over enough pushes to run through the
// background rewrites that bound the file. Then a kill -9 in the middle of a
// stream of pushes: every entry reported pushed must be back after a restart,
// except the one being written. Prints figures; asserts nothing.
#include "Common/Config.h"
#include "EventManager.h"
#include "Figures.h"
#include "Model/Event.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <ctime>

#include <algorithm>
#include <vector>

namespace {

const QString c_descr
    = QStringLiteral("User ID : 0\nFirst name : VORN\nLast name : Admin\nDate : Thu Dec 10 04:30:57 2026");

using bench::threadCpuNs;

struct Spread
{
    double p50;
    double p99;
    double max;
};

Spread spread(const std::vector<qint64> &values)
{
    return {bench::median(values), bench::percentile(values, 0.99), bench::percentile(values, 1.0)};
}

double ms(double ns)
{
    return ns / 1e6;
}

// Pushes until killed, reporting each push once it has returned.
int runPusher(const QString &path)
{
    Config config(path + QStringLiteral(".conf"), {});
    EventManager manager(config, path);
    for (int i = 0;; ++i) {
        manager.push(new Event(QStringLiteral("Board"), QStringLiteral("k%1").arg(i), c_descr,
                               QDateTime::currentDateTime()));
        std::printf("%d\n", i);
        std::fflush(stdout);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QtMessageHandler quiet = [](QtMsgType, const QMessageLogContext &, const QString &) {
    };
    qInstallMessageHandler(quiet);
    if (argc > 2 && qstrcmp(argv[1], "--pusher") == 0)
        return runPusher(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    Config config(dir.filePath(QStringLiteral("gui.conf")), {});
    const QString path = dir.filePath(QStringLiteral("events.ini"));
    {
        EventManager manager(config, path);
        for (int i = 0; i < 1001; ++i)
            manager.push(new Event(QStringLiteral("General"), QStringLiteral("Maintenance login"), c_descr,
                                   QDateTime::currentDateTime()));
        manager.waitForFiles();
    }

    QTextStream out(stdout);
    out << "bench_eventlog: load average " << bench::loadAverage() << '\n';
    constexpr int runs = 20;
    std::vector<qint64> loads;
    std::vector<qint64> firstPushes;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        EventManager manager(config, path);
        loads.push_back(timer.nsecsElapsed());
        timer.restart();
        manager.push(new Event(QStringLiteral("Board"), QStringLiteral("Ignition on"), {},
                               QDateTime::currentDateTime()));
        firstPushes.push_back(timer.nsecsElapsed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Many pushes at the cap, through several background rewrites.
    constexpr int pushes = 3000;
    std::vector<qint64> each;
    std::vector<qint64> eachCpu;
    std::vector<qint64> floor;
    std::vector<qint64> floorCpu;
    {
        EventManager manager(config, path);
        for (int i = 0; i < pushes; ++i) {
            QElapsedTimer timer;
            timer.start();
            const qint64 cpu = threadCpuNs();
            manager.push(new Event(QStringLiteral("General"), QStringLiteral("Maintenance login"), c_descr,
                                   QDateTime::currentDateTime()));
            each.push_back(timer.nsecsElapsed());
            eachCpu.push_back(threadCpuNs() - cpu);
            timer.restart();
            const qint64 floorCpuStart = threadCpuNs();
            while (timer.nsecsElapsed() < 120000) { }
            floor.push_back(timer.nsecsElapsed());
            floorCpu.push_back(threadCpuNs() - floorCpuStart);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        manager.waitForFiles();
    }

    const Spread wall = spread(each);
    const Spread cpu = spread(eachCpu);
    const Spread busy = spread(floor);
    const double busyCpuWorst = bench::percentile(floorCpu, 1.0);
    out << "events.ini at the cap: " << QFileInfo(path).size() << " bytes\n";
    out << "start (load 1000 + retention), median of " << runs << ": " << ms(bench::median(loads)) << " ms\n";
    out << "push at the cap, median of " << runs << " fresh starts: " << ms(bench::median(firstPushes))
        << " ms\n";
    out << "push at the cap, " << pushes << " in a row (file rewritten in the background): p50 "
        << ms(wall.p50) << " ms, p99 " << ms(wall.p99) << " ms, max " << ms(wall.max) << " ms; load average "
        << bench::loadAverage() << '\n';
    out << "  the same pushes in CPU time of the GUI thread (without the waits for a core on this busy "
           "machine): p50 "
        << ms(cpu.p50) << " ms, p99 " << ms(cpu.p99) << " ms, max " << ms(cpu.max) << " ms\n";
    out << "  floor, a 0.12 ms busy loop timed between the pushes: wall p50 " << ms(busy.p50) << " ms, p99 "
        << ms(busy.p99) << " ms, max " << ms(busy.max) << " ms; its CPU time worst " << ms(busyCpuWorst)
        << " ms\n";
    // Where a virtual machine's core is taken away from a running thread,
    // the thread's CPU clock runs on through the pause: the busy loop, which
    // does the same work every time, then shows it too.
    if (busyCpuWorst > 5000000)
        out << "  the busy loop's own CPU time reached " << ms(busyCpuWorst)
            << " ms: this machine pauses running threads, so a CPU worst above 5 ms may be such a pause\n";
    // Wall time on this shared machine is mostly waiting for a core: the
    // stall is the CPU time the push takes, and its wall time is held
    // against that of the busy loop.
    const bool stallMet = cpu.max <= 5000000 && wall.p99 <= busy.p99 + 5000000;
    out << "GUI-thread stall per event: CPU worst " << ms(cpu.max) << " ms, wall p99 " << ms(wall.p99)
        << " ms vs floor p99 " << ms(busy.p99) << " ms (budget <= 5 ms): " << (stallMet ? "MET" : "MISSED")
        << '\n';

    // kill -9 in the middle of a stream of pushes, five times.
    int lostWorst = 0;
    int reportedTotal = 0;
    for (int k = 0; k < 5; ++k) {
        const QString killPath = dir.filePath(QStringLiteral("killed-%1.ini").arg(k));
        QProcess pusher;
        pusher.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pusher"), killPath});
        pusher.waitForStarted();
        QElapsedTimer timer;
        timer.start();
        QByteArray reported;
        while (timer.elapsed() < 400 + 150 * k) {
            pusher.waitForReadyRead(20);
            reported += pusher.readAllStandardOutput();
        }
        ::kill(pid_t(pusher.processId()), SIGKILL);
        pusher.waitForFinished();
        reported += pusher.readAllStandardOutput();
        const QList<QByteArray> lines = reported.trimmed().split('\n');
        const int last = lines.isEmpty() ? -1 : lines.last().toInt();
        EventManager restarted(config, killPath);
        // Every reported push must be there; at most the one being written is missing.
        int found = -1;
        for (const Event *event : restarted.events())
            found = std::max(found, event->name().mid(1).toInt());
        const int lost = std::max(0, last - found);
        lostWorst = std::max(lostWorst, lost);
        reportedTotal += last + 1;
        out << "kill -9 after " << last + 1 << " reported pushes: newest entry after restart k" << found
            << ", reported but missing: " << lost << '\n';
    }
    out << "kill -9, 5 times: worst reported push missing " << lostWorst
        << " (budget 0; the push under way when killed was never reported): "
        << (lostWorst == 0 ? "MET" : "MISSED") << '\n';
    return 0;
}
