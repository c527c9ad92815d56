#include "BrokerFixture.h"
#include "Common/MqttClient.h"
#include "Peripheral/Validator.h"
#include "TestPeer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using manager::MqttClient;
using manager::Validator;

namespace {

const QString c_base = QStringLiteral("vorn/blm");

QString topic(const char *suffix)
{
    return c_base + QLatin1String(suffix);
}

} // namespace

class tst_Validator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void status_data();
    void status();
    void serviceDownKeepsRouteAndVehicle();
    void info();
    void config_data();
    void config();
    void configLogKeepsPasswordOut();
    void saveAndRefreshConfig();
    void readerSwitching();
    void cardEvents();
    void unreadablePayloads();
    void validationResults();
    void mapCardType_data();
    void mapCardType();
    void connectionLoss();

private:
    // Round trip through the broker after the messages under test: whatever
    // they caused has happened once this returns. Probes arrive as
    // maintenance barcodes carrying a "probe" member.
    bool settle();
    // Published by the proxy, seen by the independent peer.
    bool proxySettle();

    BrokerFixture m_broker;
    TestPeer m_peer;
    std::unique_ptr<MqttClient> m_mqtt;
    std::unique_ptr<Validator> m_validator;
    int m_probe = 0;
};

void tst_Validator::initTestCase()
{
    QVERIFY(m_broker.start());
    QVERIFY(m_peer.connectTo(m_broker.port()));
    QVERIFY(m_peer.subscribe(QStringLiteral("vorn/#")));
}

void tst_Validator::init()
{
    if (!m_broker.isRunning())
        QVERIFY(m_broker.restart());
    m_mqtt = std::make_unique<MqttClient>();
    m_mqtt->setHostname(m_broker.host());
    m_mqtt->setPort(m_broker.port());
    m_validator = std::make_unique<Validator>(*m_mqtt, c_base);
    QSignalSpy connected(m_mqtt.get(), &MqttClient::connected);
    m_mqtt->connect();
    QVERIFY(connected.wait(5000));

    // The subscriptions are made on connection; wait until they are in force.
    QSignalSpy probe(m_validator.get(), &Validator::maintenanceBarcodeScanned);
    for (int i = 0; i < 50 && probe.isEmpty(); ++i) {
        m_peer.publish(topic("/barcode/maintenance/scanned"), "{\"probe\": 0}");
        probe.wait(100);
    }
    QVERIFY(!probe.isEmpty());
    QVERIFY(settle()); // and let late copies of the probe pass
    m_peer.clear();
}

void tst_Validator::cleanup()
{
    m_validator.reset();
    m_mqtt.reset();
}

bool tst_Validator::settle()
{
    const int token = ++m_probe;
    QSignalSpy probe(m_validator.get(), &Validator::maintenanceBarcodeScanned);
    m_peer.publish(topic("/barcode/maintenance/scanned"), "{\"probe\": " + QByteArray::number(token) + "}");
    while (probe.wait(5000)) {
        if (probe.constLast().at(0).toJsonObject().value(QLatin1String("probe")).toInt() == token)
            return true;
    }
    return false;
}

bool tst_Validator::proxySettle()
{
    const int before = m_peer.count(topic("/config/get"));
    m_validator->refreshConfig();
    return m_peer.waitFor(topic("/config/get"), 5000, before + 1);
}

