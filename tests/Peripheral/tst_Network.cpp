/*
 * Checks how a Network and its Ethernet part turn MQTT messages into properties and signals, what
 * Ethernet publishes on save, and the address and configuration checks in IPv4. Messages are
 * mostly injected by emitting MqttClient::received for topics under c_base; only
 * requestsThroughBroker goes through ServiceSide's broker and peer. c_status, c_state and c_config
 * are the reference payloads for the status, live Ethernet state and stored configuration topics,
 * and prime delivers all three in that order. Signal expectations are lists of signal names
 * gathered by AllSignals in firing order, so both which signals fire and their order are checked.
 */
#include "ProxyProbe.h"
#include "ServiceSide.h"

#include "Common/MqttClient.h"
#include "Model/IPv4.h"
#include "Peripheral/Connection.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/Network.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using manager::Ethernet;
using manager::MqttClient;
using manager::Network;

namespace {

// Topic prefix for Network; the Ethernet topics lie under it as /ethernet/..., which is why both
// objects see those messages.
const QString c_base = QStringLiteral("vorn/network");

// Simulates an incoming message by emitting the client's received signal with the payload and the
// full topic as UTF-8; the tests read properties right after, so they expect the handling to
// finish within the emit.
void deliver(MqttClient &client, const QString &suffix, const QByteArray &payload)
{
    emit client.received(payload, (c_base + suffix).toUtf8());
}

// Network status whose primaryConnection carries interface, state, type and an ipv4 block with all
// five address fields; the ragged indentation inside the raw string is only whitespace to the JSON
// parser.
const QByteArray c_status = R"json({"stateStr": "connected (global)",
                 "connectivityStr" : "full", "hostname" : "val-07", "primaryConnection":
{
    "interface" : "eth0", "stateStr" : "activated", "typeStr" : "ethernet", "ipv4":
    {
        "address" : "10.0.0.7",
                    "netmask" : "255.255.255.0",
                                "gateway" : "10.0.0.1",
                                            "dns0" : "10.0.0.2",
                                                     "dns1" : "10.0.0.3"
    }
}
})json";

// Live eth0 state with the same addresses as c_status, plus mac and reasonStr, which only the
// Ethernet object reads.
const QByteArray c_state = R"({"interface": "eth0", "typeStr": "ethernet", "stateStr": "activated",
    "reasonStr": "none", "mac": "00:11:22:33:44:55",
    "ipv4": {"address": "10.0.0.7", "netmask": "255.255.255.0", "gateway": "10.0.0.1",
             "dns0": "10.0.0.2", "dns1": "10.0.0.3"}})";

// Stored eth0 configuration with method manual; its addresses differ from c_state's, so a test can
// tell which message filled a field.
const QByteArray c_config = R"({"interface": "eth0", "method": "manual", "address": "192.168.5.20",
    "netmask": "255.255.0.0", "gateway": "192.168.5.1", "dns0": "192.168.5.2", "dns1": "192.168.5.3"})";

// Status first, then live state, then configuration; badPayloads also hands this to
// afterEmptyObject as the priming step.
void prime(MqttClient &client)
{
    deliver(client, QStringLiteral("/status"), c_status);
    deliver(client, QStringLiteral("/ethernet/state"), c_state);
    deliver(client, QStringLiteral("/ethernet/config"), c_config);
}

} // namespace

class tst_Network : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void networkStatus();
    void ethernetState_data();
    void ethernetState();
    void equalAddressesAreNoChange_data();
    void equalAddressesAreNoChange();
    void ethernetConfig();
    void badPayloads_data();
    void badPayloads();
    void requestsThroughBroker();
    void addressCheck_data();
    void addressCheck();
    void configCheck_data();
    void configCheck();
};

