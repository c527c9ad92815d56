/*
 * Drives an Inspector from the outside to check how incoming MQTT messages become properties and
 * signals, and how shutdowns and reboots are scheduled. Most tests emit MqttClient::received
 * directly with a topic under c_base, so no broker takes part. Only requestsThroughBroker starts a
 * ServiceSide and watches what the inspector publishes. prime feeds one info, status and audio
 * message to reach a known state before a check. The shutdown tests measure real time with
 * QElapsedTimer and QSignalSpy::wait, so their bounds leave room for timer slack.
 */
#include "ProxyProbe.h"
#include "ServiceSide.h"

#include "Common/MqttClient.h"
#include "Peripheral/Inspector.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

using manager::Inspector;
using manager::MqttClient;

namespace {

// Topic prefix given to every Inspector here; deliver appends suffixes such as /status to it, so
// both must agree for a message to reach the inspector.
const QString c_base = QStringLiteral("vorn/inspector");

// Simulates an incoming message by emitting the client's received signal itself, payload first and
// full topic as UTF-8 second; the tests read the inspector's properties right after the call, so
// they expect it to react before the emit returns.
void deliver(MqttClient &client, const QString &suffix, const QByteArray &payload)
{
    emit client.received(payload, (c_base + suffix).toUtf8());
}

// Brings an inspector to a known state: version 2.1, online and volume 65; badPayloads also hands
// it to afterEmptyObject as the priming step.
void prime(MqttClient &client)
{
    deliver(client, QStringLiteral("/info"), R"({"service": {"version": "2.1"}})");
    deliver(client, QStringLiteral("/status"), R"({"service": true})");
    deliver(client, QStringLiteral("/audio"), R"({"internal": {"volume": 65}})");
}

} // namespace

class tst_Inspector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusMessage_data();
    void statusMessage();
    void infoAndVolume();
    void badPayloads_data();
    void badPayloads();
    void scheduledShutdown();
    void delayOutOfRangeIsHeld_data();
    void delayOutOfRangeIsHeld();
    void rescheduleRestartsTheDelay();
    void abortStopsScheduledShutdown();
    void requestsThroughBroker();
};

// Only a JSON boolean true is expected to mean online; false, a missing member and the text "true"
// all give offline.
void tst_Inspector::statusMessage_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("status");

    QTest::newRow("service true") << QByteArray(R"({"service": true})") << "online";
    QTest::newRow("service false") << QByteArray(R"({"service": false})") << "offline";
    QTest::newRow("service absent") << QByteArray("{}") << "offline";
    QTest::newRow("service as text") << QByteArray(R"({"service": "true"})") << "offline";
}

// The status starts as an empty string, so the first message always changes it and fires once;
// repeating the same payload must leave the count at one, so statusChanged is expected only on a
// real change.
void tst_Inspector::statusMessage()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, status);

    MqttClient client;
    Inspector inspector(client, c_base);
    QCOMPARE(inspector.status(), QString());

    QSignalSpy changed(&inspector, &Inspector::statusChanged);
    deliver(client, QStringLiteral("/status"), payload);
    QCOMPARE(inspector.status(), status);
    QCOMPARE(changed.count(), 1);
    deliver(client, QStringLiteral("/status"), payload);
    QCOMPARE(changed.count(), 1);
}

void tst_Inspector::infoAndVolume()
{
    MqttClient client;
    Inspector inspector(client, c_base);
    AllSignals all(&inspector);

    prime(client);
    QCOMPARE(inspector.info(), (QVariantMap {{"version", "2.1"}}));
    QCOMPARE(inspector.audioVolume(), 65);
    // The order follows prime's delivery order: info, status, audio.
    QCOMPARE(all.fired(), (QStringList {"infoChanged", "statusChanged", "audioVolumeChanged"}));

    // Info is announced every time; the volume only when it changes.
    all.clear();
    prime(client);
    QCOMPARE(all.fired(), QStringList {"infoChanged"});

    // Statistics are requested but not read: the maps stay empty.
    deliver(client, QStringLiteral("/stats/cpu"), R"({"load": [0.5, 0.4], "cores": 4})");
    deliver(client, QStringLiteral("/stats/memory"), R"({"total": 1024, "free": 512})");
    deliver(client, QStringLiteral("/stats/disk"), R"({"/": {"size": 8}})");
    // infoChanged is still the only entry, so none of the three statistics topics raised a signal.
    QCOMPARE(all.fired(), QStringList {"infoChanged"});
    QVERIFY(inspector.memory().isEmpty());
    QVERIFY(inspector.cpu().isEmpty());
    QVERIFY(inspector.disks().isEmpty());

    all.clear();
    // A volume sent as text is not converted: the volume becomes 0, and because that differs from
    // 65 audioVolumeChanged fires.
    deliver(client, QStringLiteral("/audio"), R"({"internal": {"volume": "80"}})");
    QCOMPARE(inspector.audioVolume(), 0);
    QCOMPARE(all.fired(), QStringList {"audioVolumeChanged"});

    // A fraction is rounded, not read as 0.
    deliver(client, QStringLiteral("/audio"), R"({"internal": {"volume": 55.5}})");
    QCOMPARE(inspector.audioVolume(), 56);
}

