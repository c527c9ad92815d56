/*
 * Drives the login and settings screens of a real GUIManager, loaded through ControllerHarness
 * against a BrokerFixture. It calls QML functions with QMetaObject::invokeMethod and reads QML
 * properties to check their effect. initTestCase loads the window once, and every later slot
 * shares that window, the harness and the collected QML warnings. Each slot therefore starts with
 * login(), often followed by backToMenu(), and most end with the settings stack back at depth 1.
 * Traffic is checked through the harness's send, peer and log. capture renders pages per language
 * into the screenshots directory and fails on texts that do not fit, on contrast problems and on
 * any QML warning.
 */
#include "ControllerHarness.h"
#include "ItemTree.h"

#include "Model/IPv4.h"

#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QProcess>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

// The technician's screens behind the real controller: PIN login against the
// session, the menu and its options, and every page rendered in both
// languages to build/screenshots/ with its texts checked to fit.
using ItemTree::findItem;

// QtTest runs these private slots in declaration order, so each slot inherits the screen, language
// and stack that the earlier ones leave. The private helpers wrap the QML stack, the menu and
// input.
class tst_SettingsScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginDeniedThenGranted();
    void menuOpensOnePageAndReturnsOnLeaving();
    void optionsConfirmBeforeActing();
    void validatorSaveFollowsChanges();
    void audioAndDisplayReachTheirServices();
    void regionFollowsLocaleAndZone();
    void regionReadsTheZoneOncePerChange();
    void barcodeTestCountsOnlyTheBarcodeReader();
    void ethernetFormRefusesWhatCannotWork();
    void translatorSeesEveryText();
    // Supplies the rows; QtTest runs capture once per row.
    void capture_data();
    void capture();
    void logoutLeavesSettings();

private:
    // Searches the whole content tree of the window by objectName and returns whatever findItem
    // gives when no item has that name.
    QQuickItem *screen(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QQuickItem *settingsStack() const;
    // Scans a QML Menu's items by objectName and returns null when none matches.
    static QObject *menuItem(QObject *menu, const QString &name);
    QQuickItem *currentPage() const;
    void login();
    void openPage(int index);
    void waitForImages();
    QStringList fitProblems() const;
    void tap(QQuickItem *item);
    void typeInto(QQuickItem *field, const QString &text);
    QQuickItem *pushedPage(int depth);
    void backToMenu();

    // Started in initTestCase, before the harness is built from it.
    BrokerFixture m_broker;
    // Reset in cleanupTestCase, so the controller goes while the broker fixture still exists.
    std::unique_ptr<ControllerHarness> m_harness;
    // The engine's single root object, checked in initTestCase. It is not owned here.
    QQuickWindow *m_window = nullptr;
    // Filled by the engine's warnings signal. capture clears it for each row and fails if any
    // arrive during that row.
    QStringList m_warnings;
};