void tst_Network::networkStatus()
{
    MqttClient client;
    Network network(client, c_base);
    // The primary connection object is fetched before any message and its signals are watched, so
    // the test expects the same object to be updated in place rather than replaced.
    manager::Connection *primary = network.primaryConnection();
    AllSignals all(&network);
    AllSignals connection(primary);

    deliver(client, QStringLiteral("/status"), c_status);
    QCOMPARE(network.connectionState(), QStringLiteral("connected (global)"));
    QCOMPARE(network.connectivity(), QStringLiteral("full"));
    QCOMPARE(network.hostname(), QStringLiteral("val-07"));
    QCOMPARE(primary->interface(), QStringLiteral("eth0"));
    QCOMPARE(primary->state(), QStringLiteral("activated"));
    QCOMPARE(primary->type(), QStringLiteral("ethernet"));
    QCOMPARE(primary->ipv4()->mask(), QStringLiteral("255.255.255.0"));
    QCOMPARE(primary->ipv4()->dns1(), QStringLiteral("10.0.0.3"));
    // A first status fires four network signals and four connection signals, each in this order.
    QCOMPARE(all.fired(),
             (QStringList {"connectionStateChanged", "connectivityChanged", "hostnameChanged",
                           "primaryConnectionChanged"}));
    QCOMPARE(connection.fired(),
             (QStringList {"interfaceChanged", "stateChanged", "typeChanged", "ipv4Changed"}));

    // The same status again: only the always-sent primaryConnectionChanged.
    all.clear();
    connection.clear();
    deliver(client, QStringLiteral("/status"), c_status);
    QCOMPARE(all.fired(), QStringList {"primaryConnectionChanged"});
    QCOMPARE(connection.fired(), QStringList());

    // Absent members clear what they stand for.
    deliver(client, QStringLiteral("/status"), R"({"stateStr": "disconnected"})");
    QCOMPARE(network.hostname(), QString());
    QCOMPARE(primary->interface(), QString());
    QCOMPARE(primary->ipv4()->address(), QString());
    QCOMPARE(primary->ipv4()->gateway(), QString());
}

// Each row is delivered after c_state, so the expected signals list only what differs from that
// baseline; the last column is the live ipv4 address afterwards.
void tst_Network::ethernetState_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expectedSignals");
    QTest::addColumn<QString>("address");

    QTest::newRow("repeated") << c_state << QStringList() << "10.0.0.7";
    // A usb0 message changes nothing, not even fields it carries, and the eth0 address stays.
    QTest::newRow("usb0 ignored whole")
        << QByteArray(R"({"interface": "usb0", "typeStr": "gadget", "stateStr": "up", "mac": "aa:bb",
                          "ipv4": {"address": "172.16.0.1"}})")
        << QStringList() << "10.0.0.7";
    QTest::newRow("only the state moves") << QByteArray(c_state).replace("\"activated\"", "\"deactivated\"")
                                          << QStringList {"stateChanged"} << "10.0.0.7";
    QTest::newRow("new address") << QByteArray(c_state).replace("10.0.0.7", "10.0.0.8")
                                 << QStringList {"ipv4Changed"} << "10.0.0.8";
    // Another interface without an ipv4 block: interface and mac change and the address empties,
    // signalled once as ipv4Changed, while type, state and reason equal c_state's and stay silent.
    QTest::newRow("other interface") << QByteArray(
        R"({"interface": "eth1", "typeStr": "ethernet", "stateStr": "activated", "reasonStr": "none",
                          "mac": "00:11:22:33:44:66"})")
                                     << QStringList {"interfaceChanged", "macChanged", "ipv4Changed"} << "";
}

void tst_Network::ethernetState()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expectedSignals);
    QFETCH(QString, address);

    MqttClient client;
    Network network(client, c_base);
    Ethernet *ethernet = network.ethernet();
    // The baseline is checked field by field before the spy starts, so the row's signals are
    // measured against a known state.
    deliver(client, QStringLiteral("/ethernet/state"), c_state);
    QCOMPARE(ethernet->interface(), QStringLiteral("eth0"));
    QCOMPARE(ethernet->type(), QStringLiteral("ethernet"));
    QCOMPARE(ethernet->state(), QStringLiteral("activated"));
    QCOMPARE(ethernet->reason(), QStringLiteral("none"));
    QCOMPARE(ethernet->mac(), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(ethernet->ipv4()->gateway(), QStringLiteral("10.0.0.1"));

    AllSignals all(ethernet);
    deliver(client, QStringLiteral("/ethernet/state"), payload);
    QCOMPARE(all.fired(), expectedSignals);
    QCOMPARE(ethernet->ipv4()->address(), address);
    QVERIFY(ethernet->config()->address().isEmpty()); // live state never touches the configuration
}

