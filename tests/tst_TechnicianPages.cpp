#include "ControllerHarness.h"
#include "ItemTree.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// The maintenance pages as a technician's finger meets them, behind the real
// controller and a real broker, with Greek as the passenger language: what
// they report, what they keep and when they let go.
using ItemTree::findItem;

namespace {
const QString c_valid = QStringLiteral("/opt/vorn/tallyport/Valid.wav");
const QString c_invalid = QStringLiteral("/opt/vorn/tallyport/Invalid.wav");
} // namespace

class tst_TechnicianPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void barcodeReportTellsWhatWasRefused_data();
    void barcodeReportTellsWhatWasRefused();
    void sessionLastsFromTheLastTouch();
    void pinPageLastsFromTheLastTouch();
    void ntpSyncUsesTheTypedServer();
    void diagnosticsPopupsHaveAWayOut_data();
    void diagnosticsPopupsHaveAWayOut();
    void reportNamesItsFolderAndCloses();
    void powerActionNamedAndEnded_data();
    void powerActionNamedAndEnded();
    void updateInstallAskedFirst();
    void displayOffTakesWhatTheStoreTakes_data();
    void displayOffTakesWhatTheStoreTakes();
    void eventLogSaysWhenNothingMatches();
    void pagesKeepTheirLanguage();
    void displayShowsTheSensorAsPercent();
    void obcUrlShownWithoutItsPassword_data();
    void obcUrlShownWithoutItsPassword();
    void volumeSamplePlaysAtTheNewVolume();
    void readersFollowTheVisit();
    void reportsOfOneMinuteBothKept();
    void leavingWithUnsavedEditsAsks_data();
    void leavingWithUnsavedEditsAsks();
    void ethernetShowsTheReportedMode();
    void addressFieldsInAutoModeSayWhy();
    void wrongPinSaysSo();
    void regionRowsStayPut();
    void updateCheckSaysItRan();
    void popupsReadAndDimAlike();
    void keyboardComesUpAfterTheFirstStartPage();

private:
    QQuickItem *screen(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QQuickItem *settings() const { return screen(QStringLiteral("Settings")); }
    QObject *settingsPart(const char *name) const { return settings()->property(name).value<QObject *>(); }
    static QQuickItem *inPopup(QObject *popup, const QString &name);
    void login();
    // A finger on the item, at fractions of its width and height.
    void tap(QQuickItem *item, qreal fx = 0.5, qreal fy = 0.5);
    void tapMenu(const QString &item);
    void typeInto(QQuickItem *field, const QString &text);
    QQuickItem *openPage(int row);
    void back();
    // Scrolls the validator page to its end, as a finger would, and taps "Configure".
    void tapConfigure(QQuickItem *validator);
    // The validator's form, opened from the menu; null if it did not open.
    QQuickItem *openConfigureForm();
    // Index of the first message on topic among those the peer saw, -1 for none.
    int indexOf(const QString &topic) const;
    // Names of the events the event log holds, newest first.
    QStringList eventNames() const;
    // Opens the Ethernet configuration from the Network page's tab.
    QQuickItem *openEthernetConfig();
    // Chooses an entry of a drop-down list with the finger.
    void choose(QQuickItem *dropDown, int index);

    BrokerFixture m_broker;
    std::unique_ptr<ControllerHarness> m_harness;
    QQuickWindow *m_window = nullptr;
};

void tst_TechnicianPages::initTestCase()
{
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qml/qtquickcontrols2.conf");
    tallyport::initResources();
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf")) >= 0);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    QVERIFY(m_broker.start());

    m_harness = std::make_unique<ControllerHarness>(
        m_broker,
        QVariantMap {{QStringLiteral("gui/locale"), QStringLiteral("el_GR")},
                     {QStringLiteral("gui/settingsPin"), QStringLiteral("4826")}});
    GUIManager &manager = m_harness->manager();
    manager.load();
    m_window = qobject_cast<QQuickWindow *>(manager.engine().rootObjects().value(0));
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The keyboard types into the focus of the active window, as the
    // device's only window always is.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(m_harness->waitConnected());
    m_harness->setValidator(QStringLiteral("degraded"));
    m_harness->send(QStringLiteral("vorn/network/ethernet/state"), R"({"interface": "eth0"})");
}

void tst_TechnicianPages::cleanupTestCase()
{
    m_harness.reset();
}

void tst_TechnicianPages::init()
{
    SessionManager &session = m_harness->manager().session();
    session.setSessionInterval(SessionManager::c_sessionMs);
    session.setWarningInterval(SessionManager::c_warningMs);
}

QQuickItem *tst_TechnicianPages::inPopup(QObject *popup, const QString &name)
{
    return popup ? findItem(popup->property("contentItem").value<QQuickItem *>(), name) : nullptr;
}

void tst_TechnicianPages::login()
{
    GUIManager &manager = m_harness->manager();
    if (manager.screen() == QLatin1String("Settings"))
        return;
    manager.setScreen(QStringLiteral("Login"));
    QQuickItem *page = screen(QStringLiteral("Login"));
    QTRY_VERIFY(page->isVisible());
    QMetaObject::invokeMethod(page, "customRightPressed", Q_ARG(QVariant, QStringLiteral("CLR")));
    for (const char *digit : {"4", "8", "2", "6"})
        QMetaObject::invokeMethod(page, "calcNumberPressed", Q_ARG(QVariant, QString::fromLatin1(digit)));
    QMetaObject::invokeMethod(page, "login");
    QTRY_COMPARE(manager.screen(), QStringLiteral("Settings"));
    QTRY_VERIFY(settings()->isVisible());
}

void tst_TechnicianPages::tap(QQuickItem *item, qreal fx, qreal fy)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // A finger taps what has come to rest: a page still sliding in, or
    // moving up as the keyboard goes, puts another item under it.
    const auto at = [&] {
        return item->mapToScene(QPointF(item->width() * fx, item->height() * fy));
    };
    QPointF centre = at();
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(20);
        const QPointF now = at();
        if (now == centre)
            break;
        centre = now;
    }
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Opens the header's options menu and taps one of its items.
void tst_TechnicianPages::tapMenu(const QString &name)
{
    QObject *menu = settingsPart("optionsMenu");
    tap(findItem(settings(), QStringLiteral("menuButton")));
    QTRY_VERIFY(menu->property("opened").toBool());
    QQuickItem *item = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && !item; ++i) {
        QQuickItem *candidate = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, candidate), Q_ARG(int, i));
        if (candidate && candidate->objectName() == name)
            item = candidate;
    }
    QVERIFY2(item, qPrintable(name));
    tap(item);
    QTRY_VERIFY(!menu->property("visible").toBool());
}