void tst_Validator::status_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("code");

    auto message = [](const char *state, const char *rfidState = "2") {
        return QByteArray(R"({"service": true, "device": {"rfid": {"state": )") + rfidState
            + R"(}, "barcode": {}}, "state": )" + state + "}";
    };

    QTest::newRow("init wins over every flag")
        << message(R"({"init": true, "hasRfid": false, "hasNtp": false, "hasRoute": false})", "4") << "init"
        << ""
        << "";
    QTest::newRow("reader updating") << message(R"({"hasRfid": false, "hasNtp": false, "hasRoute": false})",
                                                "4")
                                     << "offline"
                                     << "RFID firmware is updating"
                                     << "#0003";
    QTest::newRow("reader down") << message(R"({"hasRfid": false, "hasNtp": false, "hasRoute": false})", "5")
                                 << "offline"
                                 << "RFID is not operational"
                                 << "#0004";
    QTest::newRow("reader down, no reader object")
        << QByteArray(R"({"service": true, "state": {"hasRfid": false, "hasNtp": true, "hasRoute": true}})")
        << "offline"
        << "RFID is not operational"
        << "#0004";
    QTest::newRow("no state object") << QByteArray(R"({"service": true})") << "offline"
                                     << "RFID is not operational"
                                     << "#0004";
    QTest::newRow("clock not synchronised")
        << message(R"({"hasRfid": true, "hasNtp": false, "hasRoute": false, "hasQr": true, "hasObu": true})")
        << "offline"
        << "NTP not synchronized"
        << "#0007";
    QTest::newRow("no route") << message(
        R"({"hasRfid": true, "hasNtp": true, "hasRoute": false, "hasQr": true, "hasObu": true})")
                              << "out-of-service"
                              << "No route"
                              << "#0006";
    QTest::newRow("no route, hasNtp absent")
        << message(R"({"hasRfid": true, "hasRoute": false})") << "out-of-service"
        << "No route"
        << "#0006";
    QTest::newRow("online") << message(
        R"({"hasRfid": true, "hasNtp": true, "hasRoute": true, "hasQr": true, "hasObu": true})")
                            << "online"
                            << ""
                            << "";
    QTest::newRow("online, hasNtp absent")
        << message(R"({"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true})") << "online"
        << ""
        << "";
    QTest::newRow("both faults") << message(
        R"({"hasRfid": true, "hasRoute": true, "hasQr": false, "hasObu": false})")
                                 << "degraded"
                                 << "OBC lost,Barcode not operational"
                                 << "#0005";
    QTest::newRow("barcode fault") << message(
        R"({"hasRfid": true, "hasRoute": true, "hasQr": false, "hasObu": true})")
                                   << "degraded"
                                   << "Barcode not operational"
                                   << "#0005";
    QTest::newRow("on-board unit fault")
        << message(R"({"hasRfid": true, "hasRoute": true, "hasQr": true})") << "degraded"
        << "OBC lost"
        << "#0005";
    QTest::newRow("service false") << QByteArray(
        R"({"service": false, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true,
                                                       "hasObu": true}})")
                                   << "offline"
                                   << "BLM service down"
                                   << "#0002";
    QTest::newRow("service missing") << QByteArray(
        R"({"state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})")
                                     << "offline"
                                     << "BLM service down"
                                     << "#0002";
    QTest::newRow("service as text") << QByteArray(
        R"({"service": "true", "state": {"hasRfid": true, "hasRoute": true, "hasQr": true,
                                                        "hasObu": true}})")
                                     << "offline"
                                     << "BLM service down"
                                     << "#0002";
    QTest::newRow("empty payload") << QByteArray() << "offline"
                                   << "BLM service down"
                                   << "#0002";
    QTest::newRow("array payload") << QByteArray("[1, 2]") << "offline"
                                   << "BLM service down"
                                   << "#0002";
}

void tst_Validator::status()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    QFETCH(QString, code);

    QSignalSpy statusChanged(m_validator.get(), &Validator::statusChanged);
    QSignalSpy reasonChanged(m_validator.get(), &Validator::reasonChanged);
    QVERIFY(m_peer.publish(topic("/status"), payload));
    QVERIFY(settle());
    QCOMPARE(m_validator->status(), status);
    QCOMPARE(m_validator->reason(), reason);
    QCOMPARE(m_validator->reasonCode(), code);
    QCOMPARE(statusChanged.count(), 1);
    QCOMPARE(reasonChanged.count(), reason.isEmpty() ? 0 : 1);

    // The service repeats its status periodically: nothing may be re-announced.
    QSignalSpy vehicleChanged(m_validator.get(), &Validator::vehicleChanged);
    QSignalSpy routeChanged(m_validator.get(), &Validator::routeChanged);
    statusChanged.clear();
    reasonChanged.clear();
    QVERIFY(m_peer.publish(topic("/status"), payload));
    QVERIFY(settle());
    QCOMPARE(statusChanged.count(), 0);
    QCOMPARE(reasonChanged.count(), 0);
    QCOMPARE(vehicleChanged.count(), 0);
    QCOMPARE(routeChanged.count(), 0);
    QCOMPARE(m_validator->status(), status);
}

