// The program as systemd, a package upgrade or a reboot stops it (a stop
// signal right after an answer over the broker), and as it powers the device
// off itself: what was answered must be in the file, on a fast disk and on a
// slow card alike.
#include "BrokerFixture.h"
#include "TestPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
const QJsonObject c_stopped {{QStringLiteral("service"), false}};
const QString c_config = QStringLiteral("vorn/ui/config");
const QString c_set = QStringLiteral("vorn/ui/config/set");
const QString c_status = QStringLiteral("vorn/ui/status");
} // namespace

class tst_ProgramStops : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_broker.start()); }

    void answeredSetIsInTheFileAfterAStop_data();
    void answeredSetIsInTheFileAfterAStop();
    void secondSignalEndsTheStopAtOnce();
    void anEditWhileASaveWaitsIsKept();
    void powerOffWaitsForTheFiles();

private:
    // Starts the program in dir with its files there; syncDelayMs > 0 gives
    // it a card whose every sync takes that long.
    bool start(QProcess &ui, const QTemporaryDir &dir, int syncDelayMs, const QByteArray &gui = {});
    // Started, and connected with its configuration published: it takes sets.
    bool launch(QProcess &ui, const QTemporaryDir &dir, TestPeer &peer, int syncDelayMs,
                const QByteArray &gui = {});
    // Until the program has logged text; what it logged is kept in log.
    static bool waitForLog(QProcess &ui, QByteArray &log, const char *text);
    static int shutdownDelayIn(const QString &path)
    {
        return QSettings(path, QSettings::IniFormat).value(QStringLiteral("gui/shutdownDelaySec")).toInt();
    }

    BrokerFixture m_broker;
};

bool tst_ProgramStops::start(QProcess &ui, const QTemporaryDir &dir, int syncDelayMs, const QByteArray &gui)
{
    QFile serial(dir.filePath(QStringLiteral("serialnumber")));
    QFile conf(dir.filePath(QStringLiteral("gui.conf")));
    if (!serial.open(QIODevice::WriteOnly) || !conf.open(QIODevice::WriteOnly))
        return false;
    serial.write("K20261214\n");
    conf.write(
        QStringLiteral("[gui]\ndeviceId=%1\n%3\n[log]\nsyslog=false\n\n[mqtt]\nhost=127.0.0.1\nport=%2\n")
            .arg(serial.fileName())
            .arg(m_broker.port())
            .arg(QString::fromUtf8(gui))
            .toUtf8());
    serial.close();
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QML2_IMPORT_PATH"),
               QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    if (syncDelayMs > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TALLYPORT_STORAGE_SHIM));
        env.insert(QStringLiteral("TALLYPORT_SYNC_DELAY_MS"), QString::number(syncDelayMs));
    }
    // Under the sanitizers: the preloaded stand-in comes before their runtime,
    // and what the toolkit leaves at a screen program's exit (an unloaded image
    // plug-in's allocations) is no leak to judge its exit code by.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                   + QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    ui.setProcessEnvironment(env);
    ui.setWorkingDirectory(dir.path());
    ui.setProcessChannelMode(QProcess::MergedChannels);
    ui.start(QStringLiteral(TALLYPORT_EXECUTABLE),
             {QStringLiteral("-e"), QStringLiteral("-f"), conf.fileName()});
    return ui.waitForStarted(10000);
}

bool tst_ProgramStops::launch(QProcess &ui, const QTemporaryDir &dir, TestPeer &peer, int syncDelayMs,
                              const QByteArray &gui)
{
    if (!peer.connectTo(m_broker.port()) || !peer.subscribe(QStringLiteral("vorn/#")))
        return false;
    if (!start(ui, dir, syncDelayMs, gui))
        return false;
    if (!peer.waitFor(c_config, 60000)) {
        qWarning("%s", ui.readAll().constData());
        return false;
    }
    peer.clear();
    return true;
}

bool tst_ProgramStops::waitForLog(QProcess &ui, QByteArray &log, const char *text)
{
    QDeadlineTimer deadline(30000);
    while (!log.contains(text)) {
        if (deadline.hasExpired() || ui.state() != QProcess::Running)
            return false;
        ui.waitForReadyRead(100);
        log += ui.readAll();
    }
    return true;
}

void tst_ProgramStops::answeredSetIsInTheFileAfterAStop_data()
{
    QTest::addColumn<int>("syncDelayMs");
    QTest::newRow("disk") << 0;
    QTest::newRow("slow card") << 200;
}