// Taps the field and types over its text on the on-screen keyboard.
void tst_TechnicianPages::typeInto(QQuickItem *field, const QString &text)
{
    tap(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QMetaObject::invokeMethod(field, "selectAll");
    QObject *keyboard = settingsPart("keyboard");
    QVERIFY(keyboard);
    for (const QChar c : text)
        QMetaObject::invokeMethod(keyboard, "press", Q_ARG(QVariant, QString(c)));
}

// Taps a row of the menu and returns the page it opened.
QQuickItem *tst_TechnicianPages::openPage(int row)
{
    QObject *stack = settingsPart("stack");
    if (!QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }))
        return nullptr;
    tap(findItem(settings(), QStringLiteral("row%1").arg(row)));
    if (!QTest::qWaitFor(
            [stack] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

// The header's back button, down to the menu; edits left unsaved are dropped.
// A tap while a popup fades out is lost, so the finger tries again.
void tst_TechnicianPages::back()
{
    QObject *stack = settingsPart("stack");
    QObject *discard = settingsPart("discardPopup");
    for (int i = 0; i < 20 && stack->property("depth").toInt() > 1; ++i) {
        QTRY_VERIFY(!stack->property("busy").toBool());
        if (discard->property("opened").toBool()) {
            tap(inPopup(discard, QStringLiteral("yesButton")));
            QTRY_VERIFY(!discard->property("visible").toBool());
            continue;
        }
        const int depth = stack->property("depth").toInt();
        tap(findItem(settings(), QStringLiteral("backButton")));
        (void)QTest::qWaitFor(
            [&] { return stack->property("depth").toInt() < depth || discard->property("opened").toBool(); },
            1000);
    }
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    QTRY_VERIFY(!stack->property("busy").toBool());
}

void tst_TechnicianPages::tapConfigure(QQuickItem *validator)
{
    QVERIFY(validator);
    const qreal end = validator->property("contentHeight").toReal() - validator->height();
    const QPointF start = validator->mapToScene(QPointF(validator->width() / 2, validator->height() * 0.8));
    // Short strokes up the page until it reaches its end.
    for (int i = 0; i < 20 && validator->property("contentY").toReal() < end - 1; ++i) {
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, start.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(m_window, (start - QPointF(0, 30 * step)).toPoint(), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, (start - QPointF(0, 300)).toPoint(),
                            10);
        QTRY_VERIFY(!validator->property("moving").toBool());
    }
    tap(findItem(validator, QStringLiteral("configureButton")));
}

QQuickItem *tst_TechnicianPages::openConfigureForm()
{
    QQuickItem *validator = openPage(0);
    if (!validator)
        return nullptr;
    tapConfigure(validator);
    QObject *stack = settingsPart("stack");
    if (!QTest::qWaitFor(
            [stack] { return stack->property("depth").toInt() == 3 && !stack->property("busy").toBool(); }))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

QStringList tst_TechnicianPages::eventNames() const
{
    QObject *log = m_harness->manager()
                       .engine()
                       .rootContext()
                       ->contextProperty(QStringLiteral("eventLogManager"))
                       .value<QObject *>();
    QStringList names;
    for (QObject *event : log->property("data").value<QList<QObject *>>())
        names << event->property("name").toString();
    return names;
}

QQuickItem *tst_TechnicianPages::openEthernetConfig()
{
    QQuickItem *network = openPage(5);
    if (!network)
        return nullptr;
    QQuickItem *ethernet = findItem(network, QStringLiteral("ethernetPage"));
    QMetaObject::invokeMethod(ethernet, "configure");
    QObject *stack = settingsPart("stack");
    if (!QTest::qWaitFor(
            [stack] { return stack->property("depth").toInt() == 3 && !stack->property("busy").toBool(); }))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

void tst_TechnicianPages::choose(QQuickItem *dropDown, int index)
{
    QVERIFY(dropDown);
    tap(dropDown);
    QObject *popup = dropDown->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem *entry = inPopup(popup, QStringLiteral("dropDownEntry%1").arg(index));
    QVERIFY(entry);
    tap(entry);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(dropDown->property("currentIndex").toInt(), index);
}

int tst_TechnicianPages::indexOf(const QString &topic) const
{
    const auto messages = m_harness->peer().messages();
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i).topic == topic)
            return i;
    }
    return -1;
}

void tst_TechnicianPages::barcodeReportTellsWhatWasRefused_data()
{
    QTest::addColumn<QByteArray>("barcode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sound");

    const QByteArray dhcp = R"("network": {"eth0": {"method": "dhcp"}})";
    QTest::newRow("invalid URL, valid eth0")
        << QByteArray(R"({"validator": {"obc": "hello"}, )" + dhcp + "}")
        << QStringLiteral("CONFIGURATION PARTLY APPLIED\nMethod : dhcp\nAddress : \nNetmask : \nGateway : \n"
                          "DNS #0 : \nDNS #1 : \n\nNOT APPLIED\nOBC : not a valid URL")
        << c_invalid;
    QTest::newRow("valid URL, refused eth0")
        << QByteArray(R"({"validator": {"obc": "mqtt://obu:secret@10.0.0.5:1883"}, "network": {"eth0": )"
                      R"({"method": "manual", "address": "", "netmask": "255.255.255.0"}}})")
        << QStringLiteral("CONFIGURATION PARTLY APPLIED\nOBC : mqtt://obu@10.0.0.5:1883\n\nNOT APPLIED\n"
                          "Ethernet : IPv4 address cannot be empty in 'manual' mode")
        << c_invalid;
    QTest::newRow("invalid URL alone") << QByteArray(R"({"validator": {"obc": "hello"}})")
                                       << QStringLiteral("NOT APPLIED\nOBC : not a valid URL") << c_invalid;
    QTest::newRow("everything applied")
        << QByteArray("{" + dhcp + "}")
        << QStringLiteral("CONFIGURATION APPLIED\nMethod : dhcp\nAddress : \nNetmask : \nGateway : \n"
                          "DNS #0 : \nDNS #1 : ")
        << c_valid;
}

// What the popup says agrees with the sound and the LEDs, and the popup has a
// visible way out.
void tst_TechnicianPages::barcodeReportTellsWhatWasRefused()
{
    QFETCH(QByteArray, barcode);
    QFETCH(QString, text);
    QFETCH(QString, sound);

    login();
    QObject *popup = settingsPart("configPopup");
    tapMenu(QStringLiteral("scanConfigItem"));
    QTRY_VERIFY(popup->property("opened").toBool());
    QCOMPARE(popup->property("text").toString(), QStringLiteral("Scan Configuration QR code"));
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/enable"), 5000));
    m_harness->setValidator(QStringLiteral("degraded"), true);

    m_harness->peer().clear();
    m_harness->send(QStringLiteral("vorn/blm/barcode/maintenance/scanned"), barcode);
    QTRY_COMPARE(popup->property("text").toString(), text);
    QVERIFY(popup->property("opened").toBool());
    const QString soundTopic = QStringLiteral("vorn/inspector/audio/play");
    QTRY_COMPARE(m_harness->peer().count(soundTopic), 1);
    QCOMPARE(QJsonDocument::fromJson(m_harness->peer().payloads(soundTopic).first())
                 .object()
                 .value(QStringLiteral("filepath"))
                 .toString(),
             sound);

    // The popup's own button closes it and turns the reader off again.
    QQuickItem *close = inPopup(popup, QStringLiteral("closeButton"));
    QVERIFY(close);
    tap(close);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/disable"), 5000));
    m_harness->setValidator(QStringLiteral("degraded"));
}

// Ten minutes (here a few seconds) without a touch end the session, not ten
// minutes after the login; the last minute warns and offers to stay.
void tst_TechnicianPages::sessionLastsFromTheLastTouch()
{
    GUIManager &manager = m_harness->manager();
    SessionManager &session = manager.session();
    session.setSessionInterval(6000);
    session.setWarningInterval(3000);
    manager.settingsLogoutRequest();
    login();
    QObject *warning = settingsPart("expiringPopup");
    QVERIFY(warning);
    QVERIFY(!warning->property("visible").toBool());

    // Working on a page: each touch gives the full time again.
    QTRY_VERIFY(session.remainingTime() < 4500);
    tap(findItem(settings(), QStringLiteral("row3")));
    QVERIFY(session.remainingTime() > 5000);
    QVERIFY(!warning->property("visible").toBool());

    // Left alone, the warning comes before the end; "Stay" keeps the session
    // and the page that was open.
    QTRY_VERIFY_WITH_TIMEOUT(warning->property("opened").toBool(), 10000);
    QVERIFY(manager.sessionExpiring());
    QCOMPARE(manager.screen(), QStringLiteral("Settings"));
    QQuickItem *stay = inPopup(warning, QStringLiteral("closeButton"));
    QVERIFY(stay);
    QCOMPARE(stay->property("text").toString(), QStringLiteral("Stay"));
    tap(stay);
    QTRY_VERIFY(!warning->property("visible").toBool());
    QVERIFY(!manager.sessionExpiring());
    QVERIFY(session.remainingTime() > 5000);
    QCOMPARE(settings()->property("stack").value<QObject *>()->property("depth").toInt(), 2);

    // An idle session still ends, and the log says how it ended.
    QTRY_VERIFY_WITH_TIMEOUT(!session.sessionActive(), 15000);
    QTRY_VERIFY(manager.screen() != QLatin1String("Settings"));
    QTRY_VERIFY(!warning->property("visible").toBool());
    QCOMPARE(eventNames().value(0), QStringLiteral("Maintenance logout (session expired)"));
    login();
    tapMenu(QStringLiteral("logoutItem"));
    QTRY_VERIFY(manager.screen() != QLatin1String("Settings"));
    QCOMPARE(eventNames().value(0), QStringLiteral("Maintenance logout"));
}

// The PIN page stays while digits are being typed and still closes when left.
void tst_TechnicianPages::pinPageLastsFromTheLastTouch()
{
    GUIManager &manager = m_harness->manager();
    manager.settingsLogoutRequest();
    QTRY_VERIFY(manager.screen() != QLatin1String("Settings"));
    manager.setLoginTimeout(4000);
    // The hidden gesture of the passenger side asks for the PIN page.
    manager.setMaintenanceScreen();
    QCOMPARE(manager.screen(), QStringLiteral("Login"));
    QQuickItem *page = screen(QStringLiteral("Login"));
    QTRY_VERIFY(page->isVisible());
    QQuickItem *pad = findItem(page, QStringLiteral("numberPad"));
    QVERIFY(pad);

    // Half-way through a PIN, past half the page's time: a digit gives it
    // its whole time again.
    tap(pad, 0.5, 0.125);
    QCOMPARE(page->property("pin").toString(), QStringLiteral("2"));
    QTRY_VERIFY(manager.screenTimeRemaining() < 1500);
    tap(pad, 0.5, 0.125);
    QCOMPARE(page->property("pin").toString(), QStringLiteral("22"));
    QVERIFY(manager.screenTimeRemaining() > 3000);
    QCOMPARE(manager.screen(), QStringLiteral("Login"));

    // Left alone, it closes.
    QTRY_VERIFY_WITH_TIMEOUT(manager.screen() != QLatin1String("Login"), 10000);
    manager.setLoginTimeout(15000);
}

// SYNC right after typing a server syncs against that server: the server is
// sent before the sync request.
void tst_TechnicianPages::ntpSyncUsesTheTypedServer()
{
    login();
    back();
    QQuickItem *region = openPage(2);
    QVERIFY(region);
    QQuickItem *field = findItem(region, QStringLiteral("ntpServerField"));
    typeInto(field, QStringLiteral("ntp.example.org"));
    m_harness->peer().clear();
    tap(findItem(region, QStringLiteral("ntpSyncButton")));

    const QString configTopic = QStringLiteral("vorn/device/clock/ntp/config/set");
    const QString syncTopic = QStringLiteral("vorn/device/clock/ntp/sync");
    QVERIFY(m_harness->peer().waitFor(syncTopic, 5000));
    QVERIFY(m_harness->peer().waitFor(configTopic, 5000));
    QCOMPARE(QJsonDocument::fromJson(m_harness->peer().payloads(configTopic).first())
                 .object()
                 .value(QStringLiteral("server"))
                 .toString(),
             QStringLiteral("ntp.example.org"));
    QVERIFY2(indexOf(configTopic) < indexOf(syncTopic), "the sync request went before the server");
    back();
}

// The sample that follows a slide of the volume plays at the new volume.
void tst_TechnicianPages::volumeSamplePlaysAtTheNewVolume()
{
    login();
    back();
    m_harness->send(QStringLiteral("vorn/board/audio"), R"({"mute": false})");
    QQuickItem *audio = openPage(3);
    QVERIFY(audio);
    QQuickItem *slider = findItem(audio, QStringLiteral("volumeSlider"));
    QVERIFY(slider);
    QTRY_VERIFY(slider->isEnabled());
    m_harness->peer().clear();

    // A finger slides the handle to about a third and lets go.
    const qreal left = slider->property("leftPadding").toReal();
    const qreal width = slider->property("availableWidth").toReal();
    const qreal y = slider->height() / 2;
    const qreal from = slider->property("visualPosition").toReal();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier,
                      slider->mapToScene(QPointF(left + width * from, y)).toPoint());
    for (int step = 1; step <= 5; ++step) {
        const qreal at = from + (0.3 - from) * step / 5;
        QTest::mouseMove(m_window, slider->mapToScene(QPointF(left + width * at, y)).toPoint());
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier,
                        slider->mapToScene(QPointF(left + width * 0.3, y)).toPoint());

    const QString setTopic = QStringLiteral("vorn/inspector/audio/set");
    const QString playTopic = QStringLiteral("vorn/inspector/audio/play");
    QVERIFY(m_harness->peer().waitFor(playTopic, 5000));
    QVERIFY(m_harness->peer().waitFor(setTopic, 5000));
    const int volume = qRound(slider->property("value").toReal());
    QVERIFY2(volume > 20 && volume < 40, qPrintable(QString::number(volume)));
    QCOMPARE(QJsonDocument::fromJson(m_harness->peer().payloads(setTopic).first())
                 .object()
                 .value(QStringLiteral("internal"))
                 .toObject()
                 .value(QStringLiteral("volume"))
                 .toInt(),
             volume);
    QVERIFY2(indexOf(setTopic) < indexOf(playTopic), "the sample was asked for before the new volume");
    back();
}

