/*
 * Unit tests of the validator models: the card reader with its SAMs, a single SAM, the barcode
 * reader and the validator configuration. Each test feeds a model JSON objects through fromJson,
 * or writes properties by name, and checks the resulting values together with which notify signals
 * fired. Notifications spies on the notify signal of every property the model class itself
 * declares and reports the signals that fired since the last clear, so a test can assert exactly
 * what a message changed. The card reader tests also check how info and status groups in a message
 * are told apart and how replaced SAM objects are freed.
 */
#include "Model/SAM.h"
#include "Model/ValidatorBarcode.h"
#include "Model/ValidatorConfig.h"
#include "Model/ValidatorRfid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Text that does not parse yields a null document, and object() of that is an empty object, so a
// broken literal reaches the model as {}.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Watches the notify signal of every property of a model.
class Notifications
{
public:
    // Starting at propertyOffset skips QObject's own properties. Spies and names are appended in
    // step, so index i of one matches index i of the other.
    explicit Notifications(QObject *target)
    {
        const QMetaObject *meta = target->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            m_spies.push_back(std::make_unique<QSignalSpy>(target, property.notifySignal()));
            m_names.append(QString::fromLatin1(property.notifySignal().name()));
        }
    }

    // Names of the signals emitted since the last clear(), sorted.
    QStringList fired() const
    {
        // A signal counts once however often it fired, and the list is sorted, so these checks
        // ignore emission order; rfidState checks order on its own.
        QStringList names;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            if (!m_spies[i]->isEmpty())
                names.append(m_names.at(int(i)));
        }
        // A display property shares its source's signal: one name for both.
        names.removeDuplicates();
        names.sort();
        return names;
    }
    void clear()
    {
        for (auto &spy : m_spies)
            spy->clear();
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    QStringList m_names;
};

// c_info carries only info members. c_status has a "state", so its status members are read: two
// entries in "slots", and two SAM entries, the second holding nothing but its slot.
const char c_info[] = R"({"firmware": "2.1.0", "model": "CR-20", "manufacturer": "Acme", "uid": "04A1"})";
const char c_status[] = R"({"active": true, "error": "", "state": 2, "slots": [true, false],
    "sams": [{"slot": 1, "enabled": true, "unlocked": true, "atr": "3B8F", "batch": "B7", "mode": "AV2",
              "name": "SAM-A", "production": "2019-07-15", "uid": "77", "vendor": "Acme", "version": "3"},
             {"slot": 2}]})";

} // namespace

class tst_ValidatorModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rfidInfoAndStatusApartOrTogether();
    void rfidState_data();
    void rfidState();
    void rfidRepeatedStatus();
    void samReplacedButKeptUntilEventLoop();
    void samFromJson();
    void samProduction_data();
    void samProduction();
    void barcodeKeepsMissingMembers();
    void configWrites();
};