void tst_ProgramStops::answeredSetIsInTheFileAfterAStop()
{
    QFETCH(int, syncDelayMs);
    // A few rounds: the window between an answer and the file was a few
    // milliseconds wide on a disk.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir dir;
        TestPeer peer;
        QProcess ui;
        QVERIFY(launch(ui, dir, peer, syncDelayMs));

        const int value = 1000 + 17 * round + syncDelayMs;
        QVERIFY(
            peer.publish(c_set, QStringLiteral(R"({"gui": {"shutdownDelaySec": %1}})").arg(value).toUtf8()));
        QVERIFY(peer.waitFor(c_config, 10000));
        const QJsonObject answer = QJsonDocument::fromJson(peer.payloads(c_config).last()).object();
        QCOMPARE(
            answer.value(QStringLiteral("gui")).toObject().value(QStringLiteral("shutdownDelaySec")).toInt(),
            value);
        // Whoever heard the answer finds it in the file.
        QCOMPARE(shutdownDelayIn(dir.filePath(QStringLiteral("gui.conf"))), value);

        // At once, as systemctl stop would.
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(ui.processId()), SIGTERM);
        QVERIFY(ui.waitForFinished(20000));
        const qint64 stopMs = stopping.elapsed();
        const QByteArray log = ui.readAll();
        QCOMPARE(ui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ui.exitCode(), 0);
        QVERIFY2(log.contains("[GUIManager] Stopping on SIGTERM"), log.constData());
        QCOMPARE(shutdownDelayIn(dir.filePath(QStringLiteral("gui.conf"))), value);

        // Peers learn of the stop as of a crash: the will's text, retained.
        QVERIFY(peer.waitFor(c_status, 5000));
        const TestPeer::Message last = peer.messages(c_status).last();
        QCOMPARE(QJsonDocument::fromJson(last.payload).object(), c_stopped);
        TestPeer later;
        QVERIFY(later.connectTo(m_broker.port()));
        QVERIFY(later.subscribe(c_status));
        QVERIFY(later.waitFor(c_status, 5000));
        QVERIFY(later.messages(c_status).first().retain);
        QCOMPARE(QJsonDocument::fromJson(later.messages(c_status).first().payload).object(), c_stopped);
        qInfo("stop from SIGTERM to exit: %lld ms (sync delay %d ms)", stopMs, syncDelayMs);
    }
}

// A stop that hangs (here: a card taking seconds for one sync) is not the
// end of the road: a second signal ends the process by that signal.
void tst_ProgramStops::secondSignalEndsTheStopAtOnce()
{
    QTemporaryDir dir;
    TestPeer peer;
    QProcess ui;
    QVERIFY(launch(ui, dir, peer, 3000));
    // A save under way: the stop waits for it.
    QVERIFY(peer.publish(c_set, QByteArrayLiteral(R"({"gui": {"shutdownDelaySec": 77}})")));
    QByteArray log;
    QVERIFY2(waitForLog(ui, log, "Shutdown delay changed : 77"), log.constData());
    ::kill(pid_t(ui.processId()), SIGTERM);
    QVERIFY2(waitForLog(ui, log, "Stopping on SIGTERM"), log.constData());
    QTest::qWait(500);
    QCOMPARE(ui.state(), QProcess::Running);
    ::kill(pid_t(ui.processId()), SIGTERM);
    QVERIFY(ui.waitForFinished(10000));
    // Ended by the signal, not by the stop's own exit.
    QCOMPARE(ui.exitStatus(), QProcess::CrashExit);
    QCOMPARE(peer.count(c_config), 0);
}

// A technician edits gui.conf while a set from the broker waits for the card:
// the save must neither put the file back nor lose the set.
void tst_ProgramStops::anEditWhileASaveWaitsIsKept()
{
    QTemporaryDir dir;
    TestPeer peer;
    QProcess ui;
    QVERIFY(launch(ui, dir, peer, 1000));
    const QString path = dir.filePath(QStringLiteral("gui.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QVERIFY(peer.publish(c_set, QByteArrayLiteral(R"({"gui": {"shutdownDelaySec": 91}})")));
    QByteArray log;
    QVERIFY2(waitForLog(ui, log, "Shutdown delay changed : 91"), log.constData());
    // Written in place from the file as the editor loaded it, before the set.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(before + "\n[other]\ntoken=kept\n");
    file.close();

    QVERIFY(peer.waitFor(c_config, 20000));
    ::kill(pid_t(ui.processId()), SIGTERM);
    QVERIFY(ui.waitForFinished(30000));
    QCOMPARE(ui.exitCode(), 0);
    const QSettings saved(path, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("gui/shutdownDelaySec")).toInt(), 91);
    QCOMPARE(saved.value(QStringLiteral("other/token")).toString(), QStringLiteral("kept"));
}

// The ignition goes off with a set still on its way to a slow card: the
// shutdown request (after which the power goes) waits for the file.
void tst_ProgramStops::powerOffWaitsForTheFiles()
{
    QTemporaryDir dir;
    TestPeer peer;
    QProcess ui;
    // Each save syncs twice (the file, its folder): longer than the pause
    // between announcing the shutdown and requesting it.
    QVERIFY(launch(ui, dir, peer, 2500, "shutdownDelaySec=0\n"));

    QVERIFY(peer.publish(c_set, QByteArrayLiteral(R"({"gui": {"displayOffMin": 13}})")));
    QVERIFY(peer.publish(QStringLiteral("vorn/board/event"),
                         QByteArrayLiteral(R"({"name": "IgnitionChanged", "data": 0})")));
    const QString request = QStringLiteral("vorn/inspector/power/shutdown/request/1");
    QVERIFY(peer.waitFor(request, 30000));
    QCOMPARE(QSettings(dir.filePath(QStringLiteral("gui.conf")), QSettings::IniFormat)
                 .value(QStringLiteral("gui/displayOffMin"))
                 .toInt(),
             13);
    ::kill(pid_t(ui.processId()), SIGTERM);
    QVERIFY(ui.waitForFinished(30000));
    QVERIFY(ui.readAll().contains("[GUIManager] Files written, requesting shutdown"));
}

QTEST_GUILESS_MAIN(tst_ProgramStops)
#include "tst_ProgramStops.moc"