void tst_SettingsScreens::initTestCase()
{
    // Set before any QML loads, so the controls style reads its configuration from the resources.
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qml/qtquickcontrols2.conf");
    // Set before the harness exists, so anything that reads the application name or version during
    // load sees these values.
    QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
    tallyport::initResources();
    // Registers the bundled font and makes it the default, so text measurements in fitProblems and
    // the screenshots do not depend on the host's fonts. addApplicationFont returns -1 on failure.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf")) >= 0);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    // mkpath also succeeds when the directory already exists; capture writes each PNG into it.
    QVERIFY(QDir().mkpath(QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots")));
    // The broker must be running before the harness is built from it.
    QVERIFY(m_broker.start());
    // The time command of the region page is the recorded stand-in.
    qputenv("PATH", QByteArray(TALLYPORT_SOURCE_DIR "/tools/stand-ins/bin:") + qgetenv("PATH"));

    // These settings start the interface in Greek and set the PIN that login() later types digit
    // by digit.
    m_harness = std::make_unique<ControllerHarness>(
        m_broker,
        QVariantMap {{QStringLiteral("gui/locale"), QStringLiteral("el_GR")},
                     {QStringLiteral("gui/settingsPin"), QStringLiteral("4826")}});
    GUIManager &manager = m_harness->manager();
    // Connected before load(), so warnings raised during the first load are kept. Nothing clears
    // them until the first capture row.
    connect(&manager.engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            m_warnings << w.toString();
    });
    manager.load();
    // Exactly one root object is expected, and it must be the window that every helper searches.
    QCOMPARE(manager.engine().rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(manager.engine().rootObjects().first());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The keyboard types into the focused field of the active window only,
    // as on the device, where the one window is always active.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Waits for the harness's connection before any message is sent or awaited.
    QVERIFY(m_harness->waitConnected());
    // The validator state set here is the one optionsConfirmBeforeActing restores after its
    // temporary change.
    m_harness->setValidator(QStringLiteral("degraded"));
}

void tst_SettingsScreens::cleanupTestCase()
{
    // Destroys the controller while the broker fixture is still alive.
    m_harness.reset();
}

QQuickItem *tst_SettingsScreens::settingsStack() const
{
    // Looked up under the Settings screen only; callers that dereference the result assume that
    // screen exists.
    return findItem(screen(QStringLiteral("Settings")), QStringLiteral("settingsStack"));
}

QObject *tst_SettingsScreens::menuItem(QObject *menu, const QString &name)
{
    // count and itemAt are reached through the meta-object because the menu is a QML object. count
    // is read again on every pass.
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = nullptr;
        // If the call fails, item stays null and the loop moves on to the next index.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (item && item->objectName() == name)
            return item;
    }
    return nullptr;
}

QQuickItem *tst_SettingsScreens::currentPage() const
{
    QQuickItem *stack = settingsStack();
    // The StackView's currentItem, or null when no stack is found.
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

void tst_SettingsScreens::login()
{
    GUIManager &manager = m_harness->manager();
    // Already on Settings means nothing to do, so slots can call this one after another.
    if (manager.screen() == QLatin1String("Settings"))
        return;
    manager.setScreen(QStringLiteral("Login"));
    QQuickItem *page = screen(QStringLiteral("Login"));
    QTRY_VERIFY(page->isVisible());
    // CLR first clears anything an earlier test left in the entry, then the four digits of the
    // configured PIN are typed.
    QMetaObject::invokeMethod(page, "customRightPressed", Q_ARG(QVariant, QStringLiteral("CLR")));
    for (const char *digit : {"4", "8", "2", "6"})
        QMetaObject::invokeMethod(page, "calcNumberPressed", Q_ARG(QVariant, QString::fromLatin1(digit)));
    QMetaObject::invokeMethod(page, "login");
    // Waits for the screen switch that the accepted PIN causes.
    QTRY_COMPARE(manager.screen(), QStringLiteral("Settings"));
}

void tst_SettingsScreens::openPage(int index)
{
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    // Waiting for an idle stack before the call and after it keeps each opening separate from the
    // previous transition.
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
    QVariant opened;
    QMetaObject::invokeMethod(settings, "openPage", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, index));
    // openPage returns false when it opens nothing, for example for an index with no document.
    QVERIFY(opened.toBool());
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::waitForImages()
{
    // Allows up to ten seconds, longer than the QTRY default, for images to finish loading before
    // a grab.
    QTRY_VERIFY_WITH_TIMEOUT(!ItemTree::imagesLoading(m_window), 10000);
}

// A finger on the middle of the item.
void tst_SettingsScreens::tap(QQuickItem *item)
{
    QVERIFY(item && item->isVisible());
    // The centre is taken in scene coordinates because mouseClick expects window positions;
    // toPoint rounds to whole pixels.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Taps the field and types over its text on the on-screen keyboard.
void tst_SettingsScreens::typeInto(QQuickItem *field, const QString &text)
{
    tap(field);
    // Waits until the tap has given the field focus before any key is pressed.
    QTRY_VERIFY(field->hasActiveFocus());
    // selectAll makes the first pressed key replace the old text, so the field ends up holding
    // exactly text.
    QMetaObject::invokeMethod(field, "selectAll");
    QObject *keyboard = screen(QStringLiteral("Settings"))->property("keyboard").value<QObject *>();
    QVERIFY(keyboard);
    // Presses one key per character, each passed as a one-character string.
    for (const QChar c : text)
        QMetaObject::invokeMethod(keyboard, "press", Q_ARG(QVariant, QString(c)));
}

// A test that failed half-way may have left pages open.
void tst_SettingsScreens::backToMenu()
{
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    // At most four backs, which covers the deepest stack used here (three), each sent only once
    // the stack is idle. The checks after the loop fail if depth 1 is still not reached.
    for (int i = 0; i < 4 && settingsStack()->property("depth").toInt() > 1; ++i) {
        QTRY_VERIFY(!settingsStack()->property("busy").toBool());
        QMetaObject::invokeMethod(settings, "back");
    }
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

QQuickItem *tst_SettingsScreens::pushedPage(int depth)
{
    // qWaitFor gives up after its default timeout; the caller then receives null and its QVERIFY
    // fails.
    if (!QTest::qWaitFor([&] {
            return settingsStack()->property("depth").toInt() == depth
                && !settingsStack()->property("busy").toBool();
        }))
        return nullptr;
    // The page on top once the stack has settled at the requested depth.
    return currentPage();
}

// Texts must fit their box and stay within the screen's width; inside a
// scrolling page they may run below the visible part.
QStringList tst_SettingsScreens::fitProblems() const
{
    QStringList problems;
    const auto overlay = m_window->contentItem()->childItems();
    // Every visible text item under the content item, as ItemTree collects them.
    for (QQuickItem *item : ItemTree::visibleTextItems(m_window->contentItem())) {
        const QString text = item->property("text").toString();
        // Empty or fully transparent texts show nothing and are skipped.
        if (text.isEmpty() || item->opacity() == 0)
            continue;
        const QString what = QStringLiteral("\"%1\" (%2)").arg(text, item->objectName());
        // contentWidth and contentHeight are the space the text needs, compared below with the
        // item's own box.
        const qreal w = item->property("contentWidth").toReal();
        const qreal h = item->property("contentHeight").toReal();
        // truncated catches elision, which the size check alone would miss because an elided text
        // is shortened to fit.
        if (item->property("truncated").toBool())
            problems << what + QStringLiteral(" is cut");
        // One pixel of slack absorbs rounding: content 120.4 wide in a 120-wide box passes, while
        // 121.5 is reported.
        if (w > item->width() + 1 || h > item->height() + 1)
            problems << what
                    + QStringLiteral(" needs %1x%2 in a box of %3x%4")
                          .arg(w)
                          .arg(h)
                          .arg(item->width())
                          .arg(item->height());
        // Maps only the part that can be drawn, clipped to the box, so an overlong text is not
        // reported a second time as leaving the screen.
        const QRectF onScreen
            = item->mapRectToScene(QRectF(0, 0, qMin(w, item->width()), qMin(h, item->height())));
        // Wholly outside it: a neighbouring tab of a swipe view, not drawn.
        const bool shown = onScreen.intersects(QRectF(0, 0, m_window->width(), m_window->height()));
        // With one pixel of slack, on a 480-wide window a text starting at x -0.5 passes and one
        // reaching 482 is reported.
        if (shown && (onScreen.left() < -1 || onScreen.right() > m_window->width() + 1))
            problems << what + QStringLiteral(" leaves the screen");
    }
    Q_UNUSED(overlay);
    return problems;
}

void tst_SettingsScreens::loginDeniedThenGranted()
{
    GUIManager &manager = m_harness->manager();
    manager.setScreen(QStringLiteral("Login"));
    QQuickItem *page = screen(QStringLiteral("Login"));
    QTRY_VERIFY(page->isVisible());
    QQuickItem *button = findItem(page, QStringLiteral("loginButton"));
    QVERIFY(button);
    // With nothing typed, the login button must be disabled.
    QVERIFY(!button->isEnabled());

    auto press = [page](const char *key) {
        QMetaObject::invokeMethod(page, "calcNumberPressed", Q_ARG(QVariant, QString::fromLatin1(key)));
    };
    press("1");
    press("2");
    // Once digits are entered, the button is enabled.
    QVERIFY(button->isEnabled());
    // The left custom key removes the last digit, so the entry "12" becomes "1".
    QMetaObject::invokeMethod(page, "customLeftPressed", Q_ARG(QVariant, QStringLiteral("\u2190")));
    QCOMPARE(page->property("pin").toString(), QStringLiteral("1"));
    // CLR empties the entry, which disables the button again.
    QMetaObject::invokeMethod(page, "customRightPressed", Q_ARG(QVariant, QStringLiteral("CLR")));
    QCOMPARE(page->property("pin").toString(), QString());
    QVERIFY(!button->isEnabled());

    // A wrong PIN: the entry empties, the block shakes, the screen stays.
    for (const char *digit : {"4", "8", "2", "7"})
        press(digit);
    // The animation played on refusal. It is fetched before the login call so its running state
    // can be read straight after.
    QObject *shake = page->property("shake").value<QObject *>();
    QVERIFY(shake);
    QMetaObject::invokeMethod(page, "login");
    // The refusal is checked through the log line, waiting until it appears.
    QTRY_VERIFY(m_harness->log().contains(QStringLiteral("[QML] Settings access denied")));
    QCOMPARE(page->property("pin").toString(), QString());
    QVERIFY(shake->property("running").toBool());
    QCOMPARE(manager.screen(), QStringLiteral("Login"));

    // Hiding the block forgets what was typed.
    press("9");
    manager.setScreen(QStringLiteral("ScanScreens"));
    QTRY_VERIFY(!page->isVisible());
    QCOMPARE(page->property("pin").toString(), QString());

    // Types the right PIN, which must switch to Settings and log the grant.
    login();
    QVERIFY(m_harness->log().contains(QStringLiteral("[QML] Settings access granted")));
}

void tst_SettingsScreens::menuOpensOnePageAndReturnsOnLeaving()
{
    login();
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    QTRY_VERIFY(settings->isVisible());
    // On arrival the stack holds only the menu.
    QQuickItem *stack = settingsStack();
    QCOMPARE(stack->property("depth").toInt(), 1);

    // Two quick taps on rows: only the first opens a page.
    QVariant first, second;
    // Index 3 is the Audio page, as the title check below confirms.
    QMetaObject::invokeMethod(settings, "openPage", Q_RETURN_ARG(QVariant, first), Q_ARG(QVariant, 3));
    // Called without waiting, while the first push is still under way.
    QMetaObject::invokeMethod(settings, "openPage", Q_RETURN_ARG(QVariant, second), Q_ARG(QVariant, 4));
    QVERIFY(first.toBool());
    QVERIFY(!second.toBool());
    // Depth 2 means the menu plus exactly one page.
    QCOMPARE(stack->property("depth").toInt(), 2);
    QQuickItem *title = findItem(settings, QStringLiteral("headerTitle"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("Audio"));

    // Leaving and coming back shows the menu again.
    m_harness->manager().setScreen(QStringLiteral("Login"));
    QTRY_VERIFY(!settings->isVisible());
    // Leaving Settings pops the stack back to the menu before the screen is shown again.
    QCOMPARE(stack->property("depth").toInt(), 1);
    m_harness->manager().setScreen(QStringLiteral("Settings"));
    QTRY_VERIFY(settings->isVisible());
    // The header shows the menu's title again.
    QCOMPARE(title->property("text").toString(), QStringLiteral("Settings"));

    // A page whose document is not in the bundle leaves the menu as it is.
    QVariant missing;
    // Resetting openedIndex ensures that the earlier Audio opening cannot be what refuses index
    // 99.
    settings->setProperty("openedIndex", -1);
    QMetaObject::invokeMethod(settings, "openPage", Q_RETURN_ARG(QVariant, missing), Q_ARG(QVariant, 99));
    QVERIFY(!missing.toBool());
    QCOMPARE(stack->property("depth").toInt(), 1);
}

void tst_SettingsScreens::optionsConfirmBeforeActing()
{
    login();
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    QTRY_VERIFY(settings->isVisible());
    // All three are properties of the Settings screen; the QVERIFY below stops the test before a
    // null object is used.
    QObject *menu = settings->property("optionsMenu").value<QObject *>();
    QObject *confirmation = settings->property("confirmation").value<QObject *>();
    QObject *configPopup = settings->property("configPopup").value<QObject *>();
    QVERIFY(menu && confirmation && configPopup);

    // "Reboot" asks first; "No" does nothing.
    QObject *reboot = menuItem(menu, QStringLiteral("rebootItem"));
    QVERIFY(reboot);
    // Emits triggered directly, as a tap on the entry would.
    QMetaObject::invokeMethod(reboot, "triggered");
    QTRY_VERIFY(confirmation->property("opened").toBool());
    // The reboot count is taken before answering, so a request sent by No would show up as a
    // difference.
    const int before = m_harness->peer().count(QStringLiteral("vorn/inspector/system/reboot"));
    QMetaObject::invokeMethod(confirmation, "buttonNoPressed");
    // The dialog is closed explicitly after the No answer; the screen and the reboot count must
    // then be unchanged.
    QMetaObject::invokeMethod(confirmation, "close");
    QTRY_VERIFY(!confirmation->property("visible").toBool());
    QCOMPARE(m_harness->manager().screen(), QStringLiteral("Settings"));
    QCOMPARE(m_harness->peer().count(QStringLiteral("vorn/inspector/system/reboot")), before);

    // The configuration popup keeps the barcode reader on while it is open.
    QObject *scan = menuItem(menu, QStringLiteral("scanConfigItem"));
    QMetaObject::invokeMethod(scan, "triggered");
    QTRY_VERIFY(configPopup->property("opened").toBool());
    // Opening the popup must send the enable request within five seconds.
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/enable"), 5000));
    // Called with true while the popup is open; the plain call after it restores the state set in
    // initTestCase.
    m_harness->setValidator(QStringLiteral("degraded"), true);
    QMetaObject::invokeMethod(configPopup, "close");
    // Closing the popup must send the disable request.
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/disable"), 5000));
    m_harness->setValidator(QStringLiteral("degraded"));

    // Emitting the manager's signal directly must reopen the popup.
    emit m_harness->manager().barcodeConfigurationApplied(
        {QStringLiteral("OBC URL : http://127.0.0.1:8080")});
    QTRY_VERIFY(configPopup->property("opened").toBool());
    // The text is a heading line followed by each applied line on its own line.
    QCOMPARE(configPopup->property("text").toString(),
             QStringLiteral("CONFIGURATION APPLIED\nOBC URL : http://127.0.0.1:8080"));
    QMetaObject::invokeMethod(configPopup, "close");
    QTRY_VERIFY(!configPopup->property("visible").toBool());
}

void tst_SettingsScreens::validatorSaveFollowsChanges()
{
    login();
    // Index 0 is the validator page, whose configure button pushes a third page.
    openPage(0);
    QQuickItem *validator = currentPage();
    QVERIFY(validator);
    QQuickItem *configure = findItem(validator, QStringLiteral("configureButton"));
    QVERIFY(configure);
    QMetaObject::invokeMethod(configure, "clicked");
    // Depth 3 is the menu, the validator page and the configuration page.
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 3);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
    QQuickItem *config = currentPage();
    QQuickItem *save = findItem(config, QStringLiteral("saveButton"));
    QObject *shutdownBox = config->property("shutdownBox").value<QObject *>();
    QVERIFY(save && shutdownBox);

    // The stored delay is the reference: Save is enabled only while the typed value differs from
    // it, so 60 typed as 65 enables it and 60 typed back disables it.
    const int stored = m_harness->manager().shutdownDelaySec();
    QQuickItem *shutdownText = shutdownBox->property("contentItem").value<QQuickItem *>();
    QVERIFY(!save->isEnabled());
    typeInto(shutdownText, QString::number(stored + 5));
    QVERIFY(save->isEnabled());
    typeInto(shutdownText, QString::number(stored));
    QVERIFY(!save->isEnabled());

    // Typed, not committed by Enter or a change of focus: Save takes it all the same.
    typeInto(shutdownText, QString::number(stored + 5));
    // Tapped straight after typing, with no Enter and no focus change, so Save must read the
    // field's text itself.
    tap(save);
    QCOMPARE(m_harness->manager().shutdownDelaySec(), stored + 5);
    // Saving pops back to the validator page.
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 2);
    // Puts the stored delay back, so later tests and the screenshots start from it.
    m_harness->manager().setShutdownDelaySec(stored);
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
}

void tst_SettingsScreens::audioAndDisplayReachTheirServices()
{
    login();
    LogCapture &log = m_harness->log();

    // Releasing the volume slider sets the volume, then plays the sample at it.
    openPage(3);
    QQuickItem *audio = currentPage();
    QObject *slider = audio->property("volumeSlider").value<QObject *>();
    QVERIFY(slider);
    // Cleared so the lookups below only see lines produced by this release.
    log.clear();
    // Sets the slider value first, because volumeReleased is called directly instead of by a
    // finger.
    slider->setProperty("value", 40);
    QMetaObject::invokeMethod(audio, "volumeReleased", Q_ARG(QVariant, 40));
    // Both lines are found by index. The play line must come after the set line, and the check on
    // set makes sure it was logged at all.
    const int played = log.indexOf(QStringLiteral("[Inspector] Playing audio file (card='internal') : "
                                                  "/opt/vorn/tallyport/Valid.wav"));
    const int set = log.indexOf(QStringLiteral("[Inspector] Setting 'internal' audio volume : 40%"));
    QVERIFY(set >= 0);
    QVERIFY(played > set);
    // back pops the page; depth 1 is the menu again.
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);

    // The display page has the board report its sensor only while it is open.
    log.clear();
    openPage(4);
    // A number typed is saved by Save, not by the keyboard's Enter.
    QObject *offBox = currentPage()->property("offBox").value<QObject *>();
    QVERIFY(offBox);
    const int offMin = m_harness->manager().displayOffMin();
    typeInto(offBox->property("contentItem").value<QQuickItem *>(), QString::number(offMin + 7));
    // The keyboard's return key, pressed while the field holds the new number, must not store it.
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings"))->property("keyboard").value<QObject *>(),
                              "press", Q_ARG(QVariant, QStringLiteral("\u23ce")));
    QCOMPARE(m_harness->manager().displayOffMin(), offMin);
    // Save is what stores the number.
    tap(findItem(currentPage(), QStringLiteral("saveButton")));
    QCOMPARE(m_harness->manager().displayOffMin(), offMin + 7);
    // Restored for later tests.
    m_harness->manager().setDisplayOffMin(offMin);
    // While the page is open, the monitor must have started with a 1000 ms period and must not
    // have stopped.
    QVERIFY(log.contains(QStringLiteral("[Board] Monitor started : 1000 msec(s)")));
    QVERIFY(!log.contains(QStringLiteral("[Board] Monitor stopped")));
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    // Leaving the page must stop the monitor.
    QTRY_VERIFY(log.contains(QStringLiteral("[Board] Monitor stopped")));
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::regionFollowsLocaleAndZone()
{
    login();
    GUIManager &manager = m_harness->manager();
    // Greek is set first, so the locale box and the flag are checked from a known language
    // whatever earlier tests left.
    manager.setLanguage(QStringLiteral("el_GR"));
    openPage(2);
    QQuickItem *region = currentPage();
    QObject *localeBox = region->property("localeBox").value<QObject *>();
    QObject *zoneBox = region->property("timezoneBox").value<QObject *>();
    QVERIFY(localeBox && zoneBox);
    QCOMPARE(localeBox->property("currentText").toString(), QStringLiteral("el_GR"));
    // The flag follows the selected locale.
    QCOMPARE(findItem(region, QStringLiteral("languageFlag"))->property("source").toString(),
             QStringLiteral("qrc:/qml/images/Flags/gr.png"));

    // Opening the page reads the zone list and the current zone.
    QTRY_COMPARE(zoneBox->property("currentText").toString(), QStringLiteral("Europe/Vienna"));

    // Choosing a locale switches the whole interface's language.
    localeBox->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(localeBox, "activated", Q_ARG(int, 1));
    // Index 1 of the locale box is the Irish English locale, and the whole manager switches to it.
    QCOMPARE(manager.language(), QStringLiteral("en_IE"));
    // The currency sample follows the new locale, with the euro sign before the amount.
    QCOMPARE(findItem(region, QStringLiteral("currencyText"))->property("text").toString(),
             QStringLiteral("\u20ac0.99"));
    // Greek is restored before leaving the page.
    manager.setLanguage(QStringLiteral("el_GR"));
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::regionReadsTheZoneOncePerChange()
{
    login();
    backToMenu();
    // Holds the record file and is removed when the test returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString calls = dir.filePath(QStringLiteral("calls"));
    // The time command writes the arguments of each call to this file. The variable is unset again
    // before the test leaves.
    qputenv("TIMEDATECTL_STANDIN_ARGS", calls.toLocal8Bit());
    const auto queries = [&calls] {
        QFile file(calls);
        // No file yet means no call has been made, which gives an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        // One entry per call: its arguments, recorded one per line in brackets.
        QStringList result;
        const QStringList records
            = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
        for (const QString &record : records) {
            QStringList arguments = record.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (QString &argument : arguments)
                argument = argument.mid(1, argument.size() - 2);
            result << arguments.join(QLatin1Char(' '));
        }
        return result;
    };

    openPage(2);
    QQuickItem *region = currentPage();
    QVERIFY(region && settingsStack()->property("depth").toInt() == 2);
    QObject *zoneBox = region->property("timezoneBox").value<QObject *>();
    QTRY_COMPARE(zoneBox->property("currentText").toString(), QStringLiteral("Europe/Vienna"));
    // Opening the page must run the command exactly once, with status.
    QCOMPARE(queries(), QStringList {QStringLiteral("status")});

    // Bindings evaluated again (a language change) run no command.
    GUIManager &manager = m_harness->manager();
    manager.setLanguage(QStringLiteral("en_IE"));
    manager.setLanguage(QStringLiteral("el_GR"));
    // Whatever the change left queued has run once the barrier's answer is in.
    m_harness->sync();
    // Still exactly one call after two language changes.
    QCOMPARE(queries().size(), 1);

    // A chosen zone is set, and the page reads the zone again once.
    // The two recorded zones; the empty last line of the list is no choice.
    QCOMPARE(zoneBox->property("count").toInt(), 2);
    // Chooses the first of the two zones.
    const int index = 0;
    zoneBox->setProperty("currentIndex", index);
    QMetaObject::invokeMethod(zoneBox, "activated", Q_ARG(int, index));
    // Read without waiting, so the set and status calls must already have been made when activated
    // returns.
    const QStringList after = queries();
    QCOMPARE(after.filter(QStringLiteral("set-timezone")).size(), 1);
    // The clock's own look before setting, then the page's one read.
    QVERIFY2(after.filter(QStringLiteral("status")).size() <= 3, qPrintable(after.join(QLatin1Char('|'))));
    // The recorded system kept its zone, and the page says so.
    QCOMPARE(zoneBox->property("currentText").toString(), QStringLiteral("Europe/Vienna"));
    // Unset so later tests do not write to the directory that is about to be removed.
    qunsetenv("TIMEDATECTL_STANDIN_ARGS");
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::barcodeTestCountsOnlyTheBarcodeReader()
{
    login();
    backToMenu();
    openPage(1);
    QQuickItem *page = currentPage();
    QVERIFY(page && settingsStack()->property("depth").toInt() == 2);
    // diagnostics is a property of the manager. Its barcodeScan text is cleared so only this
    // test's result is seen.
    QObject *diagnostics = m_harness->manager().property("diagnostics").value<QObject *>();
    QVERIFY(diagnostics);
    diagnostics->setProperty("barcodeScan", QString());
    QObject *message = page->property("messagePopup").value<QObject *>();

    // Starts the barcode test, which opens the message popup and enables the reader.
    tap(findItem(page, QStringLiteral("button_barcode")));
    QTRY_VERIFY(message->property("opened").toBool());
    QVERIFY(m_harness->peer().waitFor(QStringLiteral("vorn/barcode/enable"), 5000));
    // A card tapped on the reader that stays on is no barcode read.
    // Handled once sent: the harness waits for the controller's answer behind it.
    m_harness->send(QStringLiteral("vorn/blm/rfid/scanned"),
                    R"({"transaction": {"result": true, "type": 2, "fareProductName": "Purse"}})");
    // The card read leaves the barcode result empty and the popup open.
    QCOMPARE(diagnostics->property("barcodeScan").toString(), QString());
    QVERIFY(message->property("opened").toBool());
    m_harness->send(QStringLiteral("vorn/blm/barcode/scanned"),
                    R"({"transaction": {"result": true, "type": 0}})");
    // The barcode read gives OK and closes the popup.
    QTRY_COMPARE(diagnostics->property("barcodeScan").toString(), QStringLiteral("OK"));
    QTRY_VERIFY(!message->property("visible").toBool());

    // With no test running, a barcode read counts for nothing here: it is a
    // passenger's, who gets the result screen before the pages come back.
    diagnostics->setProperty("barcodeScan", QString());
    m_harness->send(QStringLiteral("vorn/blm/barcode/scanned"),
                    R"({"transaction": {"result": true, "type": 0}})");
    QCOMPARE(diagnostics->property("barcodeScan").toString(), QString());
    // Without a running test, the read switches to the Valid screen at once, and Settings must
    // return within six seconds.
    QCOMPARE(m_harness->manager().screen(), QStringLiteral("Valid"));
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->manager().screen(), QStringLiteral("Settings"), 6000);
    // The pages come back at the menu.
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::ethernetFormRefusesWhatCannotWork()
{
    login();
    backToMenu();
    // State and config are sent before opening the page, so it shows Ethernet connected with
    // automatic addressing.
    m_harness->send(QStringLiteral("vorn/network/ethernet/state"),
                    R"({"interface": "eth0", "stateStr": "Connected"})");
    m_harness->send(
        QStringLiteral("vorn/network/ethernet/config"),
        R"({"interface": "eth0", "method": "auto", "address": "", "netmask": "", "gateway": ""})");
    // Index 5 is the network page; its Ethernet tab's configure pushes the form at depth 3.
    openPage(5);
    QQuickItem *ethernetTab = findItem(currentPage(), QStringLiteral("ethernetPage"));
    QVERIFY(ethernetTab);
    QMetaObject::invokeMethod(ethernetTab, "configure");
    QQuickItem *form = pushedPage(3);
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("ethernetConfig"));
    QObject *mode = form->property("modeBox").value<QObject *>();
    // Mode index 1 is manual, as the method in the sent request shows below.
    mode->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(mode, "activated", Q_ARG(int, 1));
    QObject *info = form->property("infoPopup").value<QObject *>();
    QQuickItem *save = findItem(form, QStringLiteral("saveButton"));
    const QString request = QStringLiteral("vorn/network/ethernet/config/set");
    // Earlier traffic is cleared, so the count below covers only these saves.
    m_harness->peer().clear();

    // Each case gives a netmask and a gateway, typed with a fixed address, and the refusal text
    // expected for them.
    struct Case
    {
        const char *mask;
        const char *gateway;
        const char *message;
    };
    for (const Case &c :
         {Case {"255.0.255.0", "", "IPv4 netmask is not a valid network mask"},
          Case {"255.255.255.0", "10.0.1.1", "IPv4 gateway is not in the address's network"}}) {
        typeInto(findItem(form, QStringLiteral("addressField")), QStringLiteral("10.0.0.9"));
        typeInto(findItem(form, QStringLiteral("maskField")), QLatin1String(c.mask));
        typeInto(findItem(form, QStringLiteral("gatewayField")), QLatin1String(c.gateway));
        tap(save);
        // Each refused save opens the info popup with its reason, and the popup is closed before
        // the next case.
        QTRY_VERIFY(info->property("opened").toBool());
        QCOMPARE(info->property("text").toString(), QLatin1String(c.message));
        QMetaObject::invokeMethod(info, "close");
        QTRY_VERIFY(!info->property("visible").toBool());
    }
    // A request sent before the barrier's answer arrives before it.
    m_harness->sync();
    // No request may have been sent by the refused saves.
    QCOMPARE(m_harness->peer().count(request), 0);

    // Only the gateway changes. The address and mask from the second case stay, which makes the
    // form valid.
    typeInto(findItem(form, QStringLiteral("gatewayField")), QStringLiteral("10.0.0.1"));
    tap(save);
    QVERIFY(m_harness->peer().waitFor(request, 5000));
    // The first payload sent must carry manual mode and the typed values.
    const QJsonObject sent = QJsonDocument::fromJson(m_harness->peer().payloads(request).first()).object();
    QCOMPARE(sent.value(QStringLiteral("method")).toString(), QStringLiteral("manual"));
    QCOMPARE(sent.value(QStringLiteral("netmask")).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(sent.value(QStringLiteral("gateway")).toString(), QStringLiteral("10.0.0.1"));
    // Sending pops back to the network page.
    QVERIFY(pushedPage(2));
    QMetaObject::invokeMethod(screen(QStringLiteral("Settings")), "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

namespace {
// Translates exactly the texts the translation tool found, marked so that a
// text shown without passing through it stands out.
class ToolCatalogue : public QTranslator
{
public:
    // Each name element sets the current context, and each source element becomes a key
    // "context|source" under it.
    bool load(const QString &tsFile)
    {
        QFile file(tsFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader xml(&file);
        QString context;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // Names and sources are read in document order, so each source belongs to the last
            // name before it.
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                m_texts.insert(context + QLatin1Char('|') + xml.readElementText());
        }
        // An empty set also counts as failure, so a tool run that found nothing fails the load.
        return !xml.hasError() && !m_texts.isEmpty();
    }
    // Reports itself as non-empty so it is asked for every translation.
    bool isEmpty() const override { return false; }
    // Unknown pairs return an empty string, which leaves the text untranslated. Known ones come
    // back wrapped, so "RTC" becomes "‹RTC›". The disambiguation and count arguments are ignored.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QString text = QString::fromUtf8(source);
        if (!m_texts.contains(QString::fromUtf8(context) + QLatin1Char('|') + text))
            return QString();
        return QStringLiteral("\u2039") + text + QStringLiteral("\u203a");
    }

private:
    // Keys of the form "context|source", filled by load.
    QSet<QString> m_texts;
};
} // namespace

// The maintenance pages stay English, but every text they show must reach a
// later catalogue: the translation tool must find it, and a text already on
// screen must follow a change of language.
void tst_SettingsScreens::translatorSeesEveryText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath(QStringLiteral("settings.ts"));
    // lupdate must be found on PATH. It scans the settings QML directory into a fresh .ts file.
    QProcess lupdate;
    lupdate.start(QStringLiteral("lupdate"),
                  {QStringLiteral("-silent"), QStringLiteral(TALLYPORT_SOURCE_DIR "/qml/screens/settings"),
                   QStringLiteral("-ts"), ts});
    // Allows up to a minute for the scan.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    ToolCatalogue catalogue;
    QVERIFY(catalogue.load(ts));

    login();
    backToMenu();
    GUIManager &manager = m_harness->manager();
    // English is set first, so the switch to Greek after the catalogue is installed is a real
    // change.
    manager.setLanguage(QStringLiteral("en_IE"));
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    openPage(1);
    QQuickItem *diagnostics = currentPage();
    QVERIFY(diagnostics && settingsStack()->property("depth").toInt() == 2);
    QObject *message = diagnostics->property("messagePopup").value<QObject *>();
    // The RFID test opens its popup before the catalogue is installed, so the shown text must be
    // re-evaluated for the marks to appear.
    tap(findItem(diagnostics, QStringLiteral("button_rfid")));
    QTRY_VERIFY(message->property("opened").toBool());

    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    // Runs on every exit from the test, including a failed check: the catalogue is removed and the
    // language put back.
    const auto cleanup = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&catalogue);
        manager.setLanguage(QStringLiteral("en_IE"));
    });
    // A change of language, as the region page makes it (the Greek catalogue
    // has no entry for these pages, so the tool's one answers).
    manager.setLanguage(QStringLiteral("el_GR"));
    // Both the text of the open popup and a diagnostics row title must now carry the marks.
    QTRY_COMPARE(message->property("text").toString(), QStringLiteral("\u2039Tap a card\u203a"));
    QCOMPARE(findItem(diagnostics, QStringLiteral("diagRow_rtc"))->property("title").toString(),
             QStringLiteral("\u2039RTC\u203a"));
    QMetaObject::invokeMethod(message, "close");
    QTRY_VERIFY(!message->property("visible").toBool());

    emit manager.barcodeConfigurationApplied({QStringLiteral("OBC : http://10.0.0.5")});
    QObject *configPopup = settings->property("configPopup").value<QObject *>();
    QTRY_VERIFY(configPopup->property("opened").toBool());
    // Only the heading passes through the catalogue; the applied line stays exactly as sent.
    QCOMPARE(configPopup->property("text").toString(),
             QStringLiteral("\u2039CONFIGURATION APPLIED\u203a\nOBC : http://10.0.0.5"));
    QMetaObject::invokeMethod(configPopup, "close");
    QTRY_VERIFY(!configPopup->property("visible").toBool());
    QMetaObject::invokeMethod(settings, "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());

    // Every refusal of the Ethernet form.
    m_harness->send(QStringLiteral("vorn/network/ethernet/state"), R"({"interface": "eth0"})");
    openPage(5);
    QMetaObject::invokeMethod(findItem(currentPage(), QStringLiteral("ethernetPage")), "configure");
    QQuickItem *form = pushedPage(3);
    QVERIFY(form);
    QObject *info = form->property("infoPopup").value<QObject *>();
    // Every enumerator of IPv4::Problem except NoProblem is set on the form by its key name.
    const QMetaEnum problems = QMetaEnum::fromType<IPv4::Problem>();
    for (int i = 0; i < problems.keyCount(); ++i) {
        if (problems.value(i) == IPv4::NoProblem)
            continue;
        form->setProperty("problem", QString::fromLatin1(problems.key(i)));
        // The info text must be IPv4::problemText's English text, wrapped. So each reason is found
        // by lupdate and also passes through the translator when shown.
        const QString english = IPv4::problemText(IPv4::Problem(problems.value(i)));
        QCOMPARE(info->property("text").toString(),
                 QStringLiteral("\u2039") + english + QStringLiteral("\u203a"));
    }
    // Two backs: from the form to the network page, then to the menu.
    QMetaObject::invokeMethod(settings, "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 2);
    QMetaObject::invokeMethod(settings, "back");
    QTRY_COMPARE(settingsStack()->property("depth").toInt(), 1);
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
}

void tst_SettingsScreens::capture_data()
{
    // Each row gives a language, a shot name, a menu page index (or -1 for none) and the fraction
    // of the page to scroll.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shot");
    QTest::addColumn<int>("page");
    QTest::addColumn<qreal>("scroll");

    // Greek rows come first, then English. Each tag joins language and shot, such as
    // el_GR-Settings-Audio, which is also the PNG's name.
    for (const QString &language : {QStringLiteral("el_GR"), QStringLiteral("en_IE")}) {
        // scroll defaults to 0, which means no scrolling.
        auto row = [&](const char *shot, int page, qreal scroll = 0) {
            QTest::newRow(qPrintable(language + QLatin1Char('-') + QLatin1String(shot)))
                << language << QString::fromLatin1(shot) << page << scroll;
        };
        row("Login", -1);
        row("Login-entered", -1);
        row("Settings-menu", -1);
        row("Settings-options", -1);
        row("Settings-confirm", -1);
        row("Settings-Validator", 0);
        // A fraction of 1.0 scrolls to the end of the validator page.
        row("Settings-Validator-end", 0, 1.0);
        row("Settings-ValidatorConfig", 0);
        row("Settings-ValidatorConfig-range", 0);
        row("Settings-applied", -1);
        row("Settings-partly-applied", -1);
        row("Settings-expiring", 0);
        row("Settings-Diagnostics-card", 1);
        row("Settings-Diagnostics", 1);
        row("Settings-Region", 2);
        row("Settings-Audio", 3);
        row("Settings-Display", 4);
        row("Settings-Network", 5);
        row("Settings-Update", 6);
        row("Settings-EventLog", 7);
    }
}

void tst_SettingsScreens::capture()
{
    QFETCH(QString, language);
    QFETCH(QString, shot);
    QFETCH(int, page);
    QFETCH(qreal, scroll);

    GUIManager &manager = m_harness->manager();
    // The language is set before the warnings are cleared, so warnings caused by the switch itself
    // are not counted.
    manager.setLanguage(language);
    m_warnings.clear();
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    QObject *menu = settings->property("optionsMenu").value<QObject *>();
    QObject *confirmation = settings->property("confirmation").value<QObject *>();

    // Login rows pass through another screen first, so the login block is shown fresh.
    if (shot.startsWith(QLatin1String("Login"))) {
        manager.setScreen(QStringLiteral("ScanScreens"));
        manager.setScreen(QStringLiteral("Login"));
        QQuickItem *login = screen(QStringLiteral("Login"));
        QTRY_VERIFY(login->isVisible());
        if (shot.endsWith(QLatin1String("entered")))
            login->setProperty("pin", QStringLiteral("48261"));
    } else {
        login();
        QTRY_VERIFY(settings->isVisible());
        backToMenu();
        if (page >= 0) {
            // The document is the "page" entry of element page in the Settings screen's pages
            // list.
            const QString document = settings->property("pages")
                                         .toList()
                                         .value(page)
                                         .toMap()
                                         .value(QStringLiteral("page"))
                                         .toString();
            // Every menu page ships; one gone from the bundle is a fault, not a gap.
            QVERIFY2(QFile::exists(QStringLiteral(":/qml/screens/settings/") + document),
                     qPrintable(QStringLiteral("menu page missing from the bundle: ") + document));
            openPage(page);
        }
        if (shot == QLatin1String("Settings-options")) {
            // The options menu is opened over the settings menu.
            QMetaObject::invokeMethod(menu, "open");
            QTRY_VERIFY(menu->property("opened").toBool());
        }
        if (shot == QLatin1String("Settings-confirm")) {
            QMetaObject::invokeMethod(confirmation, "open");
            QTRY_VERIFY(confirmation->property("opened").toBool());
        }
        if (shot == QLatin1String("Settings-applied")) {
            // Seven lines, the last with an empty value, fill the popup.
            emit manager.barcodeConfigurationApplied(
                {QStringLiteral("OBC : http://10.0.0.5:8080/obc"), QStringLiteral("Method : manual"),
                 QStringLiteral("Address : 192.168.10.37"), QStringLiteral("Netmask : 255.255.255.0"),
                 QStringLiteral("Gateway : 192.168.10.1"), QStringLiteral("DNS #0 : 192.168.10.1"),
                 QStringLiteral("DNS #1 : ")});
            QObject *popup = settings->property("configPopup").value<QObject *>();
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        if (shot == QLatin1String("Settings-partly-applied")) {
            // The refused form takes the applied lines first and then the refused ones.
            emit manager.barcodeConfigurationRefused(
                {QStringLiteral("Method : manual"), QStringLiteral("Address : 192.168.10.37"),
                 QStringLiteral("Netmask : 255.255.255.0"), QStringLiteral("Gateway : 192.168.10.1"),
                 QStringLiteral("DNS #0 : 192.168.10.1"), QStringLiteral("DNS #1 : ")},
                {QStringLiteral("OBC : not a valid URL")});
            QObject *popup = settings->property("configPopup").value<QObject *>();
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        if (shot == QLatin1String("Settings-expiring")) {
            QObject *popup = settings->property("expiringPopup").value<QObject *>();
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        if (shot == QLatin1String("Settings-Diagnostics-card")) {
            QObject *message = currentPage()->property("messagePopup").value<QObject *>();
            // Starts the RFID test and sends a found card, whose id must then appear in the popup
            // text.
            QMetaObject::invokeMethod(currentPage(), "runTest", Q_ARG(QVariant, QStringLiteral("rfid")));
            m_harness->send(QStringLiteral("vorn/rfid/card/found"),
                            R"({"uid": "04A1B2C3D4E5F6", "type": 2})");
            QTRY_VERIFY(message->property("opened").toBool());
            QTRY_VERIFY(message->property("text").toString().contains(QLatin1String("04A1B2C3D4E5F6")));
        }
        // A larger delay is stored before the configuration page opens, and 60 is stored after the
        // grab.
        if (shot == QLatin1String("Settings-ValidatorConfig-range"))
            manager.setShutdownDelaySec(2000);
        // Both ValidatorConfig rows push the configuration page over the validator page.
        if (shot.startsWith(QLatin1String("Settings-ValidatorConfig"))) {
            QMetaObject::invokeMethod(findItem(currentPage(), QStringLiteral("configureButton")), "clicked");
            QTRY_VERIFY(!settingsStack()->property("busy").toBool());
            QTRY_COMPARE(settingsStack()->property("depth").toInt(), 3);
        }
        if (scroll > 0) {
            QQuickItem *flick = currentPage();
            // end is how far the page can scroll. Content 1400 high in a 700-high page gives 700,
            // and scroll 1.0 moves to contentY 700. qMax keeps 0 for a page shorter than its view.
            const qreal end = flick->property("contentHeight").toReal() - flick->height();
            flick->setProperty("contentY", qMax<qreal>(0, end * scroll));
        }
    }
    // The grab waits for the stack to settle and for images to finish loading.
    QTRY_VERIFY(!settingsStack()->property("busy").toBool());
    waitForImages();

    const QImage image = m_window->grabWindow();
    // The grab must be exactly 480 by 800.
    QCOMPARE(image.size(), QSize(480, 800));
    // Named by the data tag, so each language and shot gets its own file.
    const QString file = QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots/")
        + QLatin1String(QTest::currentDataTag()) + ".png";
    QVERIFY2(image.save(file), qPrintable(file));

    // Problems are gathered before the cleanup, so they reflect the shot's state. They are
    // reported only after it, so a failing row leaves no popup or page for the next one.
    const QStringList problems = fitProblems() + ItemTree::contrastProblems(m_window);
    // Back to the menu for the next shot, whatever happened here.
    QMetaObject::invokeMethod(menu, "close");
    QMetaObject::invokeMethod(confirmation, "close");
    QMetaObject::invokeMethod(settings->property("configPopup").value<QObject *>(), "close");
    QMetaObject::invokeMethod(settings->property("expiringPopup").value<QObject *>(), "close");
    if (shot == QLatin1String("Settings-ValidatorConfig-range"))
        manager.setShutdownDelaySec(60);
    // The current page may have no messagePopup; value then gives null and nothing is closed.
    if (QObject *message
        = currentPage() ? currentPage()->property("messagePopup").value<QObject *>() : nullptr)
        QMetaObject::invokeMethod(message, "close");
    // Pops until only the menu is left, waiting for each transition.
    while (settingsStack()->property("depth").toInt() > 1) {
        QMetaObject::invokeMethod(settings, "back");
        QTRY_VERIFY(!settingsStack()->property("busy").toBool());
    }
    QTRY_VERIFY(!confirmation->property("visible").toBool());
    QTRY_VERIFY(!menu->property("visible").toBool());

    // Checked last, so a failure here still leaves the menu ready for the next row.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
}

void tst_SettingsScreens::logoutLeavesSettings()
{
    // The last slot, since it leaves Settings and ends the session.
    login();
    QQuickItem *settings = screen(QStringLiteral("Settings"));
    QObject *menu = settings->property("optionsMenu").value<QObject *>();
    QObject *logout = menuItem(menu, QStringLiteral("logoutItem"));
    QVERIFY(logout);
    QMetaObject::invokeMethod(logout, "triggered");
    // Any screen other than Settings counts as leaving.
    QTRY_VERIFY(m_harness->manager().screen() != QLatin1String("Settings"));
}

// QTEST_MAIN creates the GUI application that the window needs.
QTEST_MAIN(tst_SettingsScreens)

#include "tst_SettingsScreens.moc"