void tst_ValidatorModels::rfidInfoAndStatusApartOrTogether()
{
    ValidatorRfid rfid;
    Notifications notes(&rfid);

    rfid.fromJson(json(c_info));
    QCOMPARE(notes.fired(),
             (QStringList {"deviceUidChanged", "firmwareChanged", "manufacturerChanged", "modelChanged"}));
    QCOMPARE(rfid.firmware(), QStringLiteral("2.1.0"));
    QCOMPARE(rfid.model(), QStringLiteral("CR-20"));
    QCOMPARE(rfid.manufacturer(), QStringLiteral("Acme"));
    QCOMPARE(rfid.deviceUid(), QStringLiteral("04A1"));
    // With no status received yet, state is empty, not "Init" (which state code 0 would give).
    QCOMPARE(rfid.state(), QString());

    notes.clear();
    rfid.fromJson(json(c_status));
    QCOMPARE(notes.fired(),
             (QStringList {"activeChanged", "enabledChanged", "numberOfSlotsChanged", "samChanged",
                           "stateChanged"}));
    QCOMPARE(rfid.firmware(), QStringLiteral("2.1.0"));
    QCOMPARE(rfid.active(), true);
    QCOMPARE(rfid.state(), QStringLiteral("Searching"));
    QCOMPARE(rfid.numberOfSlots(), 2);
    QVERIFY(rfid.sam());
    QCOMPARE(rfid.sam()->slot(), 1);
    // As the validator page reads it, through the property system.
    QCOMPARE(rfid.property("sam").value<QObject *>(), rfid.sam());

    // One object carrying both groups; the error text is status, not info.
    notes.clear();
    // Worked case: state 5 gives "Error" and disables the reader. The missing "active" reads as
    // false, replacing the earlier true, and the empty "slots" and missing "sams" give 0 slots and
    // no SAM.
    rfid.fromJson(json(R"({"firmware": "2.2.0", "model": "CR-20", "manufacturer": "Acme", "uid": "04A1",
                           "state": 5, "error": "antenna", "slots": []})"));
    QCOMPARE(notes.fired(),
             (QStringList {"activeChanged", "enabledChanged", "errorChanged", "firmwareChanged",
                           "numberOfSlotsChanged", "samChanged", "stateChanged"}));
    QCOMPARE(rfid.firmware(), QStringLiteral("2.2.0"));
    QCOMPARE(rfid.error(), QStringLiteral("antenna"));
    QCOMPARE(rfid.state(), QStringLiteral("Error"));
    QCOMPARE(rfid.numberOfSlots(), 0);
    QCOMPARE(rfid.sam(), nullptr);

    // Without "state" the status members are not read at all.
    notes.clear();
    // The same members that were read above are ignored here, so error keeps "antenna" and the SAM
    // list is not touched.
    rfid.fromJson(json(R"({"error": "", "active": true, "sams": [{"slot": 3}]})"));
    QCOMPARE(notes.fired(), QStringList());
    QCOMPARE(rfid.error(), QStringLiteral("antenna"));
}

// Codes 0 to 5 map to names, and only 2 and 3 enable the reader; anything outside that range is
// "Unknown". A JSON string is not a number, so toInt gives 0 and the row reads as "Init".
void tst_ValidatorModels::rfidState_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("0") << QJsonValue(0) << "Init" << false;
    QTest::newRow("1") << QJsonValue(1) << "Idle" << false;
    QTest::newRow("2") << QJsonValue(2) << "Searching" << true;
    QTest::newRow("3") << QJsonValue(3) << "CardFound" << true;
    QTest::newRow("4") << QJsonValue(4) << "Updating" << false;
    QTest::newRow("5") << QJsonValue(5) << "Error" << false;
    QTest::newRow("6") << QJsonValue(6) << "Unknown" << false;
    QTest::newRow("9") << QJsonValue(9) << "Unknown" << false;
    QTest::newRow("-1") << QJsonValue(-1) << "Unknown" << false;
    QTest::newRow("text reads as 0") << QJsonValue(QStringLiteral("2")) << "Init" << false;
}

void tst_ValidatorModels::rfidState()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, state);
    QFETCH(bool, enabled);

    ValidatorRfid rfid;
    QStringList order;
    connect(&rfid, &ValidatorRfid::stateChanged, [&] { order << QStringLiteral("state"); });
    connect(&rfid, &ValidatorRfid::enabledChanged, [&] { order << QStringLiteral("enabled"); });

    rfid.fromJson(QJsonObject {{QStringLiteral("state"), value}});
    QCOMPARE(rfid.state(), state);
    QCOMPARE(rfid.enabled(), enabled);
    // enabled follows state, so it is notified with it, after it.
    QCOMPARE(order, (QStringList {"state", "enabled"}));
    // The static mapping agrees with what fromJson derived from the same value converted by toInt.
    QCOMPARE(ValidatorRfid::mapState(value.toInt()), state);
}

