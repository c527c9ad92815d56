#include "ItemTree.h"
#include "ManagerStandIn.h"
#include "Resources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

// Renders every passenger screen of the real main window in both languages,
// writes each one to build/screenshots/ for people to look at, and checks that
// every text shown fits its box and the screen.
using ItemTree::findItem;
using ItemTree::textItems;

class tst_ScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screens_data();
    void screens();
    void languageSwitchRetranslatesAtOnce();
    void animationFramesSitOnTheBackdrop();
    void screensBuiltForAndAfterTheFirstFrame();

private:
    // One screenshot's inputs: the screen name given to setScreen, the transaction map and message
    // handed to the manager first, and the setup word that show and holdScanFrame branch on, such
    // as keyboard, confirm, card, ticket or error.
    struct Shot
    {
        QString screen;
        QVariantMap transaction;
        QString message;
        QString setup;
    };

    // Builds a map shaped like a validation result; type picks which details and product name are
    // filled, and denyReason goes through translate in the "Transaction" context at the moment of
    // the call.
    static QVariantMap transaction(int type, bool valid, int denyReasonId = 0, const char *denyReason = "");
    QQuickItem *screenItem(const QString &name) const;
    void show(const Shot &shot);
    void holdScanFrame(const Shot &shot);
    QStringList fitProblems() const;

    // Parented to the test object and deleted explicitly in cleanupTestCase, which takes the
    // shared window down with it.
    QQmlApplicationEngine *m_engine = nullptr;
    ManagerStandIn *m_manager = nullptr;
    QQuickWindow *m_window = nullptr;
    // One plain object stands behind all five service names in QML, so those names resolve to an
    // object even though it offers nothing of its own.
    QObject m_services;
    // Output folder for the PNGs; initTestCase moves it into a "software" subfolder when the
    // window uses the software renderer.
    QDir m_out;
    // Filled by the engine's warnings signal; screens clears it before each row, so a row fails
    // only on warnings raised while its own screen was set up.
    QStringList m_warnings;
};

// Worked example: type 2 yields deducted 1.2, remaining 1234.5 and product "Stored value"; type 0
// keeps the default product and only gains stop names and 87 transfer minutes.
QVariantMap tst_ScreenCapture::transaction(int type, bool valid, int denyReasonId, const char *denyReason)
{
    // The shape of the controller's map of a validation result.
    QVariantMap details {{QStringLiteral("fromStopGroupName"), QString()},
                         {QStringLiteral("toStopGroupName"), QString()},
                         {QStringLiteral("deducted"), 0.0},
                         {QStringLiteral("remaining"), 0.0},
                         {QStringLiteral("activationTimestamp"), QDateTime()},
                         {QStringLiteral("expires"), QDateTime()},
                         {QStringLiteral("transferRemainingMin"), 0}};
    // Case 0 leaves this default in place; every other listed case replaces it.
    QString product = QStringLiteral("Single ticket 90'");
    switch (type) {
    case 0:
        details[QStringLiteral("fromStopGroupName")] = QStringLiteral("Central Station");
        details[QStringLiteral("toStopGroupName")] = QStringLiteral("Airport");
        details[QStringLiteral("transferRemainingMin")] = 87;
        break;
    // Types 2 and 15 share the same amounts and differ only in the product name chosen below.
    case 2:
    case 15:
        details[QStringLiteral("deducted")] = 1.2;
        details[QStringLiteral("remaining")] = 1234.5;
        product = type == 2 ? QStringLiteral("Stored value") : QStringLiteral("Daily capping, stored value");
        break;
    // The long product name here is the one the fit checks have to wrap or fit on the Valid and
    // AlreadyValid screens.
    case 5:
    case 12:
    case 16:
        details[QStringLiteral("remaining")] = 9;
        details[QStringLiteral("transferRemainingMin")] = 2160;
        product = QStringLiteral("10 trips with transfer, reduced fare for students and seniors");
        break;
    case 8:
        details[QStringLiteral("remaining")] = 43200;
        details[QStringLiteral("expires")] = QDateTime(QDate(2026, 12, 24), QTime(23, 59));
        product = QStringLiteral("Monthly pass, all zones");
        break;
    case 14:
        details[QStringLiteral("deducted")] = 0;
        details[QStringLiteral("remaining")] = 18.4;
        details[QStringLiteral("transferRemainingMin")] = 121;
        product = QStringLiteral("Transfer, stored value");
        break;
    // Any other type lands here, for example 10 from screens_data, which is shown with every
    // detail zeroed or empty.
    default:
        product = QStringLiteral("Contactless bank card");
        break;
    }
    // Because denyReason is translated when this map is built, screens sets the row's language
    // before calling this, so the reason arrives already in that language.
    return {{QStringLiteral("valid"), valid},
            {QStringLiteral("type"), type},
            {QStringLiteral("denyReason"), QCoreApplication::translate("Transaction", denyReason)},
            {QStringLiteral("denyReasonId"), denyReasonId},
            {QStringLiteral("fareProduct"), product},
            {QStringLiteral("passengeType"), QStringLiteral("Adult")},
            {QStringLiteral("details"), details}};
}