// Each of the six topics gets three rows: a truncated object that fails to parse, an empty payload
// and a top-level array, the last two expected to parse.
void tst_Inspector::badPayloads_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("parses");

    for (const char *suffix : {"/info", "/status", "/audio", "/stats/cpu", "/stats/memory", "/stats/disk"}) {
        const QByteArray name(suffix);
        QTest::newRow((name + " malformed").constData())
            << QString::fromLatin1(suffix) << QByteArray(R"({"internal": {"volume": 3)") << false;
        QTest::newRow((name + " empty").constData()) << QString::fromLatin1(suffix) << QByteArray() << true;
        QTest::newRow((name + " array").constData())
            << QString::fromLatin1(suffix) << QByteArray(R"([{"service": true}])") << true;
    }
}

void tst_Inspector::badPayloads()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, payload);
    QFETCH(bool, parses);

    MqttClient client;
    Inspector inspector(client, c_base);
    prime(client);

    // A parse failure must leave the primed state untouched; for payloads that parse, the expected
    // state comes from afterEmptyObject for this base and suffix instead.
    QVariantMap expected = snapshot(&inspector);
    if (parses) {
        expected = afterEmptyObject<Inspector>(c_base, suffix, prime);
    } else {
        // ignoreMessage both silences and requires the critical line with a non-blank reason after
        // the prefix, so a row also fails if nothing is logged.
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral("^\\[Inspector\\] Failed to parse JSON message: \\S")));
    }
    deliver(client, suffix, payload);
    QCOMPARE(snapshot(&inspector), expected);
}

void tst_Inspector::scheduledShutdown()
{
    MqttClient client;
    Inspector inspector(client, c_base);
    QSignalSpy started(&inspector, &Inspector::systemShutdownStarted);

    QElapsedTimer clock;
    clock.start();
    // One second is requested; the wait allows five seconds, and the lower bound below checks it
    // did not fire early.
    inspector.scheduleShutdown(1);
    QVERIFY(started.wait(5000));
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(started.count(), 1);

    // Zero seconds: announced on the next turn of the event loop, not within the call.
    started.clear();
    inspector.scheduleShutdown(0);
    QCOMPARE(started.count(), 0);
    QVERIFY(started.wait(1000));
}

void tst_Inspector::delayOutOfRangeIsHeld_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("held");

    QTest::newRow("negative") << -60 << 0;
    // The cap 2147483 is INT_MAX / 1000 truncated, the largest whole seconds whose milliseconds
    // still fit in an int; 2147484 × 1000 = 2147484000 exceeds 2147483647.
    QTest::newRow("beyond a timer's milliseconds") << 2147484 << 2147483;
    QTest::newRow("int limit") << INT_MAX << 2147483;
}

// A negative delay would never fire and a large one would overflow the
// milliseconds: either way a parked vehicle would never shut down.
void tst_Inspector::delayOutOfRangeIsHeld()
{
    QFETCH(int, seconds);
    QFETCH(int, held);
    MqttClient client;
    Inspector inspector(client, c_base);
    QSignalSpy started(&inspector, &Inspector::systemShutdownStarted);

    // Both log lines must appear with exactly these texts: the warning names the requested and the
    // held delay, the info line only the held one.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("[Inspector] WARN: Shutdown delay out of range : "
                                                   "%1 sec(s), using %2")
                                        .arg(seconds)
                                        .arg(held)));
    QTest::ignoreMessage(
        QtInfoMsg,
        qPrintable(QStringLiteral("[Inspector] Scheduling System shutdown in : %1 sec(s)").arg(held)));
    inspector.scheduleShutdown(seconds);
    // Held at 0, the shutdown starts within a second; otherwise it lies about 24.8 days ahead, so
    // a short wait must see nothing and the schedule is aborted before the inspector is destroyed.
    if (held == 0) {
        QVERIFY(started.wait(1000));
    } else {
        QVERIFY(!started.wait(300));
        inspector.abortShutdown();
    }
}