void tst_ValidatorModels::rfidRepeatedStatus()
{
    ValidatorRfid rfid;
    rfid.fromJson(json(c_info));
    rfid.fromJson(json(c_status));

    // Created after the first pair of messages, so the changes made by the initial fill are not
    // counted.
    Notifications notes(&rfid);
    rfid.fromJson(json(c_info));
    rfid.fromJson(json(c_status));
    // The SAMs are new objects every time, so only their signal repeats.
    QCOMPARE(notes.fired(), QStringList {"samChanged"});
}

void tst_ValidatorModels::samReplacedButKeptUntilEventLoop()
{
    ValidatorRfid rfid;
    rfid.fromJson(json(c_status));
    // A guarded pointer that becomes null once the old SAM is deleted, which lets the test see
    // when that happens.
    QPointer<SAM> held = rfid.sam(); // as a binding on a settings page would
    QVERIFY(held);
    QCOMPARE(held->parent(), &rfid);
    // Both SAM entries become children of the reader, including the one holding only a slot.
    QCOMPARE(rfid.findChildren<SAM *>().size(), 2);

    QSignalSpy samChanged(&rfid, &ValidatorRfid::samChanged);
    rfid.fromJson(json(c_status));
    QCOMPARE(samChanged.count(), 1);
    QVERIFY(rfid.sam() != held.data());
    QCOMPARE(rfid.sam()->name(), QStringLiteral("SAM-A"));

    // Still readable in the same turn of the event loop.
    QVERIFY(held);
    QCOMPARE(held->name(), QStringLiteral("SAM-A"));

    // The replaced SAMs are deleted only once the event loop runs, which QTRY_VERIFY gives it; the
    // count returns to the two new children.
    QTRY_VERIFY(held.isNull());
    QCOMPARE(rfid.findChildren<SAM *>().size(), 2);

    // An empty list leaves no SAM, and is still announced.
    rfid.fromJson(json(R"({"state": 1, "sams": []})"));
    QCOMPARE(samChanged.count(), 2);
    QCOMPARE(rfid.sam(), nullptr);
    QTRY_COMPARE(rfid.findChildren<SAM *>().size(), 0);
}

void tst_ValidatorModels::samFromJson()
{
    // The first, fully filled SAM entry of the status message.
    const QJsonObject full = json(c_status).value(QStringLiteral("sams")).toArray().at(0).toObject();
    SAM sam(full);
    QCOMPARE(sam.slot(), 1);
    QCOMPARE(sam.enabled(), true);
    QCOMPARE(sam.unlocked(), true);
    QCOMPARE(sam.atr(), QStringLiteral("3B8F"));
    QCOMPARE(sam.batch(), QStringLiteral("B7"));
    QCOMPARE(sam.mode(), QStringLiteral("AV2"));
    QCOMPARE(sam.name(), QStringLiteral("SAM-A"));
    QCOMPARE(sam.production(), QDate(2019, 7, 15));
    QCOMPARE(sam.uid(), QStringLiteral("77"));
    QCOMPARE(sam.vendor(), QStringLiteral("Acme"));
    QCOMPARE(sam.version(), QStringLiteral("3"));

    Notifications notes(&sam);
    sam.fromJson(full);
    QCOMPARE(notes.fired(), QStringList());

    // Every member is read: missing ones go back to empty, each notified.
    sam.fromJson(json(R"({"slot": 1, "name": "SAM-A"})"));
    QCOMPARE(notes.fired(),
             (QStringList {"atrChanged", "batchChanged", "enabledChanged", "modeChanged", "productionChanged",
                           "uidChanged", "unlockedChanged", "vendorChanged", "versionChanged"}));
    QCOMPARE(sam.unlocked(), false);
    QCOMPARE(sam.vendor(), QString());
    QVERIFY(!sam.production().isValid());
}