// Steps run in a fixed order: the controls config and style are set before the engine exists,
// because QML controls read them as they load.
void tst_ScreenCapture::initTestCase()
{
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qml/qtquickcontrols2.conf");
    tallyport::initResources();
    // The bundled DejaVu Sans is registered and made the application font, so the widths the fit
    // checks measure do not depend on which fonts the host has installed.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf")) >= 0);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    // Every warning the engine reports is appended to m_warnings; the list is only cleared and
    // judged in screens.
    connect(m_engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            m_warnings << w.toString();
    });
    // Starts in Greek; each screens row then sets its own language.
    m_manager = new ManagerStandIn(m_engine, this);
    m_manager->setLanguage(QStringLiteral("el_GR"));
    // Each idle animation then loops on its own, so a shot shows the one asked for.
    m_manager->setAnimSwitchSec(3600 * 1000);
    // The same empty service object is registered under all five names before main.qml is loaded,
    // so they resolve on the first evaluation.
    QQmlContext *context = m_engine->rootContext();
    for (const char *name : {"board", "inspector", "eventLogManager", "network", "validatorManager"})
        context->setContextProperty(QString::fromLatin1(name), &m_services);

    // main.qml must produce exactly one root object, a 480x800 window; grabs and the backdrop
    // comparison depend on that size.
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QCOMPARE(m_window->size(), QSize(480, 800));
    // No grab is taken before the window is exposed, since there would be no frame to read yet.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    // What the software renderer (boards without a GPU) draws goes beside the rest.
    m_out.setPath(QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots"));
    // Software-rendered shots go into their own subfolder instead of overwriting the ones from
    // another renderer.
    if (m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        m_out.setPath(m_out.filePath(QStringLiteral("software")));
    // mkpath on "." creates the output folder together with any missing parents.
    QVERIFY(m_out.mkpath(QStringLiteral(".")));
}

// Deleting the engine destroys the window it loaded while the test object is still alive.
void tst_ScreenCapture::cleanupTestCase()
{
    delete m_engine;
    m_engine = nullptr;
}

// Every screen lookup starts at the window's content item and uses ItemTree::findItem with the
// screen's name.
QQuickItem *tst_ScreenCapture::screenItem(const QString &name) const
{
    return findItem(m_window->contentItem(), name);
}

// For each language this adds 6 fixed rows, 18 for the nine types on Valid and AlreadyValid, 4
// Invalid reasons and 6 more: 34 rows per language, 68 in all.
void tst_ScreenCapture::screens_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("denyReasonId");
    QTest::addColumn<QString>("denyReason");

    // Type 10 is in none of the cases in transaction and so covers the bank-card default.
    const QList<int> types {0, 2, 5, 8, 12, 14, 15, 16, 10};
    const QList<QPair<int, const char *>> reasons {{100, "The ticket is invalid"},
                                                   {206, "This card can no longer be used"},
                                                   {250, "The card is blocked"},
                                                   {107, "The ticket has an invalid passenger profile"}};
    for (const QString &language : {QStringLiteral("el_GR"), QStringLiteral("en_IE")}) {
        auto row = [&](const QString &screen, const QString &setup, int type = 0, int id = 0,
                       const char *reason = "") {
            // The tag joins the language, screen and setup, for example "en_IE-Valid-type5" or
            // just "el_GR-Busy"; screens also uses it as the PNG file name.
            QString name = language + QLatin1Char('-') + screen;
            if (!setup.isEmpty())
                name += QLatin1Char('-') + setup;
            QTest::newRow(qPrintable(name))
                << language << screen << setup << type << id << QString::fromLatin1(reason);
        };
        row(QStringLiteral("Busy"), QString());
        row(QStringLiteral("InitPage"), QString());
        row(QStringLiteral("InitPage"), QStringLiteral("keyboard"));
        row(QStringLiteral("InitPage"), QStringLiteral("confirm"));
        row(QStringLiteral("ScanScreens"), QStringLiteral("card"));
        row(QStringLiteral("ScanScreens"), QStringLiteral("ticket"));
        for (int type : types) {
            row(QStringLiteral("Valid"), QStringLiteral("type%1").arg(type), type);
            // Each AlreadyValid row reuses the Valid row's type, with deny reason id 207 and its
            // text.
            row(QStringLiteral("AlreadyValid"), QStringLiteral("type%1").arg(type), type, 207,
                "The card has already been validated");
        }
        // Reason ids below 200 go with type 0 and the rest with type 5, so reason 100 shows a
        // single ticket and 206 shows the trips product.
        for (const auto &reason : reasons)
            row(QStringLiteral("Invalid"), QStringLiteral("reason%1").arg(reason.first),
                reason.first < 200 ? 0 : 5, reason.first, reason.second);
        row(QStringLiteral("Retry"), QString());
        row(QStringLiteral("OutOfOrder"), QString());
        row(QStringLiteral("OutOfOrder"), QStringLiteral("description"));
        row(QStringLiteral("OutOfService"), QString());
        row(QStringLiteral("ScreenSaver"), QString());
        row(QStringLiteral("ScanScreens"), QStringLiteral("error"));
    }
}