void tst_TechnicianPages::obcUrlShownWithoutItsPassword_data()
{
    QTest::addColumn<QString>("typedUrl"); // empty: the URL is left alone
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("URL untouched") << QString() << "obc-gateway.transit.example.org"
                                   << "obc"
                                   << "secret";
    QTest::newRow("host changed") << "mqtt://obc@10.0.0.7:1883"
                                  << "10.0.0.7"
                                  << "obc"
                                  << "secret";
    QTest::newRow("password typed") << "mqtt://obc:other@10.0.0.7:1883"
                                    << "10.0.0.7"
                                    << "obc"
                                    << "other";
    QTest::newRow("another user") << "mqtt://guest@10.0.0.7:1883"
                                  << "10.0.0.7"
                                  << "guest"
                                  << "";
}

// The OBC URL field never shows the password, reads from its start, and a
// save keeps the password unless the technician gave another.
void tst_TechnicianPages::obcUrlShownWithoutItsPassword()
{
    QFETCH(QString, typedUrl);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);

    m_harness->send(QStringLiteral("vorn/blm/config"),
                    R"({"blm": {"obu_host": "obc-gateway.transit.example.org", "obu_username": "obc", )"
                    R"("obu_password": "secret", "obu_port": "1883"}, )"
                    R"("validator": {"passbackTime": "120", "qr_passback": "true"}})");
    login();
    back();
    QQuickItem *form = openConfigureForm();
    QVERIFY(form);
    QQuickItem *url = findItem(form, QStringLiteral("urlField"));
    QVERIFY(url);

    QCOMPARE(url->property("text").toString(),
             QStringLiteral("mqtt://obc@obc-gateway.transit.example.org:1883"));
    // Longer than the field: its start, the scheme, is what shows.
    QVERIFY(url->property("contentWidth").toReal() > url->width());
    QRectF first;
    QMetaObject::invokeMethod(url, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
    QVERIFY2(first.x() >= url->property("leftPadding").toReal() - 1, qPrintable(QString::number(first.x())));

    if (typedUrl.isEmpty())
        typeInto(findItem(form, QStringLiteral("passbackBox"))->property("contentItem").value<QQuickItem *>(),
                 QStringLiteral("30"));
    else
        typeInto(url, typedUrl);
    m_harness->peer().clear();
    tap(findItem(form, QStringLiteral("saveButton")));
    const QString setTopic = QStringLiteral("vorn/blm/config/set");
    QVERIFY(m_harness->peer().waitFor(setTopic, 5000));
    const QJsonObject blm = QJsonDocument::fromJson(m_harness->peer().payloads(setTopic).first())
                                .object()
                                .value(QStringLiteral("blm"))
                                .toObject();
    QCOMPARE(blm.value(QStringLiteral("obu_host")).toString(), host);
    QCOMPARE(blm.value(QStringLiteral("obu_username")).toString(), user);
    QCOMPARE(blm.value(QStringLiteral("obu_password")).toString(), password);
    back();
}

