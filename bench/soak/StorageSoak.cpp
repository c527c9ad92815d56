#include "StorageSoak.h"

#include "Common/Config.h"
#include "Defaults.h"
#include "EventManager.h"
#include "GUIManager.h"
#include "Model/Event.h"
#include "Resources.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace storage_soak {
namespace {

using bench::print;

// The stand-in's counters, when it is preloaded.
int shimCounter(const char *name)
{
    using Counter = int (*)();
    const auto counter = reinterpret_cast<Counter>(::dlsym(RTLD_DEFAULT, name));
    return counter ? counter() : -1;
}

// Runs the event loop for ms while a 1 ms timer measures the longest time the
// GUI thread went without turning.
struct StallMeter
{
    qint64 worstMs = 0;
    void run(int ms, const std::function<void(int)> &step, int stepMs)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worstMs = std::max(worstMs, now - last);
            last = now;
        });
        int steps = 0;
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] { step(steps++); });
        tick.start(1);
        stepper.start(stepMs);
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
};

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

int eventsIn(const QString &path)
{
    Config scratch(QDir::temp().filePath(QStringLiteral("storage-soak-scratch.conf")), {});
    return EventManager(scratch, path).events().size();
}

struct Child
{
    QString out;
    int code = -1;
    QString log;
    // How many log lines of the child hold text.
    int logged(const QString &text) const { return log.count(text); }
    QString failuresLogged() const
    {
        return QStringLiteral("; failures logged: settings %1, events %2, device id %3")
            .arg(logged(QStringLiteral("ERROR: Cannot save config file")))
            .arg(logged(QStringLiteral("ERROR: Cannot add to the event log")))
            .arg(logged(QStringLiteral("ERROR: Could not save device S/N")));
    }
};

Child runChild(const QString &kind, const QString &dir, const QStringList &extraEnv = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    for (const QString &pair : extraEnv)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    // Under the sanitizers the preloaded stand-in comes before their runtime.
    if (env.contains(QStringLiteral("LD_PRELOAD")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    child.setProcessEnvironment(env);
    // The event log is the file beside the program; as the package does, a
    // link there puts it in the folder under test.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/events.ini");
    QFile::remove(beside);
    QFile::link(QDir(dir).filePath(QStringLiteral("events.ini")), beside);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("storage-writer"), kind, dir});
    child.waitForFinished(120000);
    QFile::remove(beside);
    return {QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(),
            child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAllStandardError())};
}