// The idle animation steps on while the icons load, and a step may hand over
// to the other animation: the frame a shot shows is set again right before the
// grab, which draws it with the timers held off, so every run shows the same.
void tst_ScreenCapture::holdScanFrame(const Shot &shot)
{
    // Only the card and ticket scan shots are pinned; the error scan shot keeps whatever frame the
    // animation is on.
    if (shot.screen != QLatin1String("ScanScreens") || shot.setup == QLatin1String("error"))
        return;
    QQuickItem *scan = screenItem(shot.screen);
    QVERIFY(scan);
    // Mode 0 is the card animation and 1 the ticket one; frame 3 is fixed so every run grabs the
    // same picture.
    scan->setProperty("mode", shot.setup == QLatin1String("card") ? 0 : 1);
    scan->setProperty("frame", 3);
}

void tst_ScreenCapture::show(const Shot &shot)
{
    // An error popup left open by an earlier error shot is closed first; otherwise it would cover
    // this screen.
    QObject *errorPopup = m_window->findChild<QObject *>(QStringLiteral("errorPopup"));
    QVERIFY(errorPopup);
    QMetaObject::invokeMethod(errorPopup, "close");
    // Transaction and message are set before the screen, so the screen becomes visible with this
    // shot's data already in place.
    m_manager->setTransaction(shot.transaction);
    m_manager->setMessage(shot.message);
    m_manager->setScreen(shot.screen);
    QQuickItem *screen = screenItem(shot.screen);
    QVERIFY2(screen, qPrintable(shot.screen));
    QTRY_VERIFY(screen->isVisible());

    // First pin of the scan frame; screens pins it once more right before grabbing, because timers
    // run while show waits.
    holdScanFrame(shot);
    // InitPage is reset to a known state first: keyboard hidden and confirmation closed, so
    // leftovers from the previous row do not show.
    if (shot.screen == QLatin1String("InitPage")) {
        QObject *field = screen->property("serialField").value<QObject *>();
        QObject *confirmation = screen->property("confirmation").value<QObject *>();
        QVERIFY(field && confirmation);
        QMetaObject::invokeMethod(screen, "hideKeyboard");
        QMetaObject::invokeMethod(confirmation, "close");
        QTRY_VERIFY(!confirmation->property("visible").toBool());
        // A short serial for the plain shot, a full-length one for the keyboard and confirm shots.
        field->setProperty("text",
                           shot.setup.isEmpty() ? QStringLiteral("K123") : QStringLiteral("K12345678"));
        QQuickItem *panel = screen->property("keyboard").value<QQuickItem *>();
        QVERIFY(panel);
        // With focus on the field the keyboard panel slides up until its bottom meets the screen's
        // bottom; otherwise the check waits until it sits just below, at y equal to the screen's
        // height.
        if (shot.setup == QLatin1String("keyboard")) {
            QMetaObject::invokeMethod(field, "forceActiveFocus");
            QTRY_COMPARE(panel->y(), screen->height() - panel->height());
        } else {
            QTRY_COMPARE(panel->y(), screen->height());
        }
        if (shot.setup == QLatin1String("confirm")) {
            QVariant opened;
            // submit returns whether it opened the confirmation; the test requires that it did,
            // then waits for the popup to finish opening.
            QMetaObject::invokeMethod(screen, "submit", Q_RETURN_ARG(QVariant, opened));
            QVERIFY(opened.toBool());
            QTRY_VERIFY(confirmation->property("opened").toBool());
        }
    }
    // Only the error setup raises an error, through the manager's signal, and keeps the popup open
    // for the grab.
    if (shot.setup == QLatin1String("error")) {
        emit m_manager->errorOccured(QStringLiteral("Permission denied"));
        QTRY_VERIFY(errorPopup->property("opened").toBool());
    }

    // A popup of the screen before closes with a short fade; only the error
    // shot keeps one open.
    if (shot.setup != QLatin1String("error") && shot.setup != QLatin1String("confirm")) {
        // The confirm shot is skipped here because its own confirmation popup is meant to be
        // visible.
        QTRY_VERIFY(!ItemTree::popupShown(m_window));
    }

    // Icons load asynchronously; wait until none is loading.
    QTRY_VERIFY_WITH_TIMEOUT(!ItemTree::imagesLoading(m_window), 10000);
}