void tst_Validator::serviceDownKeepsRouteAndVehicle()
{
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": true, "obu": {"vehicleUuid": "bus-12"},
        "route": {"axisName": "Harbour - Airport"}, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true,
        "hasObu": true}})"));
    QVERIFY(settle());
    QCOMPARE(m_validator->status(), QStringLiteral("online"));
    QCOMPARE(m_validator->vehicle(), QStringLiteral("bus-12"));
    QCOMPARE(m_validator->route(), QStringLiteral("Harbour - Airport"));

    // Readers are still taken from a message of a stopped service.
    QSignalSpy vehicleChanged(m_validator.get(), &Validator::vehicleChanged);
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": false, "device": {"rfid": {"state": 4},
        "barcode": {"enabled": true}}})"));
    QVERIFY(settle());
    QCOMPARE(m_validator->status(), QStringLiteral("offline"));
    QCOMPARE(m_validator->reasonCode(), QStringLiteral("#0002"));
    QCOMPARE(m_validator->vehicle(), QStringLiteral("bus-12"));
    QCOMPARE(m_validator->route(), QStringLiteral("Harbour - Airport"));
    QCOMPARE(vehicleChanged.count(), 0);
    QCOMPARE(m_validator->rfid()->state(), QStringLiteral("Updating"));
    QCOMPARE(m_validator->barcode()->enabled(), true);

    // A running service without the members clears them.
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": true})"));
    QVERIFY(settle());
    QCOMPARE(m_validator->vehicle(), QString());
    QCOMPARE(m_validator->route(), QString());
}

void tst_Validator::info()
{
    QSignalSpy versionChanged(m_validator.get(), &Validator::versionChanged);
    const QByteArray info = R"({"service": {"version": "4.2.1"}, "device": {
        "rfid": {"firmware": "2.1.0", "model": "CR-20", "manufacturer": "Acme", "uid": "04A1"},
        "barcode": {"firmware": "1.4", "model": "QR-5", "manufacturer": "Acme"}}})";
    QVERIFY(m_peer.publish(topic("/info"), info));
    QVERIFY(m_peer.publish(topic("/info"), info));
    QVERIFY(settle());
    QCOMPARE(m_validator->version(), QStringLiteral("4.2.1"));
    QCOMPARE(versionChanged.count(), 1);
    QCOMPARE(m_validator->rfid()->firmware(), QStringLiteral("2.1.0"));
    QCOMPARE(m_validator->rfid()->deviceUid(), QStringLiteral("04A1"));
    QCOMPARE(m_validator->barcode()->model(), QStringLiteral("QR-5"));
    // The object properties are the members themselves, for the life of the proxy.
    QCOMPARE(m_validator->property("rfid").value<ValidatorRfid *>(), m_validator->rfid());
    QCOMPARE(m_validator->property("config").value<ValidatorConfig *>(), m_validator->config());
}