// A small file system of its own: filled up, or turned read-only.
class Card
{
public:
    explicit Card(int kib)
    {
        const QByteArray path = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0,
                            QStringLiteral("size=%1k").arg(kib).toLatin1().constData())
            == 0;
    }
    ~Card()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    bool readOnly()
    {
        const QByteArray path = QFile::encodeName(m_dir.path());
        return ::mount("tmpfs", path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

// The controller of the program, on the folder dir, doing one kind of write.
int child(const QString &kind, const QString &dir)
{
    tallyport::initResources();
    Config config(QDir(dir).filePath(QStringLiteral("gui.conf")), tallyport::defaultSettings());
    config.addOverrides({{QStringLiteral("gui/deviceId"), QDir(dir).filePath(QStringLiteral("serialnumber"))},
                         {QStringLiteral("mqtt/host"), QStringLiteral("127.0.0.1")},
                         {QStringLiteral("mqtt/port"), 1},
                         {QStringLiteral("log/syslog"), false}});
    GUIManager manager(config);
    auto *events = qobject_cast<EventManager *>(manager.engine()
                                                    .rootContext()
                                                    ->contextProperty(QStringLiteral("eventLogManager"))
                                                    .value<QObject *>());
    const QString eventsPath = QDir(dir).filePath(QStringLiteral("events.ini"));
    const auto push = [&](int n) {
        events->push(new Event(QStringLiteral("Board"),
                               n % 2 ? QStringLiteral("Ignition on") : QStringLiteral("Ignition off"),
                               QStringLiteral("a;b, c=d "), QDateTime::currentDateTime()));
    };
    StallMeter meter;
    QCoreApplication::processEvents();

    // A passenger's result shown right after each write: the time from the
    // change of screen to the frame that shows it.
    QVector<double> frameMs;
    qint64 shownAt = -1;
    QElapsedTimer clock;
    clock.start();
    const bool slowKind
        = QStringList {QStringLiteral("settings"), QStringLiteral("append"), QStringLiteral("compaction"),
                       QStringLiteral("report"), QStringLiteral("deviceid")}
              .contains(kind);
    if (slowKind) {
        manager.load();
        auto *window = qobject_cast<QQuickWindow *>(manager.engine().rootObjects().value(0));
        if (!window)
            return 3;
        QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            if (shownAt >= 0)
                frameMs << (clock.nsecsElapsed() - shownAt) / 1e6;
            shownAt = -1;
        });
        // The window's first frames are no write's doing.
        meter.run(
            1000, [](int) {}, 1000);
        meter.worstMs = 0;
    }
    const auto thenResult = [&](const std::function<void(int)> &write, int every = 1) {
        return [&, write, every](int n) {
            write(n);
            if (n % every != 0)
                return;
            manager.setScreen(n / every % 2 ? QStringLiteral("Valid") : QStringLiteral("Invalid"), 100);
            shownAt = clock.nsecsElapsed();
        };
    };

    if (kind == QLatin1String("settings")) {
        meter.run(3000, thenResult([&](int n) { config.set(QStringLiteral("gui/displayOffMin"), 10 + n); }),
                  200);
    } else if (kind == QLatin1String("append")) {
        meter.run(3000, thenResult(push), 200);
    } else if (kind == QLatin1String("compaction")) {
        // Twice the cap and more: a background rewrite with the rest appended meanwhile.
        meter.run(4000,
                  thenResult(
                      [&](int n) {
                          for (int i = 0; i < 25; ++i)
                              push(n * 25 + i);
                      },
                      10),
                  20);
    } else if (kind == QLatin1String("report")) {
        meter.run(3000, thenResult([&](int) { manager.diagnostics()->saveReport(); }), 400);
    } else if (kind == QLatin1String("deviceid")) {
        meter.run(3000, thenResult([&](int n) {
                      manager.saveDeviceIdRequest(QStringLiteral("K%1").arg(n, 8, 10, QLatin1Char('0')));
                  }),
                  200);
    } else if (kind == QLatin1String("full")) {
        for (int i = 0; i < 5; ++i)
            push(i);
        manager.waitForFiles();
        const QByteArray configBefore = fileHash(config.filename());
        // Everything left on the card goes to one file.
        const QString filler = QDir(dir).filePath(QStringLiteral("filler"));
        {
            const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const QByteArray block(65536, 'x');
            for (int size = block.size(); size > 0;) {
                if (::write(fd, block.constData(), size_t(size)) <= 0)
                    size /= 2;
            }
            ::close(fd);
        }
        config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
        // More than the room left in the last page of the file.
        for (int i = 5; i < 65; ++i)
            push(i);
        manager.waitForFiles();
        const bool configKept = fileHash(config.filename()) == configBefore;
        const bool pageTold = !manager.configSaveError().isEmpty() && !events->fileError().isEmpty();
        const int whileFull = eventsIn(eventsPath);
        QFile::remove(filler);
        push(65);
        config.set(QStringLiteral("gui/locale"), QStringLiteral("de_DE"));
        manager.waitForFiles();
        print(
            QStringLiteral("full: settings save refused with the old file intact %1, told on the pages %2; "
                           "events in the file while full %3 of 65; after space returned: events %4 of 66, "
                           "settings saved %5")
                .arg(configKept ? "yes" : "NO")
                .arg(pageTold ? "yes" : "NO")
                .arg(whileFull)
                .arg(eventsIn(eventsPath))
                .arg(Config(config.filename(), tallyport::defaultSettings()).get(QStringLiteral("gui/locale"))
                             == QStringLiteral("de_DE")
                         ? "yes"
                         : "NO"));
        return 0;
    } else if (kind == QLatin1String("prepare")) {
        manager.saveDeviceIdRequest(QStringLiteral("K00000042"));
        for (int i = 0; i < 5; ++i)
            push(i);
        manager.waitForFiles();
        return 0;
    } else if (kind == QLatin1String("readonly")) {
        manager.load();
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            push(i);
        config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
        manager.saveDeviceIdRequest(QStringLiteral("K00000043"));
        manager.waitForFiles();
        QCoreApplication::processEvents();
        print(
            QStringLiteral(
                "readonly: started, screen %1, device id %2, events shown %3; told on the pages %4")
                .arg(manager.screen(), manager.deviceId())
                .arg(events->events().size())
                .arg(!manager.configSaveError().isEmpty() && !events->fileError().isEmpty() ? "yes" : "NO"));
        return 0;
    } else {
        return 2;
    }
    // Whatever is still being written lands meanwhile.
    meter.run(
        1500, [](int) {}, 1000);
    std::sort(frameMs.begin(), frameMs.end());
    print(QStringLiteral("%1 %2 %3 %4 %5")
              .arg(meter.worstMs)
              .arg(shimCounter("tallyport_shim_main_syncs"))
              .arg(shimCounter("tallyport_shim_all_syncs"))
              .arg(frameMs.isEmpty() ? -1.0 : frameMs.at(frameMs.size() / 2), 0, 'f', 1)
              .arg(frameMs.isEmpty() ? -1.0 : frameMs.last(), 0, 'f', 1));
    return 0;
}

