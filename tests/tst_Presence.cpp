#include "ControllerHarness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString c_info = QStringLiteral("vorn/ui/info");
const QString c_status = QStringLiteral("vorn/ui/status");
const QString c_config = QStringLiteral("vorn/ui/config");

QList<QByteArray> live(const TestPeer &peer, const QString &topic)
{
    QList<QByteArray> result;
    for (const auto &message : peer.messages(topic)) {
        if (!message.retain)
            result << message.payload;
    }
    return result;
}

QJsonObject object(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}
} // namespace

class TestPresence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
        qputenv("PATH", QByteArray(TALLYPORT_SOURCE_DIR "/tools/stand-ins/bin:") + qgetenv("PATH"));
        QVERIFY(m_broker.start());
    }

    void publishesOnConnectionAndLeavesAWill()
    {
        auto h = std::make_unique<ControllerHarness>(m_broker);
        QVERIFY(h->waitConnected());
        TestPeer &peer = h->peer();

        QStringList order;
        for (const auto &message : peer.messages()) {
            if (message.topic.startsWith(QLatin1String("vorn/ui/")) && !message.retain)
                order << message.topic;
        }
        QCOMPARE(order, QStringList({c_info, c_status, c_config}));
        const QByteArray info = live(peer, c_info).first();
        QCOMPARE(info, QByteArray("{\n    \"version\": \"1.0.21-1-g4a2310e\"\n}\n"));
        QCOMPARE(object(live(peer, c_status).first()),
                 QJsonObject({{QStringLiteral("technician"), false}, {QStringLiteral("service"), true}}));
        QCOMPARE(object(live(peer, c_config).first()), h->config().toMaskedJson());
        QVERIFY(h->log().contains(QStringLiteral("[GUIManager] Connected to MQTT broker")));
        QCOMPARE(h->manager().message(), QStringLiteral("Connected"));

        // The process vanishing without a goodbye leaves the retained will.
        TestPeer observer;
        QVERIFY(observer.connectTo(m_broker.port()));
        QVERIFY(observer.subscribe(c_status));
        h.reset();
        QVERIFY(observer.waitFor(c_status, 10000));
        const auto will = observer.messages(c_status).last();
        QCOMPARE(will.payload, QByteArray("{\"service\": false}"));
        QVERIFY(observer.publish(c_status, QByteArray(), true)); // no stale will for later tests
    }

    void requestsAnswered()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.manager().settingsLoginRequest(QStringLiteral("4826"));
        h.sync();
        h.peer().clear();

        h.send(QStringLiteral("vorn/ui/status/get"), QByteArray("not json"));
        QCOMPARE(live(h.peer(), c_status).size(), 1);
        QCOMPARE(object(live(h.peer(), c_status).first()),
                 QJsonObject({{QStringLiteral("technician"), true}, {QStringLiteral("service"), true}}));
        h.send(QStringLiteral("vorn/ui/config/get"), QByteArray());
        QCOMPARE(live(h.peer(), c_config).size(), 1);
        QCOMPARE(object(live(h.peer(), c_config).first()), h.config().toMaskedJson());
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Message received : vorn/ui/config/get")));
    }

    // Whatever a set did (nothing, refused, not even JSON), the sender hears
    // what holds now; a set that changes keys is answered once, by the
    // publication that ends the change.
    void everyConfigSetIsAnswered()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        // A file the service could write, beside leftovers a start-up cleanup
        // would remove if the device id pointed there.
        QVERIFY(QDir().mkpath(h.path(QStringLiteral("other"))));
        const QString target = h.path(QStringLiteral("other/data.txt"));
        for (const QString &name : {target + QStringLiteral(".backup"), target + QStringLiteral(".131226")}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString deviceIdFile = h.config().get(QStringLiteral("gui/deviceId")).toString();

        const QList<QByteArray> sets {
            "{\"gui\": {\"displayOffMin\": 3, \"noSuchKey\": 1}}",
            "[1, 2]",
            "garbage",
            // Refused values are no change either: never answered as if applied.
            QByteArray("{\"gui\": {\"shutdownDelaySec\": -60, \"screenSaverBg\": \"")
                + QByteArray(1 << 20, 'b') + "\"}, \"mqtt\": {\"port\": 0}}",
            "{\"gui\": {\"deviceId\": \"" + target.toUtf8() + "\"}}",
            "{\"gui\": {\"settingsPin\": \"****\", \"displayOffMin\": 5}}",
        };
        // What each answer says was refused, beside the configuration that holds.
        const QList<QStringList> refusals {
            {}, {}, {}, {"gui/screenSaverBg", "gui/shutdownDelaySec", "mqtt/port"}, {"gui/deviceId"}, {}};
        for (int i = 0; i < sets.size(); ++i) {
            h.peer().clear();
            h.send(QStringLiteral("vorn/ui/config/set"), sets.at(i));
            QTRY_COMPARE(live(h.peer(), c_config).size(), 1);
            QJsonObject answer = object(live(h.peer(), c_config).first());
            QCOMPARE(answer.value(QStringLiteral("refused")).toObject().keys(), refusals.at(i));
            answer.remove(QStringLiteral("refused"));
            QCOMPARE(answer, h.config().toMaskedJson());
        }
        QCOMPARE(h.manager().shutdownDelaySec(), 60);
        QCOMPARE(h.manager().displayOffMin(), 5);
        QCOMPARE(h.config().get(QStringLiteral("gui/settingsPin")).toString(), QStringLiteral("4826"));
        QCOMPARE(h.log().count(QStringLiteral("[Config] WARN: Refusing ")), 4);
        QVERIFY(h.log().contains(QStringLiteral("[Config] WARN: Refusing gui/deviceId over the broker : ")));
        QVERIFY(QFileInfo(QStringLiteral("gui.conf")).size() < 4096);

        // Nothing was written where the set pointed, nothing beside it removed,
        // and the next start still uses the device's own file.
        QCOMPARE(h.config().get(QStringLiteral("gui/deviceId")).toString(), deviceIdFile);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".backup")));
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".131226")));
        h.manager().waitForFiles();
        Config reread(QStringLiteral("gui.conf"), tallyport::defaultSettings());
        QCOMPARE(reread.get(QStringLiteral("gui/deviceId")).toString(), deviceIdFile);
    }

    // At debug level every payload is dumped, and every client of the broker
    // reads what the program publishes: no secret may be among either, however
    // it is spelled (blanks, quotes and backslashes end no mask early).
    void noSecretAtDebugLevel()
    {
        const QString mqttPassword = QStringLiteral("Mq 7\"S3\\cret");
        const QString pin = QStringLiteral("739164");
        const QString newPin = QStringLiteral("582046");
        const QString obuPassword = QStringLiteral("0bu \"S3\\cret");
        const QString obcPassword = QStringLiteral("Obc PwFFF666");
        const auto json = [](const QString &text) {
            const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
            return array.mid(1, array.size() - 2);
        };
        ControllerHarness h(m_broker,
                            {{QStringLiteral("mqtt/username"), QStringLiteral("ui")},
                             {QStringLiteral("mqtt/password"), mqttPassword},
                             {QStringLiteral("gui/settingsPin"), pin},
                             {QStringLiteral("log/level"), 4}});
        QVERIFY(h.waitConnected());
        h.send(QStringLiteral("vorn/ui/config/get"), QByteArray());
        h.send(QStringLiteral("vorn/ui/config/set"),
               "{\"gui\": {\"settingsPin\": \"" + newPin.toUtf8() + "\", \"screenSaverBg\": \"navy\"}}");
        // Refused, and answered all the same.
        h.send(QStringLiteral("vorn/ui/config/set"), "{\"gui\": {\"displayOffMin\": -1}}");
        h.send(QStringLiteral("vorn/blm/config"),
               "{\"blm\": {\"obu_host\": \"10.0.0.5\", \"obu_port\": \"1883\", \"obu_username\": "
               "\"obu\", \"obu_password\": "
                   + json(obuPassword) + "}, \"validator\": {\"passbackTime\": \"30\"}}");
        QObject *validator = h.manager()
                                 .engine()
                                 .rootContext()
                                 ->contextProperty(QStringLiteral("validatorManager"))
                                 .value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(validator, "saveConfig"));
        QVERIFY(h.peer().waitFor(QStringLiteral("vorn/blm/config/set")));
        h.manager().settingsLoginRequest(newPin);
        for (const QString &url :
             {QStringLiteral("mqtt://obu:%1@10.0.0.6:1883"), QStringLiteral("mqtt://obu:%1@[broken")}) {
            h.send(QStringLiteral("vorn/blm/barcode/maintenance/scanned"),
                   "{\"validator\": {\"obc\": " + json(url.arg(obcPassword)) + "}}");
        }
        h.sync();

        // The secrets did go over the wire, and the dumps were written.
        QCOMPARE(h.config().get(QStringLiteral("gui/settingsPin")).toString(), newPin);
        QVERIFY(h.log().contains(QStringLiteral("[MqttClient] Publishing to topic 'vorn/ui/config'")));
        QVERIFY(h.log().contains(QStringLiteral("[MqttClient] Received on topic: vorn/ui/config/set")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Config changed : ")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Data : ")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Applying Validator configuration")));
        QVERIFY(h.log().contains(
            QStringLiteral("[GUIManager] WARN: OBC URL is not valid : mqtt://****@[broken")));
        QStringList secrets {mqttPassword, pin, newPin, obuPassword, obcPassword};
        for (const QString &secret : QStringList(secrets)) {
            // Any piece long enough to tell, as written or as JSON escapes it.
            secrets << secret.left(5) << secret.right(5) << QString::fromUtf8(json(secret));
        }
        for (const QString &line : h.log().lines()) {
            for (const QString &secret : qAsConst(secrets))
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        int published = 0;
        for (const auto &message : h.peer().messages()) {
            // What the program publishes, not the requests it was sent.
            if (!message.topic.startsWith(QLatin1String("vorn/ui/"))
                || message.topic.endsWith(QLatin1String("/get"))
                || message.topic.endsWith(QLatin1String("/set")))
                continue;
            ++published;
            for (const QString &secret : qAsConst(secrets))
                QVERIFY2(!QString::fromUtf8(message.payload).contains(secret), message.payload.constData());
        }
        QVERIFY(published > 0);
    }

    // The request topics are subscribed before the presence goes out, so a
    // peer that answers the presence at once with a request is heard.
    void requestTopicsSubscribedBeforePresence()
    {
        BrokerFixture broker(QStringLiteral("log_type all"));
        QVERIFY(broker.start());
        ControllerHarness h(broker);
        QVERIFY(h.waitConnected());
        const QString id = QCoreApplication::applicationName() + QLatin1Char('_')
            + QString::number(QCoreApplication::applicationPid());
        QTRY_VERIFY(broker.log().contains(QStringLiteral("Received PUBLISH from ") + id));
        const QString wire = broker.log();
        const int firstPublish = wire.indexOf(QStringLiteral("Received PUBLISH from ") + id);
        for (const char *suffix : {"/info/get", "/status/get", "/config/get", "/config/set"}) {
            const int subscribed = wire.indexOf(id + QStringLiteral(" 0 vorn/ui") + QLatin1String(suffix));
            QVERIFY2(subscribed >= 0 && subscribed < firstPublish, suffix);
        }
    }

    // One set that changes several keys applies every one of them, then
    // publishes the configuration once.
    void configSetChangingSeveralKeys()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        GUIManager &m = h.manager();
        QSignalSpy cursor(&m, &GUIManager::showCursorChanged);
        QSignalSpy displayOff(&m, &GUIManager::displayOffMinChanged);
        QSignalSpy image(&m, &GUIManager::screenSaverImgChanged);
        h.peer().clear();

        h.send(
            QStringLiteral("vorn/ui/config/set"),
            QByteArray(
                "{\"gui\": {\"showCursor\": false, \"displayOffMin\": 5, \"screenSaverImg\": \"qrc:/x.png\"},"
                " \"log\": {\"color\": true}}"));
        QCOMPARE(cursor.count(), 1);
        QCOMPARE(displayOff.count(), 1);
        QCOMPARE(image.count(), 1);
        QCOMPARE(m.showCursor(), false);
        QCOMPARE(m.displayOffMin(), 5);
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Cursor changed : hidden")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Display OFF interval changed : 5 min(s)")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Screen-saver image changed : qrc:/x.png")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Log configuration changed. Applying.")));
        // The table's order.
        QVERIFY(h.log().indexOf(QStringLiteral("Cursor changed"))
                < h.log().indexOf(QStringLiteral("Display OFF")));

        // The answer leaves once the file holds the change, so it may come a
        // little after the change is shown.
        QTRY_COMPARE(live(h.peer(), c_config).size(), 1);
        const QJsonObject published = object(live(h.peer(), c_config).first());
        QCOMPARE(
            published.value(QStringLiteral("gui")).toObject().value(QStringLiteral("displayOffMin")).toInt(),
            5);
        QCOMPARE(published.value(QStringLiteral("log")).toObject().value(QStringLiteral("color")).toBool(),
                 true);

        // Saved for the next start, before anyone heard of it.
        Config reread(QStringLiteral("gui.conf"), tallyport::defaultSettings());
        QCOMPARE(reread.get(QStringLiteral("gui/displayOffMin")).toInt(), 5);
    }

    void fileEditIsReportedAndApplied()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        QSignalSpy cursor(&h.manager(), &GUIManager::showCursorChanged);
        QSignalSpy animation(&h.manager(), &GUIManager::animSwitchSecChanged);
        h.peer().clear();
        {
            QSettings file(QStringLiteral("gui.conf"), QSettings::IniFormat);
            file.setValue(QStringLiteral("gui/showCursor"), false);
            file.setValue(QStringLiteral("gui/animSwitchSec"), 1500);
        }
        QTRY_COMPARE_WITH_TIMEOUT(cursor.count(), 1, 10000);
        QCOMPARE(animation.count(), 1);
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] WARN: Configuration file changed!")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] GIFs animation changed : 1500 msec(s)")));
        QVERIFY(h.peer().waitFor(c_config));
    }

    // However often the connection comes back, each request topic is asked for
    // once per connection.
    void reconnectionsDoNotPileUpSubscriptions()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        const QString subscribeLine = QStringLiteral("Subscribing to 'vorn/ui/info/get'");
        QTRY_COMPARE_WITH_TIMEOUT(h.log().count(subscribeLine), 1, 5000);
        h.setValidator(QStringLiteral("online"));
        QCOMPARE(h.manager().screen(), QStringLiteral("ScanScreens"));

        for (int round = 1; round <= 2; ++round) {
            h.log().clear();
            m_broker.stop();
            QTRY_VERIFY_WITH_TIMEOUT(
                h.log().contains(QStringLiteral("[GUIManager] WARN: Disconnected from MQTT broker")), 10000);
            QCOMPARE(h.manager().screen(), QStringLiteral("OutOfOrder"));
            QVERIFY(m_broker.start());
            QTRY_VERIFY_WITH_TIMEOUT(
                h.log().contains(QStringLiteral("[GUIManager] Connected to MQTT broker")), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(h.log().count(subscribeLine), 1, 5000);
        }
        // The answer to a request made after the connection is the barrier:
        // a second subscription would have been logged before it.
        TestPeer peer;
        QVERIFY(peer.connectTo(m_broker.port()));
        QVERIFY(peer.subscribe(c_info));
        QVERIFY(peer.publish(QStringLiteral("vorn/ui/info/get"), QByteArray()));
        QVERIFY(peer.waitFor(c_info));
        QCOMPARE(h.log().count(subscribeLine), 1);
    }

    void disconnectionDuringSessionKeepsTheScreen()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        h.manager().settingsLoginRequest(QStringLiteral("4826"));
        h.manager().setMaintenanceScreen();
        m_broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(
            h.log().contains(QStringLiteral("[GUIManager] WARN: Disconnected from MQTT broker")), 10000);
        QCOMPARE(h.manager().screen(), QStringLiteral("Settings"));
        QVERIFY(m_broker.start());
    }

    void hostChangeReconnectsOnce()
    {
        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        const QString subscribeLine = QStringLiteral("Subscribing to 'vorn/ui/info/get'");
        h.log().clear();
        h.peer().clear();

        // Another spelling of the same loopback address.
        h.config().set(QStringLiteral("mqtt/host"), QStringLiteral("127.1"));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] MQTT configuration changed. Applying.")));
        QTRY_VERIFY_WITH_TIMEOUT(h.log().contains(QStringLiteral("Connected to broker 127.1")), 15000);
        QVERIFY(h.peer().waitFor(c_info, 5000));
        QTest::qWait(300);
        h.sync();
        // One answer to the sync request, one publication from the connection.
        QCOMPARE(live(h.peer(), c_info).size(), 2);
        QCOMPARE(live(h.peer(), c_status).size(), 1);
        QCOMPARE(h.log().count(subscribeLine), 1);
        QCOMPARE(h.log().count(QStringLiteral("[GUIManager] Connected to MQTT broker")), 1);
    }

    void maintenanceBarcode_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QByteArray>("barcode");
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QByteArray>("ethernetRequest"); // compact JSON, empty for none
        QTest::addColumn<bool>("validatorRequest");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("sound"); // empty for none

        const QString valid = QStringLiteral("/opt/vorn/tallyport/Valid.wav");
        const QString invalid = QStringLiteral("/opt/vorn/tallyport/Invalid.wav");
        const QByteArray both
            = "{\"validator\": {\"obc\": \"mqtt://obu:secret@10.0.0.5:1883\"}, \"network\": {\"eth0\": "
              "{\"method\": \"manual\", \"address\": \"10.0.0.9\", \"netmask\": \"255.255.255.0\", "
              "\"gateway\": \"10.0.0.1\", \"dns0\": \"1.1.1.1\", \"dns1\": \"\"}}}";
        QTest::newRow("outside a session")
            << false << "eth0" << both << QStringList() << QStringList() << QByteArray() << false
            << "WARN: Maintenance session is not active. Ignoring."
            << "";
        QTest::newRow("both parts")
            << true << "eth0" << both
            << QStringList {"OBC : mqtt://obu@10.0.0.5:1883",
                            "Method : manual",
                            "Address : 10.0.0.9",
                            "Netmask : 255.255.255.0",
                            "Gateway : 10.0.0.1",
                            "DNS #0 : 1.1.1.1",
                            "DNS #1 : "}
            << QStringList()
            << QByteArray(
                   "{\"address\":\"10.0.0.9\",\"dns0\":\"1.1.1.1\",\"dns1\":\"\",\"gateway\":\"10.0.0.1\","
                   "\"interface\":\"eth0\",\"method\":\"manual\",\"netmask\":\"255.255.255.0\"}")
            << true << "" << valid;
        QTest::newRow("invalid URL, valid eth0")
            << true << "eth0"
            << QByteArray("{\"validator\": {\"obc\": \"mqtt://[broken\"}, \"network\": {\"eth0\": "
                          "{\"method\": \"dhcp\", \"address\": \"10.0.0.9\"}}}")
            << QStringList {"Method : dhcp", "Address : 10.0.0.9", "Netmask : ",
                            "Gateway : ",    "DNS #0 : ",          "DNS #1 : "}
            << QStringList {"OBC : not a valid URL"}
            << QByteArray("{\"address\":\"\",\"dns0\":\"\",\"dns1\":\"\",\"gateway\":\"\",\"interface\":"
                          "\"eth0\",\"method\":\"auto\","
                          "\"netmask\":\"\"}")
            << false << "WARN: OBC URL is not valid : mqtt://[broken" << invalid;
        QTest::newRow("interface not eth0")
            << true << "enp1s0"
            << QByteArray("{\"network\": {\"eth0\": {\"method\": \"manual\", \"address\": \"10.0.0.9\", "
                          "\"netmask\": \"255.255.255.0\"}}}")
            << QStringList() << QStringList {"Ethernet : the active interface is not 'eth0' (enp1s0)"}
            << QByteArray() << false << "WARN: Active ethernet interface is not 'eth0' : enp1s0" << invalid;
        QTest::newRow("neither member") << true << "eth0" << QByteArray("{\"other\": {}}") << QStringList()
                                        << QStringList() << QByteArray() << false << ""
                                        << "";

        // A refused setting is a failed scan, with the invalid sound; what else the
        // barcode carried is applied (tst_MaintenanceBarcode holds every refusal).
        const QString refused = QStringLiteral("WARN: Ethernet configuration refused : ");
        QTest::newRow("valid URL, netmask with a hole")
            << true << "eth0"
            << QByteArray("{\"validator\": {\"obc\": \"mqtt://obu:secret@10.0.0.5:1883\"}, \"network\": "
                          "{\"eth0\": {\"method\": \"manual\", \"address\": \"10.0.0.9\", "
                          "\"netmask\": \"255.0.255.0\"}}}")
            << QStringList {"OBC : mqtt://obu@10.0.0.5:1883"}
            << QStringList {"Ethernet : IPv4 netmask is not a valid network mask"} << QByteArray() << true
            << refused + "IPv4 netmask is not a valid network mask" << invalid;
        // A barcode that carried only a refused setting is a failed scan, not silence.
        QTest::newRow("only a refused OBC URL")
            << true << "eth0" << QByteArray("{\"validator\": {\"obc\": \"hello\"}}") << QStringList()
            << QStringList {"OBC : not a valid URL"} << QByteArray() << false
            << "WARN: OBC URL is not valid : hello" << invalid;
    }

    void maintenanceBarcode()
    {
        QFETCH(bool, session);
        QFETCH(QString, interface);
        QFETCH(QByteArray, barcode);
        QFETCH(QStringList, applied);
        QFETCH(QStringList, refused);
        QFETCH(QByteArray, ethernetRequest);
        QFETCH(bool, validatorRequest);
        QFETCH(QString, warning);
        QFETCH(QString, sound);

        ControllerHarness h(m_broker);
        QVERIFY(h.waitConnected());
        GUIManager &m = h.manager();
        h.send(QStringLiteral("vorn/network/ethernet/state"),
               QJsonDocument(QJsonObject {{QStringLiteral("interface"), interface}}).toJson());
        if (session)
            m.settingsLoginRequest(QStringLiteral("4826"));
        QSignalSpy appliedSpy(&m, &GUIManager::barcodeConfigurationApplied);
        QSignalSpy refusedSpy(&m, &GUIManager::barcodeConfigurationRefused);
        h.peer().clear();

        h.send(QStringLiteral("vorn/blm/barcode/maintenance/scanned"), barcode);
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Maintenance Barcode scanned")));
        if (!warning.isEmpty())
            QVERIFY(h.log().contains(QStringLiteral("[GUIManager] ") + warning));

        const QString ethernetTopic = QStringLiteral("vorn/network/ethernet/config/set");
        const QString ledTopic = QStringLiteral("vorn/board/led/play/request/1");
        const QString soundTopic = QStringLiteral("vorn/inspector/audio/play");
        QCOMPARE(h.peer().count(QStringLiteral("vorn/blm/config/set")), validatorRequest ? 1 : 0);
        if (ethernetRequest.isEmpty()) {
            QCOMPARE(h.peer().count(ethernetTopic), 0);
        } else {
            QCOMPARE(h.peer().count(ethernetTopic), 1);
            QCOMPARE(QJsonDocument::fromJson(h.peer().payloads(ethernetTopic).first())
                         .toJson(QJsonDocument::Compact),
                     ethernetRequest);
        }
        if (validatorRequest) {
            const QJsonObject blm = object(h.peer().payloads(QStringLiteral("vorn/blm/config/set")).first())
                                        .value(QStringLiteral("blm"))
                                        .toObject();
            QCOMPARE(blm.value(QStringLiteral("obu_host")).toString(), QStringLiteral("10.0.0.5"));
            // Only the screen loses the password, not the validator.
            QCOMPARE(blm.value(QStringLiteral("obu_username")).toString(), QStringLiteral("obu"));
            QCOMPARE(blm.value(QStringLiteral("obu_password")).toString(), QStringLiteral("secret"));
        }

        // "Applied" only when everything carried was; otherwise one report of both lists.
        if (refused.isEmpty()) {
            QCOMPARE(refusedSpy.count(), 0);
            QCOMPARE(appliedSpy.count(), applied.isEmpty() ? 0 : 1);
            if (!applied.isEmpty())
                QCOMPARE(appliedSpy.first().first().toStringList(), applied);
        } else {
            QCOMPARE(appliedSpy.count(), 0);
            QCOMPARE(refusedSpy.count(), 1);
            QCOMPARE(refusedSpy.first().at(0).toStringList(), applied);
            QCOMPARE(refusedSpy.first().at(1).toStringList(), refused);
        }
        if (sound.isEmpty()) {
            QCOMPARE(h.peer().count(soundTopic), 0);
            QCOMPARE(h.peer().count(ledTopic), 0);
        } else {
            QTRY_COMPARE(h.peer().count(soundTopic), 1);
            QCOMPARE(
                object(h.peer().payloads(soundTopic).first()).value(QStringLiteral("filepath")).toString(),
                sound);
            // The LEDs tell what the sound tells: green for valid, red otherwise.
            QTRY_COMPARE(h.peer().count(ledTopic), 1);
            const QJsonObject colour = object(h.peer().payloads(ledTopic).first())
                                           .value(QStringLiteral("steps"))
                                           .toArray()
                                           .first()
                                           .toObject()
                                           .value(QStringLiteral("color"))
                                           .toObject();
            const bool valid = sound.endsWith(QLatin1String("/Valid.wav"));
            QCOMPARE(colour.value(QStringLiteral("g")).toInt(), valid ? 255 : 0);
            QCOMPARE(colour.value(QStringLiteral("r")).toInt(), valid ? 0 : 255);
        }
    }

private:
    BrokerFixture m_broker;
};

QTEST_MAIN(TestPresence)
#include "tst_Presence.moc"