void tst_Validator::config_data()
{
    QTest::addColumn<QByteArray>("blm");
    QTest::addColumn<QByteArray>("validator");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("passbackSecs");
    QTest::addColumn<bool>("qr");

    QTest::newRow("complete") << QByteArray(
        R"({"obu_host": "10.0.0.5", "obu_port": "1883", "obu_username": "driver",
                                            "obu_password": "secret"})")
                              << QByteArray(R"({"passbackTime": "120", "qr_passback": "true"})")
                              << "mqtt://driver:secret@10.0.0.5:1883" << 120 << true;
    QTest::newRow("credentials needing escapes")
        << QByteArray(R"({"obu_host": "obu.local", "obu_port": "1884", "obu_username": "dri ver",
                          "obu_password": "p@ss:w/rd"})")
        << QByteArray(R"({"passbackTime": "0", "qr_passback": "false"})")
        << "mqtt://dri%20ver:p%40ss:w%2Frd@obu.local:1884" << 0 << false;
    QTest::newRow("port 0") << QByteArray(R"({"obu_host": "obu", "obu_port": "0"})") << QByteArray("{}")
                            << "mqtt://obu" << 0 << false;
    QTest::newRow("negative port") << QByteArray(R"({"obu_host": "obu", "obu_port": "-5"})")
                                   << QByteArray("{}") << "mqtt://obu" << 0 << false;
    QTest::newRow("port beyond range keeps the host")
        << QByteArray(R"({"obu_host": "obu", "obu_port": "70000"})") << QByteArray("{}") << "mqtt://obu" << 0
        << false;
    QTest::newRow("numbers and booleans read as empty")
        << QByteArray(R"({"obu_host": "obu", "obu_port": 1883})")
        << QByteArray(R"({"passbackTime": 120, "qr_passback": true})") << "mqtt://obu" << 0 << false;
    QTest::newRow("password without user")
        << QByteArray(R"({"obu_host": "obu", "obu_username": "", "obu_password": "pw"})") << QByteArray("{}")
        << "mqtt://:pw@obu" << 0 << false;
    QTest::newRow("no user information")
        << QByteArray(R"({"obu_host": "obu", "obu_username": "", "obu_password": ""})")
        << QByteArray(R"({"passbackTime": "30s", "qr_passback": "True"})") << "mqtt://obu" << 0 << false;
    QTest::newRow("empty objects") << QByteArray("{}") << QByteArray("{}") << "mqtt:" << 0 << false;
}

void tst_Validator::config()
{
    QFETCH(QByteArray, blm);
    QFETCH(QByteArray, validator);
    QFETCH(QString, url);
    QFETCH(int, passbackSecs);
    QFETCH(bool, qr);

    // Start from edited values, so that every field is seen to be replaced.
    ValidatorConfig *model = m_validator->config();
    model->setObuUrl(QUrl(QStringLiteral("mqtt://old:old@old:1")));
    model->setPassbackSecs(99);
    model->setPassbackQrEnabled(!qr);

    QSignalSpy configChanged(m_validator.get(), &Validator::configChanged);
    QVERIFY(m_peer.publish(topic("/config"), "{\"blm\": " + blm + ", \"validator\": " + validator + "}"));
    QVERIFY(configChanged.wait(5000));
    QCOMPARE(model->obuUrl().toString(QUrl::FullyEncoded), url);
    QCOMPARE(model->obuUrl().scheme(), QStringLiteral("mqtt"));
    QCOMPARE(model->passbackSecs(), passbackSecs);
    QCOMPARE(model->passbackQrEnabled(), qr);
}

void tst_Validator::configLogKeepsPasswordOut()
{
    // The log goes to the system log, which more people read than should
    // know the on-board unit's password.
    QTest::ignoreMessage(QtWarningMsg, "[Validator] Config received : ");
    QTest::ignoreMessage(QtWarningMsg, "[Validator] OBU URL         : mqtt://driver@10.0.0.5:1883");
    QTest::ignoreMessage(QtWarningMsg, "[Validator] Passback Time   : 120 sec(s)");
    QTest::ignoreMessage(QtWarningMsg, "[Validator] Passback QR En  : true");
    QSignalSpy configChanged(m_validator.get(), &Validator::configChanged);
    QVERIFY(m_peer.publish(topic("/config"), R"({"blm": {"obu_host": "10.0.0.5", "obu_port": "1883",
        "obu_username": "driver", "obu_password": "secret"}, "validator": {"passbackTime": "120",
        "qr_passback": "true"}})"));
    QVERIFY(configChanged.wait(5000));
    QCOMPARE(m_validator->config()->obuUrl().password(), QStringLiteral("secret"));
}