// Each ipv4 block is delivered twice, so every row requires the second copy to compare equal to
// the first even when members are empty, missing or beyond the five address keys.
void tst_Network::equalAddressesAreNoChange_data()
{
    QTest::addColumn<QByteArray>("ipv4");

    // Real interfaces report an unused DNS server as an empty text.
    QTest::newRow("empty dns1") << QByteArray(R"({"address": "10.0.0.7", "netmask": "255.255.255.0",
        "gateway": "10.0.0.1", "dns0": "10.0.0.2", "dns1": ""})");
    QTest::newRow("dns1 absent") << QByteArray(R"({"address": "10.0.0.7", "netmask": "255.255.255.0",
        "gateway": "10.0.0.1", "dns0": "10.0.0.2"})");
    QTest::newRow("all empty") << QByteArray(R"({"address": "", "netmask": "", "gateway": "", "dns0": "",
        "dns1": ""})");
    QTest::newRow("a member beyond the five") << QByteArray(R"({"address": "10.0.0.7", "prefix": 24})");
}

// The same report twice is no change: no signal, no "IPv4 changed" line.
void tst_Network::equalAddressesAreNoChange()
{
    QFETCH(QByteArray, ipv4);
    MqttClient client;
    Network network(client, c_base);
    // The same ipv4 block is spliced into both the Ethernet state and the network status, covering
    // the live address objects of both.
    const QByteArray state = R"({"interface": "eth0", "typeStr": "ethernet", "stateStr": "activated",
        "reasonStr": "none", "mac": "00:11:22:33:44:55", "ipv4": )"
        + ipv4 + "}";
    const QByteArray status = R"json({"stateStr": "connected", "primaryConnection": {"interface": "eth0",
        "stateStr": "activated", "typeStr": "ethernet", "ipv4": )json"
        + ipv4 + "}}";
    deliver(client, QStringLiteral("/ethernet/state"), state);
    deliver(client, QStringLiteral("/status"), status);

    // Spies start only after the first delivery, so they see the repeat alone; the Ethernet
    // object, its live ipv4 and the primary connection are watched separately.
    AllSignals ethernet(network.ethernet());
    AllSignals live(network.ethernet()->ipv4());
    AllSignals primary(network.primaryConnection());
    // A capture-less lambda converts to a plain message-handler pointer, so the lines go to a
    // static list; it is cleared first because the static keeps its contents across data rows.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { lines << message; });
    deliver(client, QStringLiteral("/ethernet/state"), state);
    deliver(client, QStringLiteral("/status"), status);
    // The previous handler is put back before any QCOMPARE, since a failing comparison returns
    // from the test and would leave the capturing handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(lines.filter(QStringLiteral("IPv4 changed")), QStringList());
    QCOMPARE(ethernet.fired(), QStringList());
    QCOMPARE(live.fired(), QStringList());
    QCOMPARE(primary.fired(), QStringList());
}