void tst_TechnicianPages::diagnosticsPopupsHaveAWayOut_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("offTopic");

    QTest::newRow("card reader") << "button_rfid"
                                 << "Tap a card"
                                 << "vorn/rfid/disable";
    QTest::newRow("barcode reader") << "button_barcode"
                                    << "Scan a barcode"
                                    << "vorn/barcode/disable";
}

// The reader tests wait for a card or a barcode that may never come: their
// popups close with a button, which also turns the reader off.
void tst_TechnicianPages::diagnosticsPopupsHaveAWayOut()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, offTopic);

    login();
    back();
    QQuickItem *page = openPage(1);
    QVERIFY(page);
    QObject *message = page->property("messagePopup").value<QObject *>();
    tap(findItem(page, button));
    QTRY_VERIFY(message->property("opened").toBool());
    QCOMPARE(message->property("text").toString(), text);
    m_harness->setValidator(QStringLiteral("degraded"), true);
    m_harness->peer().clear();
    tap(inPopup(message, QStringLiteral("closeButton")));
    QTRY_VERIFY(!message->property("visible").toBool());
    QVERIFY(m_harness->peer().waitFor(offTopic, 5000));
    m_harness->setValidator(QStringLiteral("degraded"));
    back();
}

// The saved report is named where it lies, and its popup closes with a button.
void tst_TechnicianPages::reportNamesItsFolderAndCloses()
{
    login();
    back();
    QQuickItem *page = openPage(1);
    QVERIFY(page);
    QObject *result = page->property("resultPopup").value<QObject *>();
    tap(findItem(page, QStringLiteral("button_finish")));
    QTRY_VERIFY(result->property("opened").toBool());
    const QString path = result->property("text").toString().section(QLatin1Char('\n'), 1);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir::current().canonicalPath());
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    tap(inPopup(result, QStringLiteral("closeButton")));
    QTRY_VERIFY(!result->property("visible").toBool());
    // A saved report ends the diagnostics.
    QTRY_COMPARE(settingsPart("stack")->property("depth").toInt(), 1);
}

void tst_TechnicianPages::powerActionNamedAndEnded_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("notice");

    QTest::addColumn<QString>("event");

    // The busy screen speaks the passengers' language, as its header does.
    QTest::newRow("reboot") << "rebootItem"
                            << "Reboot the device\n\nAre you sure?"
                            << "vorn/inspector/power/reboot/request/1"
                            << "Επανεκκίνηση"
                            << "The device did not reboot. It is still running."
                            << "Reboot did not happen";
    QTest::newRow("shutdown") << "shutdownItem"
                              << "Shut down the device\n\nAre you sure?"
                              << "vorn/inspector/power/shutdown/request/1"
                              << "Τερματισμός Λειτουργίας"
                              << "The device did not shut down. It is still running."
                              << "Shutdown did not happen";
}

// The question names the action; a reboot or shutdown that never comes ends
// its busy screen with a message and the maintenance pages back.
void tst_TechnicianPages::powerActionNamedAndEnded()
{
    QFETCH(QString, item);
    QFETCH(QString, question);
    QFETCH(QString, topic);
    QFETCH(QString, busy);
    QFETCH(QString, notice);
    QFETCH(QString, event);

    GUIManager &manager = m_harness->manager();
    manager.setPowerBusyTimeout(5000);
    login();
    back();
    QObject *confirmation = settingsPart("confirmation");
    tapMenu(item);
    QTRY_VERIFY(confirmation->property("opened").toBool());
    QCOMPARE(confirmation->property("text").toString(), question);
    m_harness->peer().clear();
    tap(inPopup(confirmation, QStringLiteral("yesButton")));
    QTRY_COMPARE(manager.screen(), QStringLiteral("Busy"));
    QCOMPARE(manager.message(), busy);
    QCOMPARE(
        findItem(screen(QStringLiteral("Busy")), QStringLiteral("busyMessage"))->property("text").toString(),
        busy);
    QVERIFY(m_harness->peer().waitFor(topic, 10000));

    QObject *noticePopup = settingsPart("noticePopup");
    QTRY_VERIFY_WITH_TIMEOUT(noticePopup->property("opened").toBool(), 20000);
    QCOMPARE(manager.screen(), QStringLiteral("Settings"));
    QCOMPARE(noticePopup->property("text").toString(), notice);
    QCOMPARE(eventNames().value(0), event);
    tap(inPopup(noticePopup, QStringLiteral("closeButton")));
    QTRY_VERIFY(!noticePopup->property("visible").toBool());
    manager.setPowerBusyTimeout(30000);
}