void tst_Inspector::rescheduleRestartsTheDelay()
{
    MqttClient client;
    Inspector inspector(client, c_base);
    QSignalSpy started(&inspector, &Inspector::systemShutdownStarted);

    inspector.scheduleShutdown(1);
    // After 600 ms of the first one-second delay nothing has fired yet, so the second call lands
    // while the first is still pending.
    QVERIFY(!started.wait(600));
    QElapsedTimer clock;
    clock.start();
    inspector.scheduleShutdown(1);
    QVERIFY(started.wait(5000));
    // Counted from the second call, not the first (which would fire about
    // 400 ms in). A coarse timer may fire up to 5 % early, and the clock
    // truncates to whole milliseconds: 949 was seen.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    // A further 1.5 s with no second signal shows the first schedule was replaced rather than kept
    // alongside the new one.
    QVERIFY(!started.wait(1500));
    QCOMPARE(started.count(), 1);
}

void tst_Inspector::abortStopsScheduledShutdown()
{
    MqttClient client;
    Inspector inspector(client, c_base);
    QSignalSpy started(&inspector, &Inspector::systemShutdownStarted);

    // Aborting straight after scheduling must cancel it; 1.5 s of waiting covers the one-second
    // delay with room to spare.
    inspector.scheduleShutdown(1);
    inspector.abortShutdown();
    QVERIFY(!started.wait(1500));
    QCOMPARE(started.count(), 0);
}

void tst_Inspector::requestsThroughBroker()
{
    ServiceSide side;
    QVERIFY(side.start(c_base));
    // The inspector is built on the ServiceSide client before connect, so the requests it sends on
    // connection are heard by the peer.
    auto &[broker, peer, client] = side;
    Inspector inspector(client, c_base);
    client.connect();

    // Waiting for the cpu request, the last of the four, lets the comparison see all of them; the
    // list fixes their order as audio, memory, disk, cpu, each with an empty object as payload.
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/stats/cpu/get")));
    QCOMPARE(side.heard(),
             (QStringList {c_base + "/audio/get [{}]", c_base + "/stats/memory/get [{}]",
                           c_base + "/stats/disk/get [{}]", c_base + "/stats/cpu/get [{}]"}));

    QSignalSpy volume(&inspector, &Inspector::audioVolumeChanged);
    QVERIFY(peer.publish(c_base + QStringLiteral("/audio"), R"({"internal": {"volume": 40}})"));
    QVERIFY(volume.wait());
    QCOMPARE(inspector.audioVolume(), 40);

    peer.clear();
    // The set request carries the volume under internal.volume as indented JSON; audioPlay sends
    // the device internal and the given file path.
    inspector.setAudioVolume(80);
    inspector.audioPlay(QStringLiteral("/opt/vorn/tallyport/Valid.wav"));
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/audio/play")));
    QCOMPARE(inspector.audioVolume(), 40); // until the service reports the new volume
    QCOMPARE(peer.payloads(c_base + "/audio/set"),
             QList<QByteArray> {"{\n    \"internal\": {\n        \"volume\": 80\n    }\n}\n"});
    QCOMPARE(
        peer.payloads(c_base + "/audio/play"),
        QList<QByteArray> {
            "{\n    \"device\": \"internal\",\n    \"filepath\": \"/opt/vorn/tallyport/Valid.wav\"\n}\n"});

    // An announced reboot goes out two seconds later; aborting a scheduled
    // shutdown does not stop it.
    QSignalSpy rebootStarted(&inspector, &Inspector::systemRebootStarted);
    QElapsedTimer clock;
    clock.start();
    inspector.systemReboot();
    // systemRebootStarted fires within the call, while the request itself goes out later; the 1800
    // ms lower bound allows timer slack under the two seconds.
    QCOMPARE(rebootStarted.count(), 1);
    inspector.abortShutdown();
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/power/reboot/request/1"), 6000));
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(peer.payloads(c_base + "/power/reboot/request/1"), QList<QByteArray> {QByteArray()});

    QSignalSpy shutdownStarted(&inspector, &Inspector::systemShutdownStarted);
    // systemShutdown likewise signals within the call and publishes an empty payload to its
    // request topic.
    inspector.systemShutdown();
    QCOMPARE(shutdownStarted.count(), 1);
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/power/shutdown/request/1"), 6000));
    QCOMPARE(peer.payloads(c_base + "/power/shutdown/request/1"), QList<QByteArray> {QByteArray()});

    // Nothing it sent is kept by the broker for later subscribers.
    QCOMPARE(side.retained(c_base), QStringList());
}

QTEST_GUILESS_MAIN(tst_Inspector)
#include "tst_Inspector.moc"