// Collects one message per problem for each visible text item with text and non-zero opacity:
// truncated, content larger than its box, or its drawn part outside the window.
QStringList tst_ScreenCapture::fitProblems() const
{
    QStringList problems;
    const QRectF window(0, 0, m_window->width(), m_window->height());
    for (QQuickItem *item : textItems(m_window->contentItem())) {
        const QString text = item->property("text").toString();
        // Hidden, empty or fully transparent texts cannot be seen, so they are not judged.
        if (!item->isVisible() || text.isEmpty() || item->opacity() == 0)
            continue;
        const QString what = QStringLiteral("\"%1\" (%2)").arg(text, item->objectName());
        const qreal w = item->property("contentWidth").toReal();
        const qreal h = item->property("contentHeight").toReal();
        if (item->property("truncated").toBool())
            problems << what + QStringLiteral(" is cut");
        // Rounding is allowed one pixel: a box 200 wide passes content 201 wide but reports
        // content 203 wide as "needs 203x… in a box of 200x…".
        if (w > item->width() + 1 || h > item->height() + 1)
            problems << what
                    + QStringLiteral(" needs %1x%2 in a box of %3x%4")
                          .arg(w)
                          .arg(h)
                          .arg(item->width())
                          .arg(item->height());
        // The content is clipped to its box before mapping it to the scene, so an overflow already
        // reported above is not counted a second time as leaving the screen.
        const QRectF onScreen
            = item->mapRectToScene(QRectF(0, 0, qMin(w, item->width()), qMin(h, item->height())));
        // The window is also widened by one pixel on every side, for the same rounding.
        if (!window.adjusted(-1, -1, 1, 1).contains(onScreen))
            problems << what + QStringLiteral(" leaves the screen");
    }
    return problems;
}