// Install restarts the device, so it asks first; Check waits while installing.
void tst_TechnicianPages::updateInstallAskedFirst()
{
    login();
    back();
    m_harness->send(QStringLiteral("vorn/device/status"),
                    R"({"service": true, "update": {"software": {"current": "1.0.4", "pending": "1.0.5"}}})");
    QQuickItem *page = openPage(6);
    QVERIFY(page);
    QQuickItem *install = findItem(page, QStringLiteral("installButton"));
    QQuickItem *check = findItem(page, QStringLiteral("checkButton"));
    QTRY_VERIFY(install->isEnabled());
    QVERIFY(check->isEnabled());

    const QString installTopic = QStringLiteral("vorn/device/update/software/install");
    m_harness->peer().clear();
    QObject *confirmation = page->property("installConfirmation").value<QObject *>();
    tap(install);
    QTRY_VERIFY(confirmation->property("opened").toBool());
    QCOMPARE(confirmation->property("text").toString(),
             QStringLiteral("Install the update\n1.0.5\n\nAre you sure?"));
    tap(inPopup(confirmation, QStringLiteral("noButton")));
    QTRY_VERIFY(!confirmation->property("visible").toBool());
    m_harness->sync();
    QCOMPARE(m_harness->peer().count(installTopic), 0);
    tap(install);
    QTRY_VERIFY(confirmation->property("opened").toBool());
    tap(inPopup(confirmation, QStringLiteral("yesButton")));
    QVERIFY(m_harness->peer().waitFor(installTopic, 5000));

    m_harness->send(QStringLiteral("vorn/device/update/software/progress"),
                    R"({"message": "Installing", "progress": 40, "version": "1.0.5"})");
    QTRY_VERIFY(!check->isEnabled());
    back();
}

void tst_TechnicianPages::displayOffTakesWhatTheStoreTakes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // -1: unchanged
    QTest::addColumn<bool>("hint");

    QTest::newRow("the store's limit") << "35791" << 35791 << false;
    QTest::newRow("a day, more than the store takes") << "86400" << -1 << true;
    QTest::newRow("one over the limit") << "35792" << -1 << true;
    QTest::newRow("nothing") << "" << -1 << true;
}

// The page offers the range the store accepts; anything else is refused on
// the page, where the technician sees it, not silently in the store.
void tst_TechnicianPages::displayOffTakesWhatTheStoreTakes()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(bool, hint);

    GUIManager &manager = m_harness->manager();
    manager.setDisplayOffMin(3);
    login();
    back();
    QQuickItem *display = openPage(4);
    QVERIFY(display);
    QQuickItem *box = findItem(display, QStringLiteral("offBox"));
    QCOMPARE(box->property("to").toInt(), 35791);
    QQuickItem *input = box->property("contentItem").value<QQuickItem *>();
    typeInto(input, typed.isEmpty() ? QStringLiteral("7") : typed);
    if (typed.isEmpty())
        QMetaObject::invokeMethod(settingsPart("keyboard"), "press",
                                  Q_ARG(QVariant, QStringLiteral("\u232b")));
    QMetaObject::invokeMethod(settingsPart("keyboard"), "press", Q_ARG(QVariant, QStringLiteral("\u23ce")));
    // Typed is not saved: Save is.
    QCOMPARE(manager.displayOffMin(), 3);
    QQuickItem *save = findItem(display, QStringLiteral("saveButton"));
    QCOMPARE(save->isEnabled(), stored >= 0);
    if (stored >= 0)
        tap(save);
    QCOMPARE(manager.displayOffMin(), stored < 0 ? 3 : stored);
    QQuickItem *problem = findItem(display, QStringLiteral("offBoxProblem"));
    QCOMPARE(problem->isVisible(), hint);
    if (hint)
        QCOMPARE(problem->property("text").toString(),
                 QStringLiteral("Enter a whole number from 0 to 35791"));
    QVERIFY(!m_harness->log().contains(QStringLiteral("[Config] WARN: Refusing")));
    back();
    manager.setDisplayOffMin(3);
}

void tst_TechnicianPages::eventLogSaysWhenNothingMatches()
{
    login();
    back();
    QQuickItem *log = openPage(7);
    QVERIFY(log);
    QQuickItem *list = findItem(log, QStringLiteral("eventList"));
    QQuickItem *none = findItem(log, QStringLiteral("noEvents"));
    QTRY_VERIFY(list->property("count").toInt() > 0);
    QVERIFY(!none->isVisible());
    // The severity choice filtered nothing: it is gone rather than misleading.
    QVERIFY(!findItem(log, QStringLiteral("severityBox")));

    typeInto(findItem(log, QStringLiteral("searchField")), QStringLiteral("no-such-event"));
    QTRY_COMPARE(list->property("count").toInt(), 0);
    QVERIFY(none->isVisible());
    QCOMPARE(none->property("text").toString(), QStringLiteral("No events match the search and period."));
    tap(findItem(log, QStringLiteral("clearButton")));
    QTRY_VERIFY(list->property("count").toInt() > 0);
    QVERIFY(!none->isVisible());
    back();
}

// Under a Greek passenger language the maintenance pages stay English
// throughout: popup buttons, dates and numbers included.
void tst_TechnicianPages::pagesKeepTheirLanguage()
{
    GUIManager &manager = m_harness->manager();
    QCOMPARE(manager.language(), QStringLiteral("el_GR"));
    login();
    back();

    QObject *confirmation = settingsPart("confirmation");
    tapMenu(QStringLiteral("restartItem"));
    QTRY_VERIFY(confirmation->property("opened").toBool());
    QCOMPARE(inPopup(confirmation, QStringLiteral("yesButton"))->property("text").toString(),
             QStringLiteral("Yes"));
    QCOMPARE(inPopup(confirmation, QStringLiteral("noButton"))->property("text").toString(),
             QStringLiteral("No"));
    tap(inPopup(confirmation, QStringLiteral("noButton")));
    QTRY_VERIFY(!confirmation->property("visible").toBool());

    QQuickItem *log = openPage(7);
    QVERIFY(log);
    QQuickItem *list = findItem(log, QStringLiteral("eventList"));
    QTRY_VERIFY(list->property("count").toInt() > 0);
    QVariant time;
    QMetaObject::invokeMethod(log, "timeText", Q_RETURN_ARG(QVariant, time),
                              Q_ARG(QVariant, QDateTime(QDate(2026, 12, 13), QTime(9, 5))));
    QCOMPARE(time.toString(), QStringLiteral("13-Dec-26 09:05"));
    back();

    // A day of passback reads as a number of seconds, not as 86.4.
    m_harness->send(QStringLiteral("vorn/blm/config"),
                    R"({"blm": {"obu_host": "10.0.0.5"}, "validator": {"passbackTime": "86400"}})");
    QQuickItem *form = openConfigureForm();
    QVERIFY(form);
    QCOMPARE(findItem(form, QStringLiteral("passbackBox"))
                 ->property("contentItem")
                 .value<QQuickItem *>()
                 ->property("text")
                 .toString(),
             QStringLiteral("86400"));
    back();
}