void tst_Validator::saveAndRefreshConfig()
{
    ValidatorConfig *model = m_validator->config();
    QUrl url;
    url.setScheme(QStringLiteral("mqtt"));
    url.setHost(QStringLiteral("obu.local"));
    url.setPort(1883);
    url.setUserName(QStringLiteral("dri ver"));
    url.setPassword(QStringLiteral("p@ss:w/rd"));
    model->setObuUrl(url);
    model->setPassbackSecs(120);
    model->setPassbackQrEnabled(true);

    m_validator->saveConfig();
    QVERIFY(m_peer.waitFor(topic("/config/set")));
    QCOMPARE(m_peer.payloads(topic("/config/set")).constFirst(), QByteArray(R"({
    "blm": {
        "obu_host": "obu.local",
        "obu_password": "p@ss:w/rd",
        "obu_port": 1883,
        "obu_username": "dri ver"
    },
    "validator": {
        "passbackTime": 120,
        "qr_passback": true
    }
}
)"));
    // Saving only asks; the model waits for the service's answer.
    QCOMPARE(model->obuUrl(), url);

    model->setObuUrl(QUrl(QStringLiteral("mqtt://obu")));
    model->setPassbackSecs(0);
    model->setPassbackQrEnabled(false);
    m_validator->saveConfig();
    QVERIFY(m_peer.waitFor(topic("/config/set"), 5000, 2));
    QCOMPARE(m_peer.payloads(topic("/config/set")).at(1), QByteArray(R"({
    "blm": {
        "obu_host": "obu",
        "obu_password": "",
        "obu_port": -1,
        "obu_username": ""
    },
    "validator": {
        "passbackTime": 0,
        "qr_passback": false
    }
}
)"));

    m_validator->refreshConfig();
    QVERIFY(m_peer.waitFor(topic("/config/get")));
    QCOMPARE(m_peer.payloads(topic("/config/get")), QList<QByteArray> {"{ }"});
}

void tst_Validator::readerSwitching()
{
    const QString rfidEnable = QStringLiteral("vorn/rfid/enable");
    const QString rfidDisable = QStringLiteral("vorn/rfid/disable");
    const QString barcodeEnable = QStringLiteral("vorn/barcode/enable");
    const QString barcodeDisable = QStringLiteral("vorn/barcode/disable");

    // Both readers off: only switching on is sent.
    m_validator->enableRfid();
    m_validator->disableRfid();
    m_validator->enableBarcode();
    m_validator->disableBarcode();
    QVERIFY(proxySettle());
    QCOMPARE(m_peer.payloads(rfidEnable), QList<QByteArray> {"{\n    \"autoread\": true\n}\n"});
    QCOMPARE(m_peer.count(rfidDisable), 0);
    QCOMPARE(m_peer.payloads(barcodeEnable), QList<QByteArray> {QByteArray()});
    QCOMPARE(m_peer.count(barcodeDisable), 0);

    // Asking does not change the models; a second request is sent again.
    m_validator->enableRfid();
    QVERIFY(m_peer.waitFor(rfidEnable, 5000, 2));

    // A card in the field counts as switched on.
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": true, "device": {"rfid": {"state": 3},
        "barcode": {"enabled": true}}})"));
    QVERIFY(settle());
    m_peer.clear();
    m_validator->enableRfid();
    m_validator->disableRfid();
    m_validator->enableBarcode();
    m_validator->disableBarcode();
    QVERIFY(proxySettle());
    QCOMPARE(m_peer.count(rfidEnable), 0);
    QCOMPARE(m_peer.payloads(rfidDisable), QList<QByteArray> {QByteArray()});
    QCOMPARE(m_peer.count(barcodeEnable), 0);
    QCOMPARE(m_peer.payloads(barcodeDisable), QList<QByteArray> {QByteArray()});

    // While the reader updates its firmware it is not enabled.
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": true, "device": {"rfid": {"state": 4}}})"));
    QVERIFY(settle());
    m_peer.clear();
    m_validator->disableRfid();
    m_validator->enableRfid();
    QVERIFY(proxySettle());
    QCOMPARE(m_peer.count(rfidDisable), 0);
    QCOMPARE(m_peer.count(rfidEnable), 1);
}