void tst_Network::ethernetConfig()
{
    MqttClient client;
    Network network(client, c_base);
    Ethernet *ethernet = network.ethernet();
    AllSignals all(ethernet);
    AllSignals config(ethernet->config());

    deliver(client, QStringLiteral("/ethernet/config"), c_config);
    QCOMPARE(ethernet->method(), QStringLiteral("manual"));
    QCOMPARE(ethernet->config()->address(), QStringLiteral("192.168.5.20"));
    QCOMPARE(ethernet->config()->mask(), QStringLiteral("255.255.0.0"));
    QCOMPARE(ethernet->config()->dns1(), QStringLiteral("192.168.5.3"));
    QCOMPARE(ethernet->config()->toMap().value("netmask"), QVariant("255.255.0.0"));
    QVERIFY(!ethernet->config()->toMap().contains("interface")); // only the five address keys are kept
    QCOMPARE(ethernet->interface(), QString()); // not taken from a config message
    // The first config fires methodChanged then configChanged on Ethernet, and one signal per
    // address field on the config object, in the five fields' order.
    QCOMPARE(all.fired(), (QStringList {"methodChanged", "configChanged"}));
    QCOMPARE(config.fired(),
             (QStringList {"addressChanged", "maskChanged", "gatewayChanged", "dns0Changed", "dns1Changed"}));

    // A repeated config is announced again, while the addresses signal only real changes.
    all.clear();
    config.clear();
    deliver(client, QStringLiteral("/ethernet/config"), c_config);
    QCOMPARE(all.fired(), QStringList {"configChanged"});
    QCOMPARE(config.fired(), QStringList());

    deliver(client, QStringLiteral("/ethernet/config"),
            QByteArray(c_config).replace("192.168.5.1\"", "192.168.5.9\""));
    // Only the gateway text differs from c_config, so only gatewayChanged fires on the config
    // object.
    QCOMPARE(config.fired(), QStringList {"gatewayChanged"});

    // The USB gadget link's configuration is ignored whole.
    all.clear();
    config.clear();
    deliver(client, QStringLiteral("/ethernet/config"),
            R"({"interface": "usb0", "method": "auto", "address": "172.16.0.1"})");
    QCOMPARE(all.fired(), QStringList());
    QCOMPARE(ethernet->method(), QStringLiteral("manual"));

    // Local edits stay local.
    ethernet->config()->setAddress(QStringLiteral("192.168.5.99"));
    ethernet->setMethod(QStringLiteral("auto"));
    QCOMPARE(ethernet->config()->address(), QStringLiteral("192.168.5.99"));
    // setAddress on the config object raises nothing on Ethernet itself; only setMethod adds
    // methodChanged to the list.
    QCOMPARE(all.fired(), QStringList {"methodChanged"});
}

void tst_Network::badPayloads_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("parses");

    // Each of the four topics gets a trailing-comma object that fails to parse, an empty payload
    // and a top-level array, the last two expected to parse.
    for (const char *suffix : {"/info", "/status", "/ethernet/state", "/ethernet/config"}) {
        const QByteArray name(suffix);
        QTest::newRow((name + " malformed").constData())
            << QString::fromLatin1(suffix) << QByteArray(R"({"interface": "eth0",})") << false;
        QTest::newRow((name + " empty").constData()) << QString::fromLatin1(suffix) << QByteArray() << true;
        QTest::newRow((name + " array").constData())
            << QString::fromLatin1(suffix) << QByteArray(R"([{"interface": "eth1"}])") << true;
    }
}

void tst_Network::badPayloads()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, payload);
    QFETCH(bool, parses);

    MqttClient client;
    Network network(client, c_base);
    prime(client);

    // A parse failure must leave the primed state untouched; for payloads that parse, the expected
    // state comes from afterEmptyObject for this base and suffix.
    QVariantMap expected = snapshot(&network);
    if (parses) {
        expected = afterEmptyObject<Network>(c_base, suffix, prime);
    } else {
        // Ethernet topics lie under the network base, so both objects parse them.
        if (suffix.startsWith(QLatin1String("/ethernet")))
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression(QStringLiteral(
                                     "^\\[Network\\]\\[Ethernet\\] Failed to parse JSON message: \\S")));
        // Network's own critical line is required for every topic, in addition to Ethernet's for
        // the ethernet topics; ignoreMessage fails the row if either line is missing.
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral("^\\[Network\\] Failed to parse JSON message: \\S")));
    }
    deliver(client, suffix, payload);
    QCOMPARE(snapshot(&network), expected);
}