void tst_TechnicianPages::displayShowsTheSensorAsPercent()
{
    login();
    back();
    QQuickItem *display = openPage(4);
    QVERIFY(display);
    m_harness->send(QStringLiteral("vorn/board/display"),
                    R"({"brightness": 60, "sensor": 49, "mode": "auto"})");
    QTRY_COMPARE(findItem(display, QStringLiteral("sensorText"))->property("text").toString(),
                 QStringLiteral("49 %"));
    back();
}

// No reader reads during a visit unless a page waits for it, the same way
// every time; a result that comes anyway is a passenger's, who hears and sees it.
void tst_TechnicianPages::readersFollowTheVisit()
{
    GUIManager &manager = m_harness->manager();
    manager.settingsLogoutRequest();
    QTRY_VERIFY(manager.screen() != QLatin1String("Settings"));
    m_harness->setValidator(QStringLiteral("degraded"), true);
    m_harness->peer().clear();
    login();
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/rfid/disable"), 5000));
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/disable"), 5000));
    // The service reports each state it is asked for, as it would.
    m_harness->setValidator(QStringLiteral("degraded"));

    m_harness->peer().clear();
    m_harness->send(QStringLiteral("vorn/blm/rfid/scanned"),
                    R"({"transaction": {"result": true, "type": 2, "denyReason": {"id": 0}}})");
    QCOMPARE(manager.screen(), QStringLiteral("Valid"));
    const QString soundTopic = QStringLiteral("vorn/inspector/audio/play");
    QVERIFY(m_harness->peer().waitFor(soundTopic, 5000));
    QCOMPARE(QJsonDocument::fromJson(m_harness->peer().payloads(soundTopic).first())
                 .object()
                 .value(QStringLiteral("filepath"))
                 .toString(),
             c_valid);
    QTRY_COMPARE_WITH_TIMEOUT(manager.screen(), QStringLiteral("Settings"), 6000);
    QTRY_VERIFY(settings()->isVisible());

    // The configuration scan turns the barcode reader on the second time as the first.
    QObject *popup = settingsPart("configPopup");
    for (int i = 0; i < 2; ++i) {
        m_harness->peer().clear();
        tapMenu(QStringLiteral("scanConfigItem"));
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/enable"), 5000));
        m_harness->setValidator(QStringLiteral("degraded"), true);
        tap(inPopup(popup, QStringLiteral("closeButton")));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/disable"), 5000));
        m_harness->setValidator(QStringLiteral("degraded"));
    }

    // The card test has the card reader while it waits.
    back();
    QQuickItem *page = openPage(1);
    QVERIFY(page);
    QObject *message = page->property("messagePopup").value<QObject *>();
    m_harness->peer().clear();
    tap(findItem(page, QStringLiteral("button_rfid")));
    QTRY_VERIFY(message->property("opened").toBool());
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/rfid/enable"), 5000));
    m_harness->setValidator(QStringLiteral("degraded"), true);
    tap(inPopup(message, QStringLiteral("closeButton")));
    QTRY_VERIFY(!message->property("visible").toBool());
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/rfid/disable"), 5000));
    m_harness->setValidator(QStringLiteral("degraded"));
    back();

    // The end of the visit gives the passengers both.
    m_harness->peer().clear();
    tapMenu(QStringLiteral("logoutItem"));
    QTRY_COMPARE(manager.screen(), QStringLiteral("ScanScreens"));
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/rfid/enable"), 5000));
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/enable"), 5000));
}

// A test done again within the minute keeps the first report, and each
// popup names its own file.
void tst_TechnicianPages::reportsOfOneMinuteBothKept()
{
    login();
    back();
    QStringList paths;
    QStringList contents;
    for (int i = 0; i < 2; ++i) {
        QQuickItem *page = openPage(1);
        QVERIFY(page);
        QObject *result = page->property("resultPopup").value<QObject *>();
        tap(findItem(page, QStringLiteral("button_finish")));
        QTRY_VERIFY(result->property("opened").toBool());
        paths << result->property("text").toString().section(QLatin1Char('\n'), 1);
        QFile file(paths.last());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(paths.last()));
        contents << QString::fromUtf8(file.readAll());
        tap(inPopup(result, QStringLiteral("closeButton")));
        QTRY_COMPARE(settingsPart("stack")->property("depth").toInt(), 1);
    }
    QVERIFY2(paths.at(0) != paths.at(1), qPrintable(paths.at(0)));
    for (int i = 0; i < 2; ++i) {
        QFile file(paths.at(i));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), contents.at(i));
        QVERIFY(QFileInfo(paths.at(i)).fileName().startsWith(QLatin1String("TestReport_")));
    }
}

void tst_TechnicianPages::leavingWithUnsavedEditsAsks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("topic"); // what Save sends, empty for the store
    QTest::newRow("validator configuration") << "validator"
                                             << "vorn/blm/config/set";
    QTest::newRow("display") << "display" << QString();
    QTest::newRow("region") << "region"
                            << "vorn/device/clock/ntp/config/set";
    QTest::newRow("ethernet mode") << "ethernet"
                                   << "vorn/network/ethernet/config/set";
}