void tst_Validator::cardEvents()
{
    QSignalSpy detected(m_validator.get(), &Validator::cardDetected);
    QSignalSpy removed(m_validator.get(), &Validator::cardRemoved);
    QSignalSpy maintenance(m_validator.get(), &Validator::maintenanceBarcodeScanned);

    QVERIFY(m_peer.publish(QStringLiteral("vorn/rfid/card/found"), R"({"uid": "04AABBCC", "type": 256})"));
    QVERIFY(m_peer.publish(QStringLiteral("vorn/rfid/card/found"), R"({"uid": "04DD"})"));
    QVERIFY(m_peer.publish(QStringLiteral("vorn/rfid/card/removed"), "{}"));
    // Subscribed for the service, but removal comes only from the reader topic.
    QVERIFY(m_peer.publish(topic("/rfid/removed"), "{}"));
    QVERIFY(
        m_peer.publish(topic("/barcode/maintenance/scanned"), R"({"validator": {"passbackTime": "60"}})"));
    // The base is matched as a whole topic, not as a part of one.
    QVERIFY(m_peer.publish(QStringLiteral("site/vorn/blm/status"), "{}"));
    QVERIFY(settle());

    QCOMPARE(detected.count(), 2);
    QCOMPARE(detected.at(0), (QVariantList {QStringLiteral("04AABBCC"), QStringLiteral("MIFARE DESFire")}));
    QCOMPARE(detected.at(1), (QVariantList {QStringLiteral("04DD"), QStringLiteral("Unknown")}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(maintenance.count(), 2); // the barcode, then the probe of settle()
    QCOMPARE(maintenance.at(0).at(0).toJsonObject(),
             QJsonDocument::fromJson(R"({"validator": {"passbackTime": "60"}})").object());
    QCOMPARE(m_validator->status(), QString());
}

void tst_Validator::unreadablePayloads()
{
    QSignalSpy removed(m_validator.get(), &Validator::cardRemoved);
    QSignalSpy retry(m_validator.get(), &Validator::cardRetry);
    QSignalSpy statusChanged(m_validator.get(), &Validator::statusChanged);

    // The reader's removal notice is not read at all, so it cannot be lost.
    QVERIFY(m_peer.publish(QStringLiteral("vorn/rfid/card/removed"), "card gone"));
    QVERIFY(m_peer.publish(QStringLiteral("vorn/rfid/card/removed"), QByteArray()));

    const QRegularExpression parseError(QStringLiteral("^\\[Validator\\] Failed to parse JSON message: \\S"));
    QTest::ignoreMessage(QtCriticalMsg, parseError);
    QVERIFY(m_peer.publish(topic("/rfid/retry"), "present again"));
    QTest::ignoreMessage(QtCriticalMsg, parseError);
    QVERIFY(m_peer.publish(topic("/status"), "{\"service\": true,"));
    // An empty retry is an empty object, not an error.
    QVERIFY(m_peer.publish(topic("/rfid/retry"), QByteArray()));
    QVERIFY(retry.wait(5000));

    QCOMPARE(removed.count(), 2);
    QCOMPARE(retry.count(), 1);
    QCOMPARE(statusChanged.count(), 0);
}

void tst_Validator::validationResults()
{
    QVariantList maps;
    // Which reader each result came from, told just before the result itself.
    QStringList readers;
    connect(m_validator.get(), &Validator::barcodeScanned, this,
            [&] { readers << QStringLiteral("barcode"); });
    connect(m_validator.get(), &Validator::ticketValidated, this, [&](const Transaction &transaction) {
        maps.append(transaction.toMap());
        if (readers.size() < maps.size())
            readers << QStringLiteral("card");
    });

    QVERIFY(m_peer.publish(topic("/rfid/scanned"), R"({"transaction": {"result": false, "type": 2,
        "denyReason": {"id": 205}, "fareProductName": "Purse", "card": {"balanceBefore": 50, "balanceAfter": 50}}})"));
    QVERIFY(m_peer.publish(topic("/barcode/scanned"), R"({"transaction": {"result": true, "type": 0,
        "barcode": {"fromStopGroupName": "Port", "toStopGroupName": "Airport"}}})"));
    QVERIFY(m_peer.publish(topic("/barcode/scanned"), R"({"result": true})"));
    QTRY_COMPARE(maps.size(), 3);
    QCOMPARE(readers, QStringList({"card", "barcode", "barcode"}));

    const QVariantMap card = maps.at(0).toMap();
    QCOMPARE(card.value(QStringLiteral("valid")).toBool(), false);
    QCOMPARE(card.value(QStringLiteral("denyReasonId")).toInt(), 205);
    QCOMPARE(card.value(QStringLiteral("denyReason")).toString(),
             QStringLiteral("The card does not have sufficient balance"));
    QCOMPARE(card.value(QStringLiteral("details")).toMap().value(QStringLiteral("remaining")), QVariant(0.5));

    const QVariantMap barcode = maps.at(1).toMap();
    QCOMPARE(barcode.value(QStringLiteral("valid")).toBool(), true);
    QCOMPARE(barcode.value(QStringLiteral("details")).toMap().value(QStringLiteral("toStopGroupName")),
             QVariant(QStringLiteral("Airport")));

    // Without the "transaction" member the result is an empty, refused one.
    QCOMPARE(maps.at(2).toMap().value(QStringLiteral("valid")).toBool(), false);
}