int run(int delayMs)
{
    bool clean = true;
    const QString shim = QStringLiteral(TALLYPORT_STORAGE_SHIM);
    for (const char *kind : {"settings", "append", "compaction", "report", "deviceid"}) {
        // The same writes on a card without delay: what the GUI thread does
        // besides waiting for the card.
        QList<QStringList> figures;
        for (const int delay : {0, delayMs}) {
            QTemporaryDir dir;
            const Child result = runChild(QString::fromLatin1(kind), dir.path(),
                                          {QStringLiteral("LD_PRELOAD=") + shim,
                                           QStringLiteral("TALLYPORT_SYNC_DELAY_MS=%1").arg(delay)});
            figures << result.out.split(QLatin1Char(' '));
            if (result.code != 0 || figures.last().size() != 5)
                figures.last() = QVector<QString>(5, QStringLiteral("-1")).toList();
        }
        const int mainSyncs = figures.at(1).at(1).toInt();
        print(QStringLiteral("storage: slow card, every sync %1 ms: %2: worst GUI-thread stall %3 ms (%4 ms "
                             "without delay), syncs on the GUI thread %5 of %6; result screen to frame "
                             "median %7 max %8 ms (%9 / %10 ms without delay)")
                  .arg(delayMs)
                  .arg(QString::fromLatin1(kind), -10)
                  .arg(figures.at(1).at(0), figures.at(0).at(0), figures.at(1).at(1), figures.at(1).at(2),
                       figures.at(1).at(3), figures.at(1).at(4), figures.at(0).at(3))
                  .arg(figures.at(0).at(4)));
        clean = clean && mainSyncs == 0 && figures.at(1).at(3).toDouble() >= 0;
    }

    {
        Card card(512);
        if (!card.mounted()) {
            print(
                QStringLiteral("storage: full and read-only card skipped: no file system could be mounted"));
            return clean ? 0 : 1;
        }
        const Child full = runChild(QStringLiteral("full"), card.path());
        print(QStringLiteral("storage: ")
              + (full.code == 0 ? full.out : QStringLiteral("full: the child failed"))
              + full.failuresLogged());
        clean = clean && full.code == 0 && !full.out.contains(QLatin1String("NO"));
    }
    {
        Card card(512);
        const Child prepared = runChild(QStringLiteral("prepare"), card.path());
        QHash<QString, QByteArray> before;
        for (const QString &name : QDir(card.path()).entryList(QDir::Files))
            before.insert(name, fileHash(QDir(card.path()).filePath(name)));
        const bool readOnly = card.readOnly();
        const Child result = runChild(QStringLiteral("readonly"), card.path());
        int changed = 0;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            changed += fileHash(QDir(card.path()).filePath(it.key())) != it.value();
        print(
            QStringLiteral("storage: ")
            + (result.code == 0 && readOnly && prepared.code == 0
                   ? result.out
                   : QStringLiteral("readonly: the child failed"))
            + result.failuresLogged()
            + QStringLiteral("; files there before %1, changed or lost %2").arg(before.size()).arg(changed));
        clean = clean && result.code == 0 && readOnly && changed == 0
            && !result.out.contains(QLatin1String("NO"));
    }
    return clean ? 0 : 1;
}

} // namespace storage_soak