void tst_Network::requestsThroughBroker()
{
    ServiceSide side;
    QVERIFY(side.start(c_base));
    auto &[broker, peer, client] = side;
    Network network(client, c_base);
    Ethernet *ethernet = network.ethernet();
    client.connect();

    // On connection only the Ethernet side asks; the network side only logs.
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/ethernet/config/get")));
    QCOMPARE(side.heard(),
             (QStringList {c_base + "/ethernet/state/get [{}]", c_base + "/ethernet/config/get [{}]"}));

    // Before any state message the interface name is empty.
    peer.clear();
    // save publishes the configuration as JSON whose seven keys come out in alphabetical order
    // with four-space indentation, so this byte comparison depends on that layout.
    ethernet->save();
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/ethernet/config/set")));
    QCOMPARE(
        peer.payloads(c_base + "/ethernet/config/set").first(),
        QByteArray(
            "{\n    \"address\": \"\",\n    \"dns0\": \"\",\n    \"dns1\": \"\",\n    \"gateway\": \"\",\n"
            "    \"interface\": \"\",\n    \"method\": \"\",\n    \"netmask\": \"\"\n}\n"));

    QSignalSpy config(ethernet, &Ethernet::configChanged);
    QSignalSpy state(ethernet, &Ethernet::interfaceChanged);
    // Both messages are published before waiting; the test expects the state, published first, to
    // have been handled by the time configChanged arrives.
    QVERIFY(peer.publish(c_base + QStringLiteral("/ethernet/state"), c_state));
    QVERIFY(peer.publish(c_base + QStringLiteral("/ethernet/config"), c_config));
    QVERIFY(config.wait());
    QCOMPARE(state.count(), 1);

    // Manual: the configuration as edited, empty fields included.
    peer.clear();
    ethernet->config()->setAddress(QStringLiteral("192.168.5.21"));
    ethernet->config()->setDns1(QString());
    // The snapshot taken before save must equal the one after, so saving must not change any
    // Ethernet property.
    const QVariantMap before = snapshot(ethernet);
    ethernet->save();
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/ethernet/config/set")));
    QCOMPARE(snapshot(ethernet), before);
    const QByteArray manual = peer.payloads(c_base + "/ethernet/config/set").first();
    // The raw text must begin with the edited address; the whole payload is then compared as
    // parsed JSON, where dns1 goes out as an empty string rather than being dropped.
    QVERIFY(manual.startsWith("{\n    \"address\": \"192.168.5.21\",\n"));
    QCOMPARE(QJsonDocument::fromJson(manual),
             QJsonDocument::fromJson(R"({"interface": "eth0", "method": "manual", "address": "192.168.5.21",
                 "netmask": "255.255.0.0", "gateway": "192.168.5.1", "dns0": "192.168.5.2", "dns1": ""})"));

    // Any other method sends the five addresses empty.
    peer.clear();
    ethernet->setMethod(QStringLiteral("auto"));
    ethernet->save();
    QVERIFY(peer.waitFor(c_base + QStringLiteral("/ethernet/config/set")));
    QCOMPARE(QJsonDocument::fromJson(peer.payloads(c_base + "/ethernet/config/set").first()),
             QJsonDocument::fromJson(R"({"interface": "eth0", "method": "auto", "address": "",
                 "netmask": "", "gateway": "", "dns0": "", "dns1": ""})"));

    // A status published through the broker reaches Network too, shown by hostnameChanged and the
    // hostname read afterwards.
    QSignalSpy hostname(&network, &Network::hostnameChanged);
    QVERIFY(peer.publish(c_base + QStringLiteral("/status"), c_status));
    QVERIFY(hostname.wait());
    QCOMPARE(network.hostname(), QStringLiteral("val-07"));
}

// As these rows expect, the empty text counts as valid, and a valid address is exactly four
// dot-separated numbers up to 255 with no leading zero, blank or trailing dot.
void tst_Network::addressCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("private") << "192.168.1.20" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("broadcast") << "255.255.255.255" << true;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("leading zero") << "192.168.01.1" << false;
    QTest::newRow("three numbers") << "10.0.1" << false;
    QTest::newRow("five numbers") << "10.0.0.1.2" << false;
    QTest::newRow("trailing dot") << "10.0.0.1." << false;
    QTest::newRow("no dots") << "1234" << false;
    QTest::newRow("blank inside") << "10.0. 0.1" << false;
    QTest::newRow("host name") << "gateway.local" << false;
}

