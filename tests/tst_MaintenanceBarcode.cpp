#include "MaintenanceBarcode.h"

#include <QJsonDocument>
#include <QTest>

// What a maintenance barcode applies and refuses, decided without a broker;
// tst_Presence drives the same through the controller (requests, sound, LEDs).
class TestMaintenanceBarcode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("barcode");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("obc"); // the URL set, with its password; empty for none
        QTest::addColumn<QStringList>("ethernet"); // method and the five addresses set; empty for none
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("warnings");

        const QStringList none;
        QTest::newRow("both parts") << QByteArray(
            "{\"validator\": {\"obc\": \"mqtt://obu:secret@10.0.0.5:1883\"}, \"network\": "
            "{\"eth0\": {\"method\": \"manual\", \"address\": \"10.0.0.9\", \"netmask\": "
            "\"255.255.255.0\", \"gateway\": \"10.0.0.1\", \"dns0\": \"1.1.1.1\", \"dns1\": \"\"}}}")
                                    << "eth0"
                                    << "mqtt://obu:secret@10.0.0.5:1883"
                                    << QStringList {"manual",   "10.0.0.9", "255.255.255.0",
                                                    "10.0.0.1", "1.1.1.1",  ""}
                                    << QStringList {"OBC : mqtt://obu@10.0.0.5:1883",
                                                    "Method : manual",
                                                    "Address : 10.0.0.9",
                                                    "Netmask : 255.255.255.0",
                                                    "Gateway : 10.0.0.1",
                                                    "DNS #0 : 1.1.1.1",
                                                    "DNS #1 : "}
                                    << none << none;
        // The popup names the method as read; the service is sent "auto" without addresses.
        QTest::newRow("invalid URL, method neither manual nor auto")
            << QByteArray("{\"validator\": {\"obc\": \"mqtt://[broken\"}, \"network\": {\"eth0\": "
                          "{\"method\": \"dhcp\", \"address\": \"10.0.0.9\"}}}")
            << "eth0"
            << "" << QStringList {"auto", "", "", "", "", ""}
            << QStringList {"Method : dhcp", "Address : 10.0.0.9", "Netmask : ",
                            "Gateway : ",    "DNS #0 : ",          "DNS #1 : "}
            << QStringList {"OBC : not a valid URL"}
            << QStringList {"WARN: OBC URL is not valid : mqtt://[broken"};
        QTest::newRow("interface not eth0")
            << QByteArray("{\"network\": {\"eth0\": {\"method\": \"manual\", \"address\": \"10.0.0.9\", "
                          "\"netmask\": \"255.255.255.0\"}}}")
            << "enp1s0"
            << "" << none << none << QStringList {"Ethernet : the active interface is not 'eth0' (enp1s0)"}
            << QStringList {"WARN: Active ethernet interface is not 'eth0' : enp1s0"};
        QTest::newRow("neither member")
            << QByteArray("{\"other\": {}, \"network\": {\"eth1\": {}}}") << "eth0"
            << "" << none << none << none << none;

        // Fixed settings that cannot work are refused whole.
        const auto eth0 = [](const char *members) {
            return QByteArray("{\"network\": {\"eth0\": {\"method\": \"manual\", ") + members + "}}}";
        };
        const QString refused = QStringLiteral("WARN: Ethernet configuration refused : ");
        const auto problem = [&](const char *text) {
            return std::make_pair(QStringList {QStringLiteral("Ethernet : ") + QLatin1String(text)},
                                  QStringList {refused + QLatin1String(text)});
        };
        const struct
        {
            const char *name;
            const char *members;
            const char *problem;
        } refusals[] = {
            {"manual, empty address", "\"address\": \"\", \"netmask\": \"255.255.255.0\"",
             "IPv4 address cannot be empty in 'manual' mode"},
            {"manual, malformed address", "\"address\": \"10.0.0.256\", \"netmask\": \"255.255.255.0\"",
             "IPv4 address is not a valid IP address"},
            {"manual, gateway outside the network",
             "\"address\": \"10.0.0.9\", \"netmask\": \"255.255.255.0\", \"gateway\": \"10.0.1.1\"",
             "IPv4 gateway is not in the address's network"},
        };
        for (const auto &row : refusals) {
            const auto expected = problem(row.problem);
            QTest::newRow(row.name) << eth0(row.members) << "eth0"
                                    << "" << none << none << expected.first << expected.second;
        }
        // A refused network part leaves the validator part applied.
        const auto hole = problem("IPv4 netmask is not a valid network mask");
        QTest::newRow("valid URL, netmask with a hole")
            << QByteArray("{\"validator\": {\"obc\": \"mqtt://obu:secret@10.0.0.5:1883\"}, \"network\": "
                          "{\"eth0\": {\"method\": \"manual\", \"address\": \"10.0.0.9\", "
                          "\"netmask\": \"255.0.255.0\"}}}")
            << "eth0"
            << "mqtt://obu:secret@10.0.0.5:1883" << none << QStringList {"OBC : mqtt://obu@10.0.0.5:1883"}
            << hole.first << hole.second;

        // The tolerant parse takes these with an empty host: no scheme or no host, no OBC URL.
        for (const char *url : {"hello", "10.0.0.5", " ", "http://", "mqtt:10.0.0.5", ""}) {
            QTest::newRow(qPrintable(QStringLiteral("OBC URL \"%1\"").arg(QLatin1String(url))))
                << QJsonDocument(QJsonObject {{QStringLiteral("validator"),
                                               QJsonObject {{QStringLiteral("obc"), QLatin1String(url)}}}})
                       .toJson()
                << "eth0"
                << "" << none << none << QStringList {"OBC : not a valid URL"}
                << QStringList {QStringLiteral("WARN: OBC URL is not valid : ") + QLatin1String(url)};
        }
    }

    void read()
    {
        QFETCH(QByteArray, barcode);
        QFETCH(QString, interface);
        QFETCH(QString, obc);
        QFETCH(QStringList, ethernet);
        QFETCH(QStringList, applied);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, warnings);

        const QJsonDocument document = QJsonDocument::fromJson(barcode);
        QVERIFY(document.isObject());
        const MaintenanceBarcode read = MaintenanceBarcode::read(document.object(), interface);

        QCOMPARE(read.obcUrl.has_value(), !obc.isEmpty());
        if (read.obcUrl)
            QCOMPARE(read.obcUrl->toString(), obc);
        QCOMPARE(read.ethernet.has_value(), !ethernet.isEmpty());
        if (read.ethernet) {
            const MaintenanceBarcode::Ethernet &e = *read.ethernet;
            QCOMPARE(QStringList({e.method, e.address, e.netmask, e.gateway, e.dns0, e.dns1}), ethernet);
        }
        QCOMPARE(read.applied, applied);
        QCOMPARE(read.refused, refused);
        QCOMPARE(read.warnings, warnings);
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceBarcode)
#include "tst_MaintenanceBarcode.moc"