void tst_ValidatorModels::samProduction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    // Only a plain year-month-day date is accepted; a day-first form, a date with a time, and a
    // day that does not exist all read as no date.
    QTest::newRow("ISO date") << "2019-07-15" << QDate(2019, 7, 15);
    QTest::newRow("day first") << "15/07/2019" << QDate();
    QTest::newRow("with time") << "2019-07-15T00:00:00" << QDate();
    QTest::newRow("no such day") << "2019-02-30" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void tst_ValidatorModels::samProduction()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);

    SAM sam;
    QSignalSpy changed(&sam, &SAM::productionChanged);
    sam.fromJson(QJsonObject {{QStringLiteral("production"), text}});
    QCOMPARE(sam.production(), date);
    // An unreadable date is the same "no date" as the initial one.
    QCOMPARE(changed.count(), date.isValid() ? 1 : 0);

    // The same text again must not notify a second time, whether the date was valid or not.
    sam.fromJson(QJsonObject {{QStringLiteral("production"), text}});
    QCOMPARE(changed.count(), date.isValid() ? 1 : 0);
}

void tst_ValidatorModels::barcodeKeepsMissingMembers()
{
    ValidatorBarcode barcode;
    barcode.fromJson(json(R"({"active": true, "enabled": true, "firmware": "1.4", "manufacturer": "Acme",
                              "model": "QR-5"})"));
    QCOMPARE(barcode.active(), true);
    QCOMPARE(barcode.enabled(), true);
    QCOMPARE(barcode.firmware(), QStringLiteral("1.4"));
    QCOMPARE(barcode.manufacturer(), QStringLiteral("Acme"));
    QCOMPARE(barcode.model(), QStringLiteral("QR-5"));

    // Unlike a SAM, the barcode reader keeps every member that a message leaves out.
    Notifications notes(&barcode);
    // A status carries only the switches; the info fields stay.
    barcode.fromJson(json(R"({"active": true})"));
    QCOMPARE(notes.fired(), QStringList());
    QCOMPARE(barcode.enabled(), true);
    QCOMPARE(barcode.firmware(), QStringLiteral("1.4"));

    // Present with another type: read leniently, not skipped.
    barcode.fromJson(json(R"({"enabled": "false", "model": null})"));
    // The string "false" is not a JSON boolean and reads as false, while null reads as an empty
    // model name.
    QCOMPARE(notes.fired(), (QStringList {"enabledChanged", "modelChanged"}));
    QCOMPARE(barcode.enabled(), false);
    QCOMPARE(barcode.model(), QString());
    QCOMPARE(barcode.active(), true);
}

void tst_ValidatorModels::configWrites()
{
    ValidatorConfig config;
    Notifications notes(&config);
    // Writing the initial values (0, false, an empty URL) succeeds but fires nothing, which shows
    // these are the defaults.
    QVERIFY(config.setProperty("passbackSecs", 0));
    QVERIFY(config.setProperty("passbackQrEnabled", false));
    QVERIFY(config.setProperty("obuUrl", QUrl()));
    QCOMPARE(notes.fired(), QStringList());

    QVERIFY(config.setProperty("passbackSecs", 30));
    QVERIFY(config.setProperty("passbackQrEnabled", true));
    QVERIFY(config.setProperty("obuUrl", QUrl(QStringLiteral("mqtt://obu:1883"))));
    QCOMPARE(notes.fired(),
             (QStringList {"obuUrlChanged", "passbackQrEnabledChanged", "passbackSecsChanged"}));
    QCOMPARE(config.passbackSecs(), 30);
    QCOMPARE(config.passbackQrEnabled(), true);
    // The port comes from the parsed URL written above.
    QCOMPARE(config.obuUrl().port(), 1883);
}

// Runs the tests with a core application and no GUI; the moc include is needed because the test
// class is declared in this source file.
QTEST_GUILESS_MAIN(tst_ValidatorModels)
#include "tst_ValidatorModels.moc"