void tst_Network::addressCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IPv4::isAddress(text), valid);
}

// Besides single faults, the rows fix the order of checks: an empty address is reported before an
// empty netmask, and an empty netmask before a malformed address.
void tst_Network::configCheck_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<IPv4::Problem>("problem");

    // A passing manual configuration with gateway and dns0 empty and dns1 absent; each row changes
    // only the keys it passes to with.
    const QVariantMap good {{"address", "10.0.0.5"}, {"netmask", "255.0.0.0"}, {"gateway", ""}, {"dns0", ""}};
    // Returns a copy of good with the given keys overwritten or added, since QVariantMap::insert
    // replaces an existing key.
    const auto with = [&good](const QVariantMap &changes) {
        QVariantMap fields = good;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            fields.insert(it.key(), it.value());
        return fields;
    };
    // Only manual is checked: any other method gives NoProblem even with a junk address or an
    // empty netmask.
    QTest::newRow("auto ignores the fields") << "auto" << with({{"address", "x"}}) << IPv4::NoProblem;
    QTest::newRow("any other method too") << "dhcp" << with({{"netmask", ""}}) << IPv4::NoProblem;
    QTest::newRow("manual, gateway and DNS empty") << "manual" << good << IPv4::NoProblem;
    QTest::newRow("address empty before netmask empty")
        << "manual" << with({{"address", ""}, {"netmask", ""}}) << IPv4::AddressEmpty;
    QTest::newRow("netmask empty before a bad address")
        << "manual" << with({{"address", "1.2.3.256"}, {"netmask", ""}}) << IPv4::MaskEmpty;
    QTest::newRow("address 256") << "manual" << with({{"address", "10.0.0.256"}}) << IPv4::AddressInvalid;
    QTest::newRow("netmask syntax") << "manual" << with({{"netmask", "255.0.0"}}) << IPv4::MaskInvalid;
    QTest::newRow("netmask with a hole")
        << "manual" << with({{"netmask", "255.0.255.0"}}) << IPv4::MaskNotContiguous;
    QTest::newRow("netmask ones after zeros")
        << "manual" << with({{"netmask", "0.255.255.255"}}) << IPv4::MaskNotContiguous;
    QTest::newRow("netmask /23") << "manual" << with({{"netmask", "255.255.254.0"}}) << IPv4::NoProblem;
    QTest::newRow("netmask /32") << "manual" << with({{"netmask", "255.255.255.255"}}) << IPv4::NoProblem;
    QTest::newRow("gateway syntax") << "manual" << with({{"gateway", "10.0.0.01"}}) << IPv4::GatewayInvalid;
    QTest::newRow("gateway in the network")
        << "manual" << with({{"netmask", "255.255.255.0"}, {"gateway", "10.0.0.254"}}) << IPv4::NoProblem;
    QTest::newRow("gateway outside the network")
        << "manual" << with({{"netmask", "255.255.255.0"}, {"gateway", "10.0.1.1"}})
        << IPv4::GatewayUnreachable;
    QTest::newRow("DNS 0") << "manual" << with({{"dns0", "8.8.8"}}) << IPv4::Dns0Invalid;
    QTest::newRow("DNS 1") << "manual" << with({{"dns1", "dns.example"}}) << IPv4::Dns1Invalid;
    // A DNS server may sit outside the address's network.
    QTest::newRow("DNS elsewhere") << "manual" << with({{"dns0", "8.8.8.8"}}) << IPv4::NoProblem;
}

void tst_Network::configCheck()
{
    QFETCH(QString, method);
    QFETCH(QVariantMap, fields);
    QFETCH(IPv4::Problem, problem);
    QCOMPARE(IPv4::check(method, fields), problem);
}

QTEST_GUILESS_MAIN(tst_Network)
#include "tst_Network.moc"