// One rule on every page: Save saves, and leaving with edits not saved asks
// first, by the header's arrow or the page's own Back; nothing is sent or
// stored unless Save is tapped.
void tst_TechnicianPages::leavingWithUnsavedEditsAsks()
{
    QFETCH(QString, page);
    QFETCH(QString, topic);

    GUIManager &manager = m_harness->manager();
    manager.setDisplayOffMin(3);
    m_harness->send(QStringLiteral("vorn/blm/config"),
                    R"({"blm": {"obu_host": "10.0.0.5"}, "validator": {"passbackTime": "120"}})");
    m_harness->send(QStringLiteral("vorn/network/ethernet/config"),
                    R"({"interface": "eth0", "method": "manual", "address": "10.0.0.9", )"
                    R"("netmask": "255.255.255.0", "gateway": "10.0.0.1"})");
    login();
    back();
    QObject *stack = settingsPart("stack");
    QObject *discard = settingsPart("discardPopup");

    const auto open = [&]() -> QQuickItem * {
        if (page == QLatin1String("validator")) {
            QQuickItem *validator = openPage(0);
            tapConfigure(validator);
            if (!QTest::qWaitFor([stack] {
                    return stack->property("depth").toInt() == 3 && !stack->property("busy").toBool();
                }))
                return nullptr;
            return stack->property("currentItem").value<QQuickItem *>();
        }
        if (page == QLatin1String("ethernet"))
            return openEthernetConfig();
        return openPage(page == QLatin1String("display") ? 4 : 2);
    };
    const auto edit = [&](QQuickItem *form) {
        if (page == QLatin1String("validator"))
            typeInto(
                findItem(form, QStringLiteral("passbackBox"))->property("contentItem").value<QQuickItem *>(),
                QStringLiteral("30"));
        else if (page == QLatin1String("display"))
            typeInto(findItem(form, QStringLiteral("offBox"))->property("contentItem").value<QQuickItem *>(),
                     QStringLiteral("7"));
        else if (page == QLatin1String("region"))
            typeInto(findItem(form, QStringLiteral("ntpServerField")), QStringLiteral("ntp.example.net"));
        else
            choose(findItem(form, QStringLiteral("modeBox")), 0);
        // The keyboard's Enter puts it away; it saves nothing.
        if (page != QLatin1String("ethernet"))
            QMetaObject::invokeMethod(settingsPart("keyboard"), "press",
                                      Q_ARG(QVariant, QStringLiteral("\u23ce")));
        QTRY_VERIFY(!settings()->property("keyboardShown").toBool());
    };

    QQuickItem *form = open();
    QVERIFY(form);
    const int depth = stack->property("depth").toInt();
    m_harness->peer().clear();
    edit(form);
    QVERIFY(form->property("unsaved").toBool());

    // Asked, by the header's arrow and by the page's own Back; "No" stays
    // with the edit.
    QStringList ways {QStringLiteral("header")};
    if (findItem(form, QStringLiteral("backButton")))
        ways << QStringLiteral("page");
    for (const QString &way : ways) {
        tap(way == QLatin1String("header") ? findItem(settings(), QStringLiteral("backButton"))
                                           : findItem(form, QStringLiteral("backButton")));
        QTRY_VERIFY(discard->property("opened").toBool());
        QCOMPARE(discard->property("text").toString(),
                 QStringLiteral("Discard changes?\n\nWhat you changed on this page is not saved."));
        tap(inPopup(discard, QStringLiteral("noButton")));
        QTRY_VERIFY(!discard->property("visible").toBool());
        QCOMPARE(stack->property("depth").toInt(), depth);
        QVERIFY(form->property("unsaved").toBool());
    }
    // "Yes" leaves without a word to anyone.
    tap(findItem(settings(), QStringLiteral("backButton")));
    QTRY_VERIFY(discard->property("opened").toBool());
    tap(inPopup(discard, QStringLiteral("yesButton")));
    QTRY_COMPARE(stack->property("depth").toInt(), depth - 1);
    QTRY_VERIFY(!discard->property("visible").toBool());
    m_harness->sync();
    if (!topic.isEmpty())
        QCOMPARE(m_harness->peer().count(topic), 0);
    QCOMPARE(manager.displayOffMin(), 3);
    back();

    // Saved, it leaves without asking.
    form = open();
    QVERIFY(form);
    edit(form);
    tap(findItem(form, QStringLiteral("saveButton")));
    if (topic.isEmpty())
        QCOMPARE(manager.displayOffMin(), 7);
    else
        QVERIFY(m_harness->peer().waitFor(topic, 5000));
    if (stack->property("depth").toInt() == depth) {
        QTRY_VERIFY(!form->property("unsaved").toBool());
        tap(findItem(settings(), QStringLiteral("backButton")));
        QTRY_COMPARE(stack->property("depth").toInt(), depth - 1);
        QVERIFY(!discard->property("visible").toBool());
    }
    back();
    manager.setDisplayOffMin(3);
}

// The mode shown is the one the device reports: one chosen and not saved is
// neither sent nor shown again.
void tst_TechnicianPages::ethernetShowsTheReportedMode()
{
    m_harness->send(QStringLiteral("vorn/network/ethernet/config"),
                    R"({"interface": "eth0", "method": "manual", "address": "10.0.0.9", )"
                    R"("netmask": "255.255.255.0", "gateway": "10.0.0.1"})");
    login();
    back();
    QQuickItem *form = openEthernetConfig();
    QVERIFY(form);
    QQuickItem *mode = findItem(form, QStringLiteral("modeBox"));
    QCOMPARE(mode->property("currentIndex").toInt(), 1);
    m_harness->peer().clear();
    choose(mode, 0);
    QObject *ethernet = form->property("ethernet").value<QObject *>();
    QCOMPARE(ethernet->property("method").toString(), QStringLiteral("manual"));
    back();
    m_harness->sync();
    QCOMPARE(m_harness->peer().count(QStringLiteral("vorn/network/ethernet/config/set")), 0);

    form = openEthernetConfig();
    QVERIFY(form);
    QCOMPARE(findItem(form, QStringLiteral("modeBox"))->property("currentIndex").toInt(), 1);
    back();
}

