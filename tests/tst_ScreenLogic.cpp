/*
 * Drives a GUIManager through a ControllerHarness tied to one shared broker fixture and checks
 * which screen it picks, what it logs and what it publishes. Each test builds its own harness,
 * sometimes with config overrides or without a device id, and waits for the connection before it
 * sends status, result or board messages. The helpers in the anonymous namespace build the JSON
 * payloads and read the event log that QML sees. Tests clear the harness peer and log just before
 * the step they measure, so traffic caused by setup is not counted.
 */
#include "ControllerHarness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

namespace {
// Reader request topics; idleChoice keeps only these four from the peer's traffic to check which
// reader requests were made.
const QString c_rfidEnable = QStringLiteral("vorn/rfid/enable");
const QString c_rfidDisable = QStringLiteral("vorn/rfid/disable");
const QString c_barcodeEnable = QStringLiteral("vorn/barcode/enable");
const QString c_barcodeDisable = QStringLiteral("vorn/barcode/disable");
// Audio play request; every validation result is expected to cause exactly one, carrying the
// sound's filepath.
const QString c_audioPlay = QStringLiteral("vorn/inspector/audio/play");
// Display power request, sent with {"display": false} to switch off and {"display": true} to
// switch back on.
const QString c_powerSet = QStringLiteral("vorn/board/power/set");

QByteArray result(bool valid, int denyReason)
{
    const QJsonObject transaction {
        {QStringLiteral("result"), valid},
        {QStringLiteral("type"), 2},
        {QStringLiteral("fareProductName"), QStringLiteral("Single")},
        {QStringLiteral("denyReason"), QJsonObject {{QStringLiteral("id"), denyReason}}}};
    // The fare product name set here is what validationResults later reads back as "fareProduct"
    // from h.transaction().
    return QJsonDocument(QJsonObject {{QStringLiteral("transaction"), transaction}}).toJson();
}

// Builds the board's IgnitionChanged event; 0 is sent for ignition off and 1 for ignition on.
QByteArray ignitionEvent(int on)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("name"), QStringLiteral("IgnitionChanged")},
                                      {QStringLiteral("data"), on}})
        .toJson();
}

// Gets the "eventLogManager" context property from the manager's QML engine and collects the
// "name" of each object in its "data" list, in list order.
QStringList eventNames(GUIManager &manager)
{
    QObject *log = manager.engine()
                       .rootContext()
                       ->contextProperty(QStringLiteral("eventLogManager"))
                       .value<QObject *>();
    QStringList names;
    for (QObject *event : log->property("data").value<QList<QObject *>>())
        names << event->property("name").toString();
    return names;
}
} // namespace

class TestScreenLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test slot, so every harness finds the application name set and the
    // broker running.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
        qputenv("PATH", QByteArray(TALLYPORT_SOURCE_DIR "/tools/stand-ins/bin:") + qgetenv("PATH"));
        // Each harness shares this broker, so if it fails to start, every later test is
        // meaningless.
        QVERIFY(m_broker.start());
    }

    // Each row sets an earlier state ("before"), then a status with the readers' state, and
    // expects a screen, an optional message and the reader requests made after the change, in
    // order.
    void idleChoice_data()
    {
        QTest::addColumn<bool>("withDeviceId");
        QTest::addColumn<QString>("before"); // "", "Login", "ignitionOff", "session"
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("readersOn");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("published"); // reader requests expected, "" for none

        // Without a device id the manager stays on InitPage whatever the status and makes no
        // reader requests.
        QTest::newRow("no device id") << false << ""
                                      << "online" << false << "InitPage"
                                      << ""
                                      << "";
        // The init status shows Busy with "Please Wait" and leaves the readers alone.
        QTest::newRow("init") << true << ""
                              << "init" << true << "Busy"
                              << "Please Wait"
                              << "";
        QTest::newRow("online") << true << ""
                                << "online" << false << "ScanScreens"
                                << ""
                                << "vorn/rfid/enable vorn/barcode/enable";
        QTest::newRow("degraded") << true << ""
                                  << "degraded" << false << "ScanScreens"
                                  << ""
                                  << "vorn/rfid/enable vorn/barcode/enable";
        QTest::newRow("out-of-service") << true << ""
                                        << "out-of-service" << true << "OutOfService"
                                        << ""
                                        << "vorn/rfid/disable vorn/barcode/disable";
        // This row is driven by the BLM service reporting down, not by setValidator, and the
        // screen shows the code "#0002".
        QTest::newRow("offline") << true << ""
                                 << "offline" << true << "OutOfOrder"
                                 << "#0002"
                                 << "vorn/rfid/disable vorn/barcode/disable";
        // A session leaves the screen and the readers alone.
        QTest::newRow("session active") << true << "session"
                                        << "out-of-service" << true << "Settings"
                                        << ""
                                        << "";
        // Refused out-of-order requests still refuse cards and barcodes.
        QTest::newRow("refused: login shown") << true << "Login"
                                              << "offline" << true << "Login"
                                              << ""
                                              << "vorn/rfid/disable vorn/barcode/disable";
        // With ignition off the screen saver stays in front, yet the readers are still disabled as
        // for any out-of-order state.
        QTest::newRow("refused: ignition off") << true << "ignitionOff"
                                               << "offline" << true << "ScreenSaver"
                                               << ""
                                               << "vorn/rfid/disable vorn/barcode/disable";
    }

    void idleChoice()
    {
        QFETCH(bool, withDeviceId);
        QFETCH(QString, before);
        QFETCH(QString, status);
        QFETCH(bool, readersOn);
        QFETCH(QString, screen);
        QFETCH(QString, message);
        QFETCH(QString, published);

        ControllerHarness h(m_broker, {}, withDeviceId);
        QVERIFY(h.waitConnected());
        GUIManager &m = h.manager();
        // The readers' state comes with a status message that selects a screen
        // of its own; the situation under test is set up after it.
        if (status == QLatin1String("offline") || !before.isEmpty()) {
            h.setValidator(QStringLiteral("online"), readersOn);
            QCOMPARE(m.screen(), QStringLiteral("ScanScreens"));
        }
        if (before == QLatin1String("Login")) {
            // From the idle screen, with no session, this call opens Login.
            m.setMaintenanceScreen();
        } else if (before == QLatin1String("ignitionOff")) {
            h.send(QStringLiteral("vorn/board/event"), ignitionEvent(0));
        } else if (before == QLatin1String("session")) {
            // A login followed by the maintenance call opens Settings, which the "session active"
            // row expects to stay on screen.
            m.settingsLoginRequest(QStringLiteral("4826"));
            m.setMaintenanceScreen();
            // The visit turns the readers off; what follows is measured after that.
            QVERIFY(h.peer().waitFor(c_barcodeDisable, 5000));
        }
        // Everything published during setup is dropped here, so "published" only counts what
        // follows the status change.
        h.peer().clear();
        if (status == QLatin1String("offline"))
            h.send(QStringLiteral("vorn/blm/status"), QByteArray("{\"service\": false}"));
        else
            h.setValidator(status, readersOn);

        QCOMPARE(m.screen(), screen);
        if (!message.isEmpty())
            QCOMPARE(m.message(), message);
        // Only reader topics are kept, in arrival order, and joined with spaces; comparing to the
        // row's string checks order and absence together, with "" meaning none.
        const QStringList readerTopics {c_rfidEnable, c_rfidDisable, c_barcodeEnable, c_barcodeDisable};
        QStringList seen;
        for (const auto &msg : h.peer().messages()) {
            if (readerTopics.contains(msg.topic))
                seen << msg.topic;
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), published);
    }

    // Without a device id the serial number page must stay put even when the broker goes away.
    void serialNumberPageSurvivesBrokerLoss()
    {
        ControllerHarness h(m_broker, {}, false);
        QVERIFY(h.waitConnected());
        h.setValidator(QStringLiteral("online"));
        QCOMPARE(h.manager().screen(), QStringLiteral("InitPage"));

        // The test waits for the disconnect warning so the screen is checked after the loss has
        // really been handled.
        m_broker.stop();
        QTRY_VERIFY(h.log().contains(QStringLiteral("WARN: Disconnected from MQTT broker")));
        QCOMPARE(h.manager().screen(), QStringLiteral("InitPage"));
        // The shared broker is restarted and reconnection awaited so the tests that follow find it
        // running.
        QVERIFY(m_broker.start());
        QVERIFY(h.waitConnected());
    }

    void reasonTextOnOutOfOrder()
    {
        // With gui/showErrorDesc on, the message is the code, a newline and the reason text.
        ControllerHarness h(m_broker, {{QStringLiteral("gui/showErrorDesc"), true}});
        QVERIFY(h.waitConnected());
        h.send(QStringLiteral("vorn/blm/status"), QByteArray("{\"service\": false}"));
        QCOMPARE(h.manager().screen(), QStringLiteral("OutOfOrder"));
        QCOMPARE(h.manager().message(), QStringLiteral("#0002\nBLM service down"));
        // Changing the setting alone updates the shown message, with no new status message needed.
        h.config().set(QStringLiteral("gui/showErrorDesc"), false);
        QCOMPARE(h.manager().message(), QStringLiteral("#0002"));
    }

    // Setting the screen it already shows without a timeout emits nothing and logs nothing; with a
    // timeout it is set again. The first call logs the line with "(timeout=60000 msec)", which
    // also matches the shorter search at count 1, and the bare repeat adds no line, so line-ending
    // form is absent.
    void setScreenForms()
    {
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        QSignalSpy changed(&m, &GUIManager::screenChanged);
        m.setScreen(QStringLiteral("Valid"), 60000);
        m.setScreen(QStringLiteral("Valid"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!h.log().contains(QStringLiteral("Setting screen : Valid\n")));
        QCOMPARE(h.log().count(QStringLiteral("[GUIManager] Setting screen : Valid")), 1);
        m.setScreen(QStringLiteral("Valid"), 60000);
        QCOMPARE(changed.count(), 2);
        // Two matches: one from the first call and one from the third.
        QCOMPARE(h.log().count(QStringLiteral("[GUIManager] Setting screen : Valid (timeout=60000 msec)")),
                 2);
    }

    // From the idle screen, with no session, the maintenance call toggles: the first shows Login,
    // the second goes back to ScanScreens.
    void maintenanceButton()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.setValidator(QStringLiteral("online"));
        GUIManager &m = h.manager();
        m.setMaintenanceScreen();
        QCOMPARE(m.screen(), QStringLiteral("Login"));
        m.setMaintenanceScreen();
        QCOMPARE(m.screen(), QStringLiteral("ScanScreens"));
    }

    // Deny reasons 103 and 207 show AlreadyValid, 203 and any other reason show Invalid, and the
    // retry topic with an empty object plays the invalid sound and shows Retry.
    void validationResults_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("screen");

        const QString valid = QStringLiteral("/opt/vorn/tallyport/Valid.wav");
        const QString invalid = QStringLiteral("/opt/vorn/tallyport/Invalid.wav");
        const QString card = QStringLiteral("vorn/blm/rfid/scanned");
        QTest::newRow("valid") << card << result(true, 0) << valid << "Valid";
        QTest::newRow("103 ticket already validated")
            << QStringLiteral("vorn/blm/barcode/scanned") << result(false, 103) << invalid << "AlreadyValid";
        QTest::newRow("207 card already validated")
            << card << result(false, 207) << invalid << "AlreadyValid";
        QTest::newRow("203 reads alike but is invalid") << card << result(false, 203) << invalid << "Invalid";
        QTest::newRow("other reason") << card << result(false, 205) << invalid << "Invalid";
        QTest::newRow("retry") << QStringLiteral("vorn/blm/rfid/retry") << QByteArray("{}") << invalid
                               << "Retry";
    }

    void validationResults()
    {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(QString, sound);
        QFETCH(QString, screen);

        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.setValidator(QStringLiteral("online"));
        // Both are cleared after going online so the count and the order check below see only this
        // result's traffic.
        h.peer().clear();
        h.log().clear();

        h.send(topic, payload);
        QCOMPARE(h.manager().screen(), screen);
        QCOMPARE(h.peer().count(c_audioPlay), 1);
        const QJsonObject play = QJsonDocument::fromJson(h.peer().payloads(c_audioPlay).first()).object();
        QCOMPARE(play.value(QStringLiteral("filepath")).toString(), sound);
        // The sound is asked for before the screen changes.
        const int soundAt = h.log().indexOf(QStringLiteral("[Inspector] Playing audio file"));
        const int screenAt = h.log().indexOf(QStringLiteral("[GUIManager] Setting screen : ") + screen);
        QVERIFY(soundAt >= 0);
        QVERIFY(soundAt < screenAt);
        // Only scanned results carry a transaction; the retry payload is "{}", so its fare product
        // is not checked.
        if (topic.endsWith(QLatin1String("scanned")))
            QCOMPARE(h.transaction().value(QStringLiteral("fareProduct")).toString(),
                     QStringLiteral("Single"));
    }

    // A result that follows another restarts the three seconds and is shown
    // even under the same name; the idle screen comes back when they pass.
    void resultsInARowRestartThePeriod()
    {
        // The second result comes one second after the first, and the idle screen must come back
        // later than it would from the first result alone.
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.setValidator(QStringLiteral("online"));
        GUIManager &m = h.manager();
        QSignalSpy changed(&m, &GUIManager::screenChanged);
        QElapsedTimer clock;
        clock.start();
        qint64 validAt = -1;
        qint64 idleAt = -1;
        // Records the time of the latest change to Valid and to the idle screen; the lambda
        // captures locals by reference and only runs while this test's event loop runs.
        connect(&m, &GUIManager::screenChanged, this, [&]() {
            if (m.screen() == QLatin1String("Valid"))
                validAt = clock.elapsed();
            else if (m.screen() == QLatin1String("ScanScreens"))
                idleAt = clock.elapsed();
        });

        h.send(QStringLiteral("vorn/blm/rfid/scanned"), result(true, 0));
        const qint64 firstAt = validAt;
        QTest::qWait(1000);
        h.send(QStringLiteral("vorn/blm/rfid/scanned"), result(true, 0));
        // Two changes means the repeated result under the same name was shown again rather than
        // skipped.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m.screen(), QStringLiteral("Valid"));
        QVERIFY(validAt - firstAt >= 1000);

        // Allows up to ten seconds for the idle screen to return after the second result.
        QTRY_VERIFY_WITH_TIMEOUT(idleAt >= 0, 10000);
        // Three seconds from the first result would be two from the second.
        QVERIFY2(idleAt - validAt >= 2500, "the second result did not restart the period");
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Screen timeout : Valid")));
    }

    // "sounds" counts audio requests for the two results sent, a scan and a retry: 2 when no page
    // waits for a reader, 0 when one does.
    void resultDuringSession_data()
    {
        QTest::addColumn<QString>("asked"); // the reader a maintenance page asked for, "" for none
        QTest::addColumn<int>("sounds");
        QTest::newRow("no page waits: the passenger's feedback") << "" << 2;
        QTest::newRow("card test") << "card" << 0;
        QTest::newRow("barcode test") << "barcode" << 0;
    }

    // Readers are off in a visit; a result that comes anyway is a
    // passenger's, who hears and sees it, unless a page asked for the reader.
    void resultDuringSession()
    {
        QFETCH(QString, asked);
        QFETCH(int, sounds);

        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        // The readers start on, so the login below must cause disable requests.
        h.setValidator(QStringLiteral("online"), true);
        GUIManager &m = h.manager();
        h.peer().clear();
        m.settingsLoginRequest(QStringLiteral("4826"));
        m.setMaintenanceScreen();
        QCOMPARE(m.screen(), QStringLiteral("Settings"));
        QVERIFY(h.peer().waitFor(c_rfidDisable, 5000));
        QVERIFY(h.peer().waitFor(c_barcodeDisable, 5000));
        // The service reports what it was asked.
        h.setValidator(QStringLiteral("online"), false);
        if (asked == QLatin1String("card"))
            m.cardReaderRequest(true);
        else if (asked == QLatin1String("barcode"))
            m.barcodeReaderRequest(true);
        h.peer().clear();

        // The transaction is recorded as valid even when a maintenance page keeps the screen on
        // Settings.
        h.send(QStringLiteral("vorn/blm/rfid/scanned"), result(true, 0));
        QCOMPARE(h.transaction().value(QStringLiteral("valid")).toBool(), true);
        QCOMPARE(m.screen(), sounds ? QStringLiteral("Valid") : QStringLiteral("Settings"));
        h.send(QStringLiteral("vorn/blm/rfid/retry"), QByteArray("{}"));
        QCOMPARE(m.screen(), sounds ? QStringLiteral("Retry") : QStringLiteral("Settings"));
        h.sync();
        // The count is taken only after h.sync(), so it reflects every audio request caused by
        // both results.
        QCOMPARE(h.peer().count(c_audioPlay), sounds);
        // The result's time over, the technician's pages come back.
        QTRY_COMPARE_WITH_TIMEOUT(m.screen(), QStringLiteral("Settings"), 6000);
        // Result screens shown during a visit do not end the session.
        QVERIFY(m.session().sessionActive());

        // The end of the visit gives the passengers their readers back.
        h.peer().clear();
        // Logout returns to the idle screen and asks for both readers to be enabled again.
        m.settingsLogoutRequest();
        QCOMPARE(m.screen(), QStringLiteral("ScanScreens"));
        QVERIFY(h.peer().waitFor(c_rfidEnable, 5000));
        QVERIFY(h.peer().waitFor(c_barcodeEnable, 5000));
    }

    void displayOff_data()
    {
        // 0 turns the display-off timer off; 1 is one unit of it.
        QTest::addColumn<int>("minutes");
        QTest::newRow("disabled") << 0;
        QTest::newRow("one unit") << 1;
    }

    void displayOff()
    {
        QFETCH(int, minutes);
        // The display is reported on first so that there is a display for the timer to switch off.
        ControllerHarness h(m_broker, {{QStringLiteral("gui/displayOffMin"), minutes}});
        QVERIFY(h.waitConnected());
        h.send(QStringLiteral("vorn/board/power"), QByteArray("{\"display\": true}"));
        h.setValidator(QStringLiteral("out-of-service"));
        QCOMPARE(h.manager().screen(), QStringLiteral("OutOfService"));

        // With the timer off, neither the out-of-service screen nor leaving it makes a power
        // request, even with the display reported off.
        if (minutes == 0) {
            // Long past the shortened unit: nothing switched off or on.
            QTest::qWait(600);
            h.send(QStringLiteral("vorn/board/power"), QByteArray("{\"display\": false}"));
            h.setValidator(QStringLiteral("online"));
            QCOMPARE(h.manager().screen(), QStringLiteral("ScanScreens"));
            QCOMPARE(h.peer().count(c_powerSet), 0);
            QVERIFY(!h.log().contains(QStringLiteral("Display OFF timer")));
            return;
        }

        // The expected log text must match the manager's output exactly, character for character.
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Staring Display OFF timer : 1 min(s)")));
        QVERIFY(h.peer().waitFor(c_powerSet, 5000));
        QCOMPARE(QJsonDocument::fromJson(h.peer().payloads(c_powerSet).first()).object(),
                 QJsonObject({{QStringLiteral("display"), false}}));
        QVERIFY(
            h.log().contains(QStringLiteral("[GUIManager] WARN: Turning off Display due to inactivity.")));

        // The service confirms; leaving the screen powers the display again.
        h.send(QStringLiteral("vorn/board/power"), QByteArray("{\"display\": false}"));
        h.peer().clear();
        // Leaving OutOfService, with the display confirmed off, must ask for it to be switched on
        // again.
        h.setValidator(QStringLiteral("online"));
        QVERIFY(h.peer().waitFor(c_powerSet, 5000));
        QCOMPARE(QJsonDocument::fromJson(h.peer().payloads(c_powerSet).first()).object(),
                 QJsonObject({{QStringLiteral("display"), true}}));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Turning on Display.")));
    }

    // The display-off timer, started when OutOfOrder shows, must stop when that screen is left, so
    // no power request follows later.
    void leavingOutOfOrderStopsTheTimer()
    {
        ControllerHarness h(m_broker, {{QStringLiteral("gui/displayOffMin"), 3}});
        QVERIFY(h.waitConnected());
        h.send(QStringLiteral("vorn/board/power"), QByteArray("{\"display\": true}"));
        h.send(QStringLiteral("vorn/blm/status"), QByteArray("{\"service\": false}"));
        QCOMPARE(h.manager().screen(), QStringLiteral("OutOfOrder"));
        h.setValidator(QStringLiteral("online"));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Stopping Display OFF timer.")));
        QTest::qWait(800); // past the shortened three minutes
        // h.sync() before counting makes the check see whatever power request the expired timer
        // could have sent.
        h.sync();
        QCOMPARE(h.peer().count(c_powerSet), 0);
    }

    void ignitionOffAndOn()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.setValidator(QStringLiteral("online"));
        GUIManager &m = h.manager();
        // A session is opened first so ignition off must also end it, which the event log and the
        // published status show.
        m.settingsLoginRequest(QStringLiteral("4826"));
        m.setMaintenanceScreen();

        h.send(QStringLiteral("vorn/board/event"), ignitionEvent(0));
        QCOMPARE(m.screen(), QStringLiteral("ScreenSaver"));
        // The default delay before shutdown, as logged here, is 60 seconds.
        QVERIFY(h.log().contains(QStringLiteral("[Inspector] Scheduling System shutdown in : 60 sec(s)")));
        QStringList names = eventNames(m);
        QVERIFY(names.contains(QStringLiteral("Ignition off")));
        QVERIFY(names.contains(QStringLiteral("Maintenance logout")));
        // The session ends as a plain logout, not as an expired one.
        QVERIFY(!names.contains(QStringLiteral("Maintenance logout (session expired)")));
        // The end of the session is published.
        const QJsonObject status
            = QJsonDocument::fromJson(h.peer().payloads(QStringLiteral("vorn/ui/status")).last()).object();
        QCOMPARE(status.value(QStringLiteral("technician")).toBool(), false);

        // Ignition on cancels the scheduled shutdown and brings back the idle screen.
        h.send(QStringLiteral("vorn/board/event"), ignitionEvent(1));
        QCOMPARE(m.screen(), QStringLiteral("ScanScreens"));
        QVERIFY(h.log().contains(QStringLiteral("[Inspector] Aborting System shutdown")));
        QVERIFY(eventNames(m).contains(QStringLiteral("Ignition on")));
    }

    void ignitionOffShutsDownAfterTheDelay()
    {
        // With a delay of 0 the shutdown request goes out without waiting.
        ControllerHarness h(m_broker, {{QStringLiteral("gui/shutdownDelaySec"), 0}});
        QVERIFY(h.waitConnected());
        h.send(QStringLiteral("vorn/board/event"), ignitionEvent(0));
        QVERIFY(h.peer().waitFor(QStringLiteral("vorn/inspector/power/shutdown/request/1"), 5000));
        QCOMPARE(h.manager().screen(), QStringLiteral("Busy"));
        QCOMPARE(h.manager().message(), QStringLiteral("Shutting down"));
    }

    // The manager compares the board's reported shutdown delay with its own target and asks the
    // board to change it only when they differ. Here the target is 120 with default settings: a
    // report of 120 sends nothing, and a report of 60 sends a request for 120.
    void boardShutdownDelay()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        const QString request = QStringLiteral("vorn/board/config/set");
        h.send(QStringLiteral("vorn/board/config"), QByteArray("{\"device\": {\"delayShutdownFor\": 120}}"));
        QCOMPARE(h.peer().count(request), 0);

        h.send(QStringLiteral("vorn/board/config"), QByteArray("{\"device\": {\"delayShutdownFor\": 60}}"));
        QVERIFY(h.peer().waitFor(request));
        QCOMPARE(QJsonDocument::fromJson(h.peer().payloads(request).first()).object(),
                 QJsonObject(
                     {{QStringLiteral("device"), QJsonObject {{QStringLiteral("delayShutdownFor"), 120}}}}));
        QVERIFY(h.log().contains(
            QStringLiteral("[GUIManager] WARN: Updating board shutdown delay to : 120 sec(s) (prev=60)")));

        // A new delay setting follows at once.
        QSignalSpy notified(&h.manager(), &GUIManager::shutdownDelaySecChanged);
        h.peer().clear();
        h.manager().setShutdownDelaySec(30);
        QCOMPARE(notified.count(), 1);
        QVERIFY(h.peer().waitFor(request));
        QCOMPARE(QJsonDocument::fromJson(h.peer().payloads(request).first()).object(),
                 QJsonObject(
                     {{QStringLiteral("device"), QJsonObject {{QStringLiteral("delayShutdownFor"), 90}}}}));
    }

    void powerActions()
    {
        // A reboot request shows Busy with "Rebooting" and publishes the reboot request.
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        GUIManager &m = h.manager();
        m.rebootRequest();
        QCOMPARE(m.screen(), QStringLiteral("Busy"));
        QCOMPARE(m.message(), QStringLiteral("Rebooting"));
        QVERIFY(h.peer().waitFor(QStringLiteral("vorn/inspector/power/reboot/request/1"), 5000));
    }

    // Runs last: leaving the loop this way marks the thread's loops to quit.
    void exitRequestLeavesTheLoop()
    {
        // The guard timer exits the loop with 1 after ten seconds, so a missing exit fails the
        // test instead of hanging it.
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&loop]() { loop.exit(1); });
        guard.start(10000);
        // The request is made before the loop runs; the loop returning 0 shows the exit came later
        // from the manager, not from the guard.
        m.exitRequest();
        QCOMPARE(m.screen(), QStringLiteral("Busy"));
        QCOMPARE(m.message(), QStringLiteral("Exiting"));
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(loop.exec(), 0);
        QVERIFY(elapsed.elapsed() >= 1500); // two seconds, give or take the coarse timer
    }

private:
    // One broker fixture for the whole run; initTestCase starts it, and each harness uses it by
    // reference.
    BrokerFixture m_broker;
};

// QTest runs the private slots in the order they are declared, which keeps
// exitRequestLeavesTheLoop last.
QTEST_MAIN(TestScreenLogic)
#include "tst_ScreenLogic.moc"