void tst_ScreenCapture::screens()
{
    QFETCH(QString, language);
    QFETCH(QString, screen);
    QFETCH(QString, setup);
    QFETCH(int, type);
    QFETCH(int, denyReasonId);
    QFETCH(QString, denyReason);

    // The language is set before transaction is built, so the translated deny reason matches this
    // row.
    m_manager->setLanguage(language);
    Shot shot;
    shot.screen = screen;
    shot.setup = setup;
    // Only Valid rows carry a valid result; AlreadyValid and Invalid rows get valid set to false.
    const bool valid = screen == QLatin1String("Valid");
    // qPrintable's buffer lives until the end of this statement, which is long enough because
    // transaction translates the text at once.
    shot.transaction = transaction(type, valid, denyReasonId, qPrintable(denyReason));
    // Busy shows a translated message and OutOfOrder either a bare code or a long two-line
    // description that tests wrapping; every other screen gets an empty message.
    if (screen == QLatin1String("Busy"))
        shot.message = QCoreApplication::translate("GUIManager", "Initializing");
    else if (screen == QLatin1String("OutOfOrder"))
        shot.message = setup.isEmpty()
            ? QStringLiteral("#0001")
            : QStringLiteral("#0417\nThe card reader does not answer: no SAM in slot 2, "
                             "reader firmware 3.1.7 rejected the configuration");
    // Warnings from earlier rows are dropped, so this row is judged only on its own.
    m_warnings.clear();
    show(shot);
    // Pinned again right before the grab, because the idle animation may have stepped on while
    // show waited for images.
    holdScanFrame(shot);

    // The PNG is saved before the checks, so a failing screen can still be looked at.
    const QImage image = m_window->grabWindow();
    QCOMPARE(image.size(), QSize(480, 800));
    const QString file
        = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    QVERIFY2(image.save(file), qPrintable(file));

    // Text fit, undrawn icons and contrast are gathered into a single failure message that lists
    // them all.
    const QStringList problems
        = fitProblems() + ItemTree::undrawnIcons(m_window) + ItemTree::contrastProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
}