// In "auto" the address fields are greyed without their line and the page
// says why; the check's message closes with a button of its own.
void tst_TechnicianPages::addressFieldsInAutoModeSayWhy()
{
    m_harness->send(QStringLiteral("vorn/network/ethernet/config"),
                    R"({"interface": "eth0", "method": "auto", "address": "10.0.0.9", )"
                    R"("netmask": "255.255.255.0", "gateway": ""})");
    login();
    back();
    QQuickItem *form = openEthernetConfig();
    QVERIFY(form);
    QQuickItem *address = findItem(form, QStringLiteral("addressField"));
    QQuickItem *hint = findItem(form, QStringLiteral("autoHint"));
    QVERIFY(!address->isEnabled());
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->property("text").toString(),
             QStringLiteral("In 'auto' mode the network gives the addresses; choose 'manual' to type them."));
    QVERIFY(!address->property("background").value<QQuickItem *>()->isVisible());
    const QColor greyed = address->property("color").value<QColor>();
    const QPointF centre = address->mapToScene(QPointF(address->width() / 2, address->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QVERIFY(!address->hasActiveFocus());

    choose(findItem(form, QStringLiteral("modeBox")), 1);
    QVERIFY(address->isEnabled());
    QVERIFY(!hint->isVisible());
    QVERIFY(address->property("background").value<QQuickItem *>()->isVisible());
    QVERIFY(address->property("color").value<QColor>() != greyed);

    typeInto(address, QStringLiteral("10.0.0.256"));
    tap(findItem(form, QStringLiteral("saveButton")));
    QObject *info = form->property("infoPopup").value<QObject *>();
    QTRY_VERIFY(info->property("opened").toBool());
    QCOMPARE(info->property("text").toString(), QStringLiteral("IPv4 address is not a valid IP address"));
    QQuickItem *close = inPopup(info, QStringLiteral("closeButton"));
    QVERIFY(close);
    tap(close);
    QTRY_VERIFY(!info->property("visible").toBool());
    back();
}

// A refused PIN says so in the field, in the screen's language, until the next digit.
void tst_TechnicianPages::wrongPinSaysSo()
{
    GUIManager &manager = m_harness->manager();
    manager.settingsLogoutRequest();
    QTRY_VERIFY(manager.screen() != QLatin1String("Settings"));
    manager.setMaintenanceScreen();
    QQuickItem *page = screen(QStringLiteral("Login"));
    QTRY_VERIFY(page->isVisible());
    QQuickItem *pad = findItem(page, QStringLiteral("numberPad"));
    QQuickItem *text = findItem(page, QStringLiteral("pinText"));
    for (int i = 0; i < 3; ++i)
        tap(pad, 0.5, 0.125);
    tap(findItem(page, QStringLiteral("loginButton")));
    QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Λάθος κωδικός"));
    QCOMPARE(manager.screen(), QStringLiteral("Login"));
    tap(pad, 0.5, 0.125);
    QCOMPARE(text->property("text").toString(), QStringLiteral("2"));
    manager.setMaintenanceScreen();
    QTRY_VERIFY(manager.screen() != QLatin1String("Login"));
}

// A language without a flag moves no row of the Region page.
void tst_TechnicianPages::regionRowsStayPut()
{
    GUIManager &manager = m_harness->manager();
    login();
    back();
    QQuickItem *region = openPage(2);
    QVERIFY(region);
    QQuickItem *flag = findItem(region, QStringLiteral("languageFlag"));
    QQuickItem *below = findItem(region, QStringLiteral("currencyText"));
    QQuickItem *locale = findItem(region, QStringLiteral("localeBox"));
    QVERIFY(flag->isVisible());
    const qreal y = below->mapToScene(QPointF(0, 0)).y();
    choose(locale, 0);
    QTRY_COMPARE(manager.language(), QStringLiteral("en_US"));
    QTRY_VERIFY(!flag->isVisible());
    QCOMPARE(below->mapToScene(QPointF(0, 0)).y(), y);
    choose(locale, 2);
    QTRY_COMPARE(manager.language(), QStringLiteral("el_GR"));
    QTRY_VERIFY(flag->isVisible());
    QCOMPARE(below->mapToScene(QPointF(0, 0)).y(), y);
    back();
}

// Check says that it runs and what it found, and waits while a download or
// an installation runs.
void tst_TechnicianPages::updateCheckSaysItRan()
{
    login();
    back();
    m_harness->send(QStringLiteral("vorn/device/status"),
                    R"({"service": true, "update": {"software": {"current": "1.0.4", "pending": ""}}})");
    QQuickItem *page = openPage(6);
    QVERIFY(page);
    QQuickItem *check = findItem(page, QStringLiteral("checkButton"));
    QQuickItem *result = findItem(page, QStringLiteral("checkResult"));
    QTRY_VERIFY(check->isEnabled());
    QCOMPARE(result->property("text").toString(), QString());

    m_harness->peer().clear();
    tap(check);
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/device/software/check"), 5000));
    QCOMPARE(result->property("text").toString(), QStringLiteral("Checking for updates..."));
    QVERIFY(!check->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(result->property("text").toString().startsWith(QLatin1String("Checked at ")),
                             10000);
    QVERIFY2(result->property("text").toString().endsWith(QLatin1String(": no update is available")),
             qPrintable(result->property("text").toString()));
    QVERIFY(check->isEnabled());

    m_harness->send(QStringLiteral("vorn/device/update/software/progress"),
                    R"({"message": "Downloading 3/10", "progress": 30, "version": "1.0.5"})");
    QTRY_VERIFY(!check->isEnabled());
    back();
}

// A tip and an open list read as well as the page; the serial port dialog
// dims the page as every other popup does.
void tst_TechnicianPages::popupsReadAndDimAlike()
{
    login();
    back();
    QQuickItem *display = openPage(4);
    QVERIFY(display);
    QQuickItem *label = findItem(display, QStringLiteral("offLabel"));
    tap(label);
    QObject *tip = label->findChild<QObject *>(QStringLiteral("tip"));
    QVERIFY(tip);
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("background").value<QQuickItem *>()->property("color").value<QColor>().alpha(),
             255);
    QStringList problems = ItemTree::contrastProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QMetaObject::invokeMethod(tip, "close");
    QTRY_VERIFY(!tip->property("visible").toBool());

    QQuickItem *mode = findItem(display, QStringLiteral("modeBox"));
    tap(mode);
    QObject *list = mode->property("popup").value<QObject *>();
    QTRY_VERIFY(list->property("opened").toBool());
    QVERIFY(inPopup(list, QStringLiteral("dropDownEntry%1").arg(mode->property("currentIndex").toInt())));
    problems = ItemTree::contrastProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QMetaObject::invokeMethod(list, "close");
    QTRY_VERIFY(!list->property("visible").toBool());
    back();

    // The same corner of the diagnostics page under two popups.
    QQuickItem *page = openPage(1);
    QVERIFY(page);
    const QPoint corner(5, 790);
    QObject *question = page->property("questionPopup").value<QObject *>();
    tap(findItem(page, QStringLiteral("button_speaker")));
    QTRY_VERIFY(question->property("opened").toBool());
    const QColor underQuestion = m_window->grabWindow().pixelColor(corner);
    tap(inPopup(question, QStringLiteral("noButton")));
    QTRY_VERIFY(!question->property("visible").toBool());
    QObject *serial = page->property("serialPopup").value<QObject *>();
    tap(findItem(page, QStringLiteral("button_serial")));
    QTRY_VERIFY(serial->property("opened").toBool());
    QCOMPARE(m_window->grabWindow().pixelColor(corner), underQuestion);
    QMetaObject::invokeMethod(serial, "cancel");
    QTRY_VERIFY(!serial->property("visible").toBool());
    back();
}

// The first-start page and the maintenance pages each have a keyboard panel:
// once the serial number is typed and confirmed on the first, a field tapped
// on a maintenance page still brings its keyboard up.
void tst_TechnicianPages::keyboardComesUpAfterTheFirstStartPage()
{
    GUIManager &manager = m_harness->manager();
    manager.settingsLogoutRequest();
    manager.setScreen(QStringLiteral("InitPage"));
    QQuickItem *init = screen(QStringLiteral("InitPage"));
    QTRY_VERIFY(init->isVisible());
    QQuickItem *serial = findItem(init, QStringLiteral("serialField"));
    QObject *keys = init->property("keyboard").value<QObject *>();
    tap(serial);
    QTRY_VERIFY(init->property("keyboardShown").toBool());
    QMetaObject::invokeMethod(serial, "selectAll");
    for (const QChar c : QStringLiteral("K87654321\u23ce"))
        QMetaObject::invokeMethod(keys, "press", Q_ARG(QVariant, QString(c)));
    QObject *confirmation = init->property("confirmation").value<QObject *>();
    QTRY_VERIFY(confirmation->property("opened").toBool());
    tap(inPopup(confirmation, QStringLiteral("yesButton")));
    QTRY_VERIFY(!confirmation->property("visible").toBool());
    QTRY_COMPARE(manager.deviceId(), QStringLiteral("K87654321"));
    QTRY_VERIFY(manager.screen() != QLatin1String("InitPage"));

    login();
    back();
    QQuickItem *form = openConfigureForm();
    QVERIFY(form);
    QQuickItem *box
        = findItem(form, QStringLiteral("shutdownBox"))->property("contentItem").value<QQuickItem *>();
    tap(box);
    QTRY_VERIFY(box->hasActiveFocus());
    QTRY_VERIFY(settings()->property("keyboardShown").toBool());
    QQuickItem *panel = settingsPart("keyboard")->property("panel").value<QQuickItem *>();
    QTRY_VERIFY(panel->isVisible() && panel->property("active").toBool());
    back();
}

QTEST_MAIN(tst_TechnicianPages)

#include "tst_TechnicianPages.moc"
