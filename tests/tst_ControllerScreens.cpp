#include "ControllerHarness.h"
#include "ItemTree.h"

#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The real screens behind the real controller: validation results published by
// a stand-in validator service reach the window through the broker, the proxy
// and the controller, and the header's gestures reach the controller.
using ItemTree::findItem;

class tst_ControllerScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("QT_QUICK_CONTROLS_CONF", ":/qml/qtquickcontrols2.conf");
        QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
        tallyport::initResources();
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf")) >= 0);
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(QDir().mkpath(QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots")));
        QVERIFY(m_broker.start());
    }

    void resultsLanguageAndMaintenanceGesture();
    void unloadableScreenGivesThePassengersBack();

public slots:
    // Watches the result screens' texts once both are built.
    void watchResultScreens()
    {
        const QVariantMap screens = m_window->property("screens").toMap();
        auto *valid = qobject_cast<QQuickItem *>(screens.value(QStringLiteral("Valid")).value<QObject *>());
        auto *invalid
            = qobject_cast<QQuickItem *>(screens.value(QStringLiteral("Invalid")).value<QObject *>());
        if (m_subtitleShown || !valid || !invalid)
            return;
        m_subtitleShown = std::make_unique<QSignalSpy>(textItem(valid, QStringLiteral("resultSubtitle")),
                                                       SIGNAL(textChanged(QString)));
        m_leftLabelShown = std::make_unique<QSignalSpy>(textItem(valid, QStringLiteral("leftLabel")),
                                                        SIGNAL(textChanged(QString)));
        m_denyReasonShown = std::make_unique<QSignalSpy>(textItem(invalid, QStringLiteral("denyReason")),
                                                         SIGNAL(textChanged(QString)));
    }

private:
    // The text item of a label, also when the label sits inside a control.
    static QQuickItem *textItem(QQuickItem *screen, const QString &name)
    {
        QQuickItem *item = findItem(screen, name);
        QList<QQuickItem *> pending {item};
        while (item && !pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->inherits("QQuickText"))
                return next;
            pending << next->childItems();
        }
        return item;
    }
    static QString shownText(QQuickItem *screen, const QString &name)
    {
        QQuickItem *item = textItem(screen, name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // The texts other than empty that a spy on textChanged(QString) saw, each once.
    static QSet<QString> textsSeen(const QSignalSpy &spy)
    {
        QSet<QString> seen;
        for (const QList<QVariant> &arguments : spy) {
            if (!arguments.value(0).toString().isEmpty())
                seen.insert(arguments.value(0).toString());
        }
        return seen;
    }
    static void save(QQuickWindow *window, const QString &name)
    {
        QVERIFY(window->grabWindow().save(QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots/") + name));
    }
    static QByteArray result(const QJsonObject &transaction)
    {
        return QJsonDocument(QJsonObject {{QStringLiteral("transaction"), transaction}}).toJson();
    }

    BrokerFixture m_broker;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<QSignalSpy> m_subtitleShown;
    std::unique_ptr<QSignalSpy> m_leftLabelShown;
    std::unique_ptr<QSignalSpy> m_denyReasonShown;
};

void tst_ControllerScreens::resultsLanguageAndMaintenanceGesture()
{
    ControllerHarness h(m_broker, {{QStringLiteral("gui/locale"), QStringLiteral("el_GR")}});
    GUIManager &manager = h.manager();
    manager.engine().addImportPath(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    manager.load();
    QCOMPARE(manager.engine().rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(manager.engine().rootObjects().first());
    QVERIFY(window);
    // Only the screen shown is built for the first frame; the result screens
    // are built as it is out, and run through sample results a turn later.
    // What they show is watched from their building on.
    const QVariantMap firstScreens = window->property("screens").toMap();
    QCOMPARE(firstScreens.keys(), QStringList {QStringLiteral("Busy")});
    QVERIFY(QQmlProperty(window, QStringLiteral("screens"))
                .connectNotifySignal(this, SLOT(watchResultScreens())));
    m_window = window;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(m_subtitleShown);
    QSignalSpy &subtitleShown = *m_subtitleShown;
    QSignalSpy &leftLabelShown = *m_leftLabelShown;
    QSignalSpy &denyReasonShown = *m_denyReasonShown;
    QVERIFY(h.waitConnected());
    QQuickItem *root = window->contentItem();

    h.setValidator(QStringLiteral("online"), true);
    QTRY_COMPARE(manager.screen(), QStringLiteral("ScanScreens"));
    QTRY_VERIFY(findItem(root, QStringLiteral("ScanScreens"))->isVisible());

    // The passengers' screens are in the window once the first frame is
    // out: left out, each one's pictures and texts would be made ready for
    // drawing at its first showing, with the first passenger's result
    // waiting on it. The technician's are built when first named.
    QTRY_VERIFY(window->property("passengerScreensBuilt").toBool());
    for (const char *name : {"InitPage", "Busy", "Valid", "Invalid", "AlreadyValid", "Retry", "OutOfOrder",
                             "OutOfService", "ScreenSaver"})
        QVERIFY2(findItem(root, QLatin1String(name)), name);
    QVERIFY(!findItem(root, QStringLiteral("Login")));
    QVERIFY(!findItem(root, QStringLiteral("Settings")));

    // After the first frame the result screens are run through sample
    // results, ahead of the first passenger: none of them may stay behind.
    // Seen by the screens, not by the controller, whose result is the empty
    // one before the warm-up as after it: a card's and a barcode's detail
    // block, and the reasons of two refusals besides the empty result's.
    QTRY_VERIFY(subtitleShown.count() >= 2);
    QCOMPARE(textsSeen(leftLabelShown).size(), 2);
    QVERIFY(textsSeen(denyReasonShown).size() >= 3);
    // Each is then drawn off the window with its sample, a frame each.
    QTRY_COMPARE(manager.engine().rootContext()->contextProperty(QStringLiteral("transaction")).toMap(),
                 Transaction().toMap());
    QTRY_COMPARE(shownText(findItem(root, QStringLiteral("Valid")), QStringLiteral("resultSubtitle")),
                 QString());
    QCOMPARE(manager.screen(), QStringLiteral("ScanScreens"));

    // A stored-journeys card: trips and the transfer time in the detail block.
    h.send(QStringLiteral("vorn/blm/rfid/scanned"),
           result({{QStringLiteral("result"), true},
                   {QStringLiteral("type"), 5},
                   {QStringLiteral("fareProductName"), QStringLiteral("10 trips")},
                   {QStringLiteral("card"),
                    QJsonObject {{QStringLiteral("storedJourneys"),
                                  QJsonObject {{QStringLiteral("after"), 9},
                                               {QStringLiteral("transferRemainingMin"), 150},
                                               {QStringLiteral("activationTimestamp"),
                                                QStringLiteral("2026-03-01T06:30:00Z")}}}}}}));
    QTRY_COMPARE(manager.screen(), QStringLiteral("Valid"));
    QQuickItem *valid = findItem(root, QStringLiteral("Valid"));
    QTRY_VERIFY(valid->isVisible());
    QCOMPARE(shownText(valid, QStringLiteral("resultTitle")), QStringLiteral("ΕΓΚΥΡΟ"));
    QCOMPARE(shownText(valid, QStringLiteral("resultSubtitle")), QStringLiteral("10 trips"));
    QCOMPARE(shownText(valid, QStringLiteral("rightLabel")), QStringLiteral("Διαδρομές"));
    QCOMPARE(shownText(valid, QStringLiteral("rightValue")), QStringLiteral("9"));
    QCOMPARE(shownText(valid, QStringLiteral("leftValue")), QStringLiteral("3 ώρες"));
    save(window, QStringLiteral("controller-el_GR-Valid.png"));

    // Three deny reasons share one Greek text; 202 is one of them.
    h.send(QStringLiteral("vorn/blm/barcode/scanned"),
           result({{QStringLiteral("result"), false},
                   {QStringLiteral("type"), 0},
                   {QStringLiteral("denyReason"), QJsonObject {{QStringLiteral("id"), 202}}}}));
    QTRY_COMPARE(manager.screen(), QStringLiteral("Invalid"));
    QQuickItem *invalid = findItem(root, QStringLiteral("Invalid"));
    QCOMPARE(shownText(invalid, QStringLiteral("resultTitle")), QStringLiteral("ΑΚΥΡΟ"));
    const QString greekReason = QStringLiteral("Δεν επιτρέπεται σε αυτή την διαδρομή");
    QCOMPARE(shownText(invalid, QStringLiteral("denyReason")), greekReason);
    save(window, QStringLiteral("controller-el_GR-Invalid.png"));

    // The flag switches the language at once; the reason already on screen
    // stays as it came with the result.
    QQuickItem *flag
        = findItem(root, QStringLiteral("header"))->property("languageButton").value<QQuickItem *>();
    QVERIFY(flag);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      flag->mapToScene(QPointF(flag->width() / 2, flag->height() / 2)).toPoint());
    QTRY_COMPARE(manager.language(), QStringLiteral("en_IE"));
    QCOMPARE(shownText(invalid, QStringLiteral("resultTitle")), QStringLiteral("INVALID"));
    // The hidden valid screen now holds the barcode result: its one label.
    QCOMPARE(shownText(valid, QStringLiteral("leftLabel")), QStringLiteral("Remaining"));
    QCOMPARE(shownText(invalid, QStringLiteral("denyReason")), greekReason);
    save(window, QStringLiteral("controller-en_IE-Invalid.png"));

    // Three taps on the clock within a second ask for maintenance.
    QQuickItem *clock = findItem(root, QStringLiteral("header"))->property("clock").value<QQuickItem *>();
    QVERIFY(clock);
    const QPoint centre = clock->mapToScene(QPointF(clock->width() / 2, clock->height() / 2)).toPoint();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE_WITH_TIMEOUT(manager.screen(), QStringLiteral("Login"), 5000);
    QQuickItem *login = findItem(root, QStringLiteral("Login"));
    QVERIFY(login && login->isVisible());
}

QTEST_MAIN(tst_ControllerScreens)
// A technician's screen whose document does not load (its keyboard module
// missing, as on a device installed without it): the window is never left
// showing only the backdrop, the visit ends and the log says why.
void tst_ControllerScreens::unloadableScreenGivesThePassengersBack()
{
    ControllerHarness h(m_broker, {{QStringLiteral("gui/settingsPin"), QStringLiteral("4826")}});
    GUIManager &manager = h.manager();
    manager.load();
    // Put before the program's own modules: the keyboard found is this one.
    manager.engine().addImportPath(QStringLiteral(TALLYPORT_TEST_DATA_DIR "/unloadable-imports"));
    auto *window = qobject_cast<QQuickWindow *>(manager.engine().rootObjects().value(0));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(h.waitConnected());
    h.setValidator(QStringLiteral("online"), true);
    QTRY_COMPARE(manager.screen(), QStringLiteral("ScanScreens"));

    // The PIN screen builds (it has no keyboard), and takes the PIN.
    manager.setMaintenanceScreen();
    QTRY_VERIFY(findItem(window->contentItem(), QStringLiteral("Login"))
                && findItem(window->contentItem(), QStringLiteral("Login"))->isVisible());
    manager.settingsLoginRequest(QStringLiteral("4826"));
    QVERIFY(manager.session().sessionActive());
    QTRY_VERIFY(h.log().contains(QStringLiteral("Screen not available : Settings")));
    QTRY_COMPARE(manager.screen(), QStringLiteral("ScanScreens"));
    QVERIFY(!manager.session().sessionActive());
    QTRY_VERIFY(findItem(window->contentItem(), QStringLiteral("ScanScreens"))->isVisible());
    const QStringList why
        = h.log().lines().filter(QStringLiteral("[GUIManager] WARN: Screen not available : Settings"));
    QCOMPARE(why.size(), 1);
    QVERIFY2(why.first().contains(QStringLiteral("maintenance session ended"))
                 && why.first().contains(QStringLiteral("QtQuick.ModuleNoDeviceHas")),
             qPrintable(why.first()));

    // Named again (a second visit), it is refused again, not left blank.
    manager.setMaintenanceScreen();
    QTRY_COMPARE(manager.screen(), QStringLiteral("Login"));
    manager.settingsLoginRequest(QStringLiteral("4826"));
    QTRY_COMPARE(h.log().count(QStringLiteral("[GUIManager] WARN: Screen not available : Settings")), 2);
    QTRY_COMPARE(manager.screen(), QStringLiteral("ScanScreens"));
    QVERIFY(!manager.session().sessionActive());
}

#include "tst_ControllerScreens.moc"