void tst_ScreenCapture::languageSwitchRetranslatesAtOnce()
{
    // Starts in Greek with a type 2 result, so the Valid screen shows "Deducted" and the remaining
    // 1234.5 as a currency amount.
    m_manager->setLanguage(QStringLiteral("el_GR"));
    m_manager->setTransaction(transaction(2, true));
    m_manager->setScreen(QStringLiteral("InitPage"));
    QQuickItem *scan = screenItem(QStringLiteral("ScanScreens"));
    QQuickItem *initPage = screenItem(QStringLiteral("InitPage"));
    QVERIFY(scan && initPage);
    // Mode 0 makes the scan screen show its card prompt, the text checked under scanText.
    scan->setProperty("mode", 0);
    QTRY_VERIFY(initPage->isVisible());
    QObject *confirmation = initPage->property("confirmation").value<QObject *>();
    // The full-length serial is entered so that submit later opens the confirmation.
    initPage->property("serialField").value<QObject *>()->setProperty("text", QStringLiteral("K12345678"));
    const QString product = QStringLiteral("Stored value");

    // screen names where to look; nullptr means the whole content item, which is where the
    // confirmation's buttons are found.
    struct Expect
    {
        const char *screen; // none: a popup
        const char *item;
        QString greek;
        QString english;
    };
    // The amount follows each locale's number format: 1234.5 is shown as "1.234,50" with a
    // no-break space before the euro sign in Greek, and as "€1,234.50" in English.
    const QList<Expect> expected {
        {"Valid", "resultTitle", QStringLiteral("ΕΓΚΥΡΟ"), QStringLiteral("VALID")},
        {"Valid", "leftLabel", QStringLiteral("Αφαιρέθηκαν"), QStringLiteral("Deducted")},
        {"Valid", "rightValue", QStringLiteral("1.234,50\u00a0€"), QStringLiteral("€1,234.50")},
        {"Valid", "resultSubtitle", product, product},
        {"AlreadyValid", "resultTitle", QStringLiteral("ΗΔΗ ΕΠΙΚΥΡΩΜΕΝΟ"),
         QStringLiteral("ALREADY VALIDATED")},
        {"Invalid", "resultTitle", QStringLiteral("ΑΚΥΡΟ"), QStringLiteral("INVALID")},
        {"Retry", "resultTitle", QStringLiteral("ΔΟΚΙΜΑΣΤΕ ΞΑΝΑ"), QStringLiteral("PLEASE TRY AGAIN")},
        {"OutOfOrder", "resultTitle", QStringLiteral("ΠΡΟΣΩΡΙΝΑ\nΕΚΤΟΣ ΛΕΙΤΟΥΡΓΙΑΣ"),
         QStringLiteral("OUT OF ORDER")},
        {"OutOfService", "resultTitle", QStringLiteral("ΕΚΤΟΣ ΥΠΗΡΕΣΙΑΣ"), QStringLiteral("OUT OF SERVICE")},
        {"ScanScreens", "scanText", QStringLiteral("ΣΑΡΩΣΤΕ ΤΗΝ\nΚΑΡΤΑ ΣΑΣ"),
         QStringLiteral("SCAN\nYOUR CARD")},
        {nullptr, "yesButton", QStringLiteral("Ναι"), QStringLiteral("Yes")},
        {nullptr, "noButton", QStringLiteral("Όχι"), QStringLiteral("No")},
    };
    // Reads the first text item under the found item, or the item's own text when it has none; a
    // failed lookup shows up in the comparison as "<missing>".
    auto shown = [this](const Expect &e) {
        QQuickItem *within = e.screen ? screenItem(QString::fromLatin1(e.screen)) : m_window->contentItem();
        QQuickItem *item = findItem(within, QString::fromLatin1(e.item));
        if (!item)
            return QStringLiteral("<missing>");
        const auto texts = textItems(item);
        return texts.isEmpty() ? item->property("text").toString()
                               : texts.first()->property("text").toString();
    };

    // Greek, English, then Greek again, so both directions of the switch are checked.
    for (const QString &language :
         {QStringLiteral("el_GR"), QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
        const bool greek = language == QLatin1String("el_GR");
        // Screen texts are checked without returning to the event loop: they
        // follow the language change itself, not a later repaint or reload.
        m_manager->setLanguage(language);
        // Compared straight after setLanguage, with no event-loop turn in between.
        for (const Expect &e : expected) {
            if (e.screen)
                QCOMPARE(shown(e), greek ? e.greek : e.english);
        }
        // The confirmation, built long before, is opened after the change.
        QVariant opened;
        // The confirmation opens only after the switch, and its button texts must already be in
        // the new language.
        QMetaObject::invokeMethod(initPage, "submit", Q_RETURN_ARG(QVariant, opened));
        QVERIFY(opened.toBool());
        for (const Expect &e : expected) {
            if (!e.screen)
                QCOMPARE(shown(e), greek ? e.greek : e.english);
        }
        // Closed and waited for before the next language, so the next submit opens it afresh.
        QMetaObject::invokeMethod(confirmation, "close");
        QTRY_VERIFY(!confirmation->property("visible").toBool());
    }
}

// The idle animation's frames are opaque, with the backdrop laid in where
// the screen shows them (the window draws them without blending). Moving
// them, or a new backdrop without new frames, would show a patch of the wrong
// backdrop: the columns at their left, where no frame draws anything of its
// own, must be the backdrop at the place the screen puts them. The screen
// shows each frame as the first with a part of it laid over: the window must
// show every whole frame exactly, whichever frame comes after which.
void tst_ScreenCapture::animationFramesSitOnTheBackdrop()
{
    // Any earlier error popup is closed and gone before the scan screen is shown, since it would
    // cover the frames.
    QObject *errorPopup = m_window->findChild<QObject *>(QStringLiteral("errorPopup"));
    QVERIFY(errorPopup);
    QMetaObject::invokeMethod(errorPopup, "close");
    QTRY_VERIFY(!ItemTree::popupShown(m_window));
    m_manager->setScreen(QStringLiteral("ScanScreens"));
    QQuickItem *scan = screenItem(QStringLiteral("ScanScreens"));
    QVERIFY(scan);
    QTRY_VERIFY(scan->isVisible());
    QQuickItem *animation = findItem(scan, QStringLiteral("animation"));
    QVERIFY(animation);
    const QPoint placed = animation->mapToScene(QPointF(0, 0)).toPoint();
    // The frames are drawn for this exact spot and are not smoothed, so grabbed pixels can be
    // compared exactly with the files.
    QCOMPARE(placed, QPoint(0, 202));
    QCOMPARE(animation->property("smooth").toBool(), false);

    // Converted to RGB32 so its pixels compare directly with the frames, which are converted the
    // same way.
    const QImage backdrop
        = QImage(QStringLiteral(":/qml/images/background.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(backdrop.size(), m_window->size());
    // Number of left-hand columns that must equal the backdrop under the spot where the frame is
    // placed.
    const int emptyColumns = 17;
    const QString frames = QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/artwork/frames/%1/%2.png");
    const char *folders[] = {"NFC", "Barcode"};
    QVector<QImage> whole[2];
    for (int mode = 0; mode < 2; ++mode) {
        // Frames are numbered from 0 upward, and the first missing file ends that animation.
        for (int n = 0;; ++n) {
            const QString path = frames.arg(QLatin1String(folders[mode])).arg(n);
            if (!QFile::exists(path))
                break;
            const QImage frame(path);
            QVERIFY2(!frame.isNull(), qPrintable(path));
            QVERIFY2(!frame.hasAlphaChannel(), qPrintable(path + QStringLiteral(" is not opaque")));
            QCOMPARE(frame.size(), animation->size().toSize());
            whole[mode] << frame.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < emptyColumns; ++x) {
                    const QRgb mine = frame.pixel(x, y);
                    const QRgb under = backdrop.pixel(placed.x() + x, placed.y() + y);
                    // Fails on the first mismatching pixel, reporting both colours as six hex
                    // digits with the alpha dropped.
                    if (mine != under)
                        QFAIL(qPrintable(QStringLiteral("%1 at %2,%3: #%4, the backdrop there: #%5")
                                             .arg(path)
                                             .arg(x)
                                             .arg(y)
                                             .arg(mine & 0xffffff, 6, 16, QLatin1Char('0'))
                                             .arg(under & 0xffffff, 6, 16, QLatin1Char('0'))));
                }
            }
        }
        // The screen's lastFrames value holds each animation's last frame index, so 7 for a mode
        // would require exactly 8 files.
        QCOMPARE(whole[mode].size(), scan->property("lastFrames").toList().value(mode).toInt() + 1);
    }

    // The words beside the animation would cover part of every frame.
    QQuickItem *words = findItem(scan, QStringLiteral("scanText"));
    // The words are hidden for the grabs and the guard shows them again on any way out, including
    // a QFAIL.
    QVERIFY(words);
    words->setVisible(false);
    const auto showWords = qScopeGuard([words] { words->setVisible(true); });

    // Backwards through each animation, then across from one to the other,
    // so a part is never only ever laid over the frame before it.
    QVector<QPair<int, int>> order;
    // Every frame of each animation, last to first, then 0/3, 1/4 and 0/0, which switch from one
    // animation to the other.
    for (int mode = 0; mode < 2; ++mode) {
        for (int n = whole[mode].size() - 1; n >= 0; --n)
            order.append({mode, n});
    }
    order.append({0, 3});
    order.append({1, 4});
    order.append({0, 0});
    for (const auto &wanted : order) {
        // The idle timer may step on while the pictures load: what is compared
        // is the frame shown at the moment of the grab, until it is the one
        // wanted.
        QPair<int, int> shown {-1, -1};
        // Up to 10 tries: the grab is compared with the frame actually shown, even if a timer has
        // moved on from the wanted one, and the loop ends once the shown frame is the wanted one.
        for (int attempt = 0; attempt < 10 && shown != wanted; ++attempt) {
            scan->setProperty("mode", wanted.first);
            scan->setProperty("frame", wanted.second);
            QTRY_VERIFY(!ItemTree::imagesLoading(m_window));
            shown = {scan->property("mode").toInt(), scan->property("frame").toInt()};
            const QImage shot = m_window->grabWindow()
                                    .convertToFormat(QImage::Format_RGB32)
                                    .copy(QRect(placed, animation->size().toSize()));
            // value returns a null image for an index past the loaded frames, which the next check
            // catches.
            const QImage &expected = whole[shown.first].value(shown.second);
            QVERIFY(!expected.isNull());
            // On a mismatch the grabbed patch is saved beside the screenshots, so it can be
            // compared with the file.
            if (shot != expected) {
                const QString file
                    = m_out.filePath(QStringLiteral("frame-%1-%2.png").arg(shown.first).arg(shown.second));
                shot.save(file);
                QFAIL(qPrintable(QStringLiteral("frame %1 of animation %2 is not shown as drawn: see %3")
                                     .arg(shown.second)
                                     .arg(shown.first)
                                     .arg(file)));
            }
        }
        // Ten tries without reaching the wanted frame fail here.
        QCOMPARE(shown, wanted);
    }
}

// Only the screen shown is built for the first frame; the other passengers'
// screens are built, in the window, as it is out, and a technician's screen
// when first named. One built before the first frame and hidden again stays
// out of the window until then.
void tst_ScreenCapture::screensBuiltForAndAfterTheFirstFrame()
{
    // A second engine and window, separate from the shared one, so the first frame can be watched
    // from the start.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    // Outlives the window, as the controller does.
    auto *manager = new ManagerStandIn(&engine, &engine);
    for (const char *name : {"board", "inspector", "eventLogManager", "network", "validatorManager"})
        engine.rootContext()->setContextProperty(QString::fromLatin1(name), &m_services);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    const auto built = [window] {
        return window->property("screens").toMap();
    };

    // Loaded, nothing drawn yet.
    QCOMPARE(built().keys(), QStringList {QStringLiteral("Busy")});
    // Right after loading only Busy exists, and it is visible.
    QQuickItem *busy = findItem(root, QStringLiteral("Busy"));
    QVERIFY(busy && busy->isVisible());
    // A screen named before the first frame is built at once; Busy, now hidden, is taken out of
    // the item tree.
    manager->setScreen(QStringLiteral("Login"));
    QQuickItem *login = findItem(root, QStringLiteral("Login"));
    QVERIFY(login);
    QVERIFY(login->isVisible());
    QVERIFY(!busy->parentItem());
    QCOMPARE(built().size(), 2);

    // One a turn of the event loop: all at once, they hold a slow board's
    // loop (the watchdog's pings, the broker) for seconds.
    int mostAtOnce = 0;
    // A zero-interval timer fires about once per turn of the event loop; mostAtOnce records the
    // largest growth of the screens map between two firings.
    int lastSize = built().size();
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        mostAtOnce = std::max(mostAtOnce, built().size() - lastSize);
        lastSize = built().size();
    });
    everyTurn.start(0);
    // Exposure brings the first frame, after which the remaining passenger screens are built.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->property("passengerScreensBuilt").toBool());
    everyTurn.stop();
    // Eleven screens in all, never more than one new one per turn, and Settings among none of
    // them.
    QCOMPARE(built().size(), 11);
    QCOMPARE(mostAtOnce, 1);
    QVERIFY(!built().contains(QStringLiteral("Settings")));
    const QVariantMap screens = built();
    // Every built screen ends up under Login's parent, and only Login is visible.
    for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
        const auto *screen = qobject_cast<QQuickItem *>(it.value().value<QObject *>());
        QVERIFY2(screen, qPrintable(it.key()));
        QTRY_VERIFY2(screen->parentItem() == login->parentItem(), qPrintable(it.key()));
        QCOMPARE(screen->isVisible(), it.key() == QLatin1String("Login"));
    }

    // Naming Settings builds it on demand, making twelve, and hides Login.
    manager->setScreen(QStringLiteral("Settings"));
    QQuickItem *settings = findItem(root, QStringLiteral("Settings"));
    QVERIFY(settings && settings->isVisible());
    QVERIFY(!login->isVisible());
    QCOMPARE(built().size(), 12);
    // Named again, nothing is built twice.
    manager->setScreen(QStringLiteral("Login"));
    manager->setScreen(QStringLiteral("Settings"));
    // Switching away and back again keeps the same Settings object in the map.
    QCOMPARE(built().value(QStringLiteral("Settings")).value<QObject *>(), settings);
}

// QTEST_MAIN sets up a GUI application, which the windows in these tests need.
QTEST_MAIN(tst_ScreenCapture)

#include "moc_ManagerStandIn.cpp"
#include "tst_ScreenCapture.moc"