void tst_Validator::mapCardType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0 << "Unknown";
    QTest::newRow("1") << 1 << "ISO14443-4A";
    QTest::newRow("2") << 2 << "ISO14443-4B";
    QTest::newRow("3, two bits") << 3 << "Unknown";
    QTest::newRow("4") << 4 << "MIFARE Classic 1K";
    QTest::newRow("8") << 8 << "MIFARE Classic 4K";
    QTest::newRow("16") << 16 << "MIFARE Plus 2K";
    QTest::newRow("32") << 32 << "MIFARE Plus 4K";
    QTest::newRow("64") << 64 << "MIFARE Ultralight";
    QTest::newRow("128") << 128 << "MIFARE Mini";
    QTest::newRow("256") << 256 << "MIFARE DESFire";
    QTest::newRow("512") << 512 << "EMV";
    QTest::newRow("1024") << 1024 << "Unknown";
    QTest::newRow("32768") << 32768 << "Other";
    QTest::newRow("-1") << -1 << "Unknown";
}

void tst_Validator::mapCardType()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(Validator::mapCardType(type), name);
}

void tst_Validator::connectionLoss()
{
    QVERIFY(m_peer.publish(topic("/status"), R"({"service": true, "state": {"hasRfid": true, "hasRoute": true,
        "hasQr": true, "hasObu": true}})"));
    QVERIFY(settle());
    QCOMPARE(m_validator->status(), QStringLiteral("online"));

    QSignalSpy statusChanged(m_validator.get(), &Validator::statusChanged);
    QSignalSpy reasonChanged(m_validator.get(), &Validator::reasonChanged);
    // The peer leaves first: stopping its network thread while it is busy
    // reconnecting to a dead broker can block for good.
    m_peer.disconnect();
    m_broker.stop();
    QVERIFY(statusChanged.wait(15000));
    QCOMPARE(m_validator->status(), QStringLiteral("offline"));
    QCOMPARE(m_validator->reason(), QStringLiteral("MQTT Disconnected"));
    QCOMPARE(m_validator->reasonCode(), QStringLiteral("#0001"));
    QCOMPARE(reasonChanged.count(), 1);

    // It stays offline across the reconnection until the service speaks again.
    QSignalSpy connected(m_mqtt.get(), &MqttClient::connected);
    QVERIFY(m_broker.restart());
    QVERIFY(connected.wait(15000));
    QCOMPARE(m_validator->status(), QStringLiteral("offline"));
    QVERIFY(m_peer.connectTo(m_broker.port()));
    QVERIFY(m_peer.subscribe(QStringLiteral("vorn/#")));
    // The proxy's subscriptions are renewed shortly after connected().
    for (int i = 0; i < 50 && statusChanged.count() < 2; ++i) {
        m_peer.publish(topic("/status"), R"({"service": true, "state": {"hasRfid": true, "hasRoute": true,
            "hasQr": true, "hasObu": true}})");
        statusChanged.wait(100);
    }
    QCOMPARE(m_validator->status(), QStringLiteral("online"));
    QCOMPARE(m_validator->reasonCode(), QString());
}

QTEST_GUILESS_MAIN(tst_Validator)
#include "tst_Validator.moc"
