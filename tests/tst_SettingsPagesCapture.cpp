#include "ItemTree.h"
#include "ManagerStandIn.h"
#include "Resources.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <memory>

// The controller stand-in plus the two objects the maintenance pages reach
// through it.
class SettingsManagerStandIn : public ManagerStandIn
{
    Q_OBJECT
    Q_PROPERTY(QObject *update READ update CONSTANT)
    Q_PROPERTY(QObject *diagnostics READ diagnostics CONSTANT)

public:
    // Stores the two pointers as given, without parenting them, so they stay owned by whatever
    // created them.
    SettingsManagerStandIn(QQmlEngine *engine, QObject *update, QObject *diagnostics, QObject *parent)
        : ManagerStandIn(engine, parent), m_update(update), m_diagnostics(diagnostics)
    {
    }
    QObject *update() const { return m_update; }
    QObject *diagnostics() const { return m_diagnostics; }

private:
    // Exposed through a CONSTANT property, so QML reads it once; it has to be in place before any
    // page binds to it.
    QObject *m_update;
    QObject *m_diagnostics;
};

// The proxies name a property "interface", which a QML document cannot
// declare; the stand-ins in the frame inherit it from here.
class InterfaceHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString interface READ interfaceName NOTIFY interfaceChanged)
    Q_PROPERTY(QString interfaceName READ interfaceName WRITE setInterfaceName NOTIFY interfaceChanged)

public:
    using QObject::QObject;
    // Backs both the interface and interfaceName properties; because both notify through
    // interfaceChanged, a write through interfaceName also refreshes bindings on interface.
    QString interfaceName() const { return m_interface; }
    void setInterfaceName(const QString &value)
    {
        // An equal value returns early, so no change signal fires and bindings are not
        // re-evaluated.
        if (value == m_interface)
            return;
        m_interface = value;
        emit interfaceChanged();
    }

signals:
    void interfaceChanged();

private:
    QString m_interface;
};

// Renders the network, Ethernet, update and event-log pages in a frame like
// the maintenance screen's, in both languages, writes each one to
// build/screenshots/ and checks that every text shown fits its box and the
// screen.
using ItemTree::findItem;

class tst_SettingsPagesCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void ethernetTabOpensConfiguration();
    void gpuFormWaitsForTheWindow_data();
    void gpuFormWaitsForTheWindow();
    void styleShadowsOnlyWhereAGpuDraws_data();
    void styleShadowsOnlyWhereAGpuDraws();

private:
    static bool clippedAway(QQuickItem *item);
    QQuickItem *open(const QString &document, const QString &title);
    std::unique_ptr<QQuickItem> probe(const QByteArray &declaration) const;
    void waitUntilSettled(bool popupOpen);
    QStringList fitProblems() const;
    QObject *standIn(const char *name) const;

    // Parented to the test object, but deleted explicitly in cleanupTestCase.
    QQmlApplicationEngine *m_engine = nullptr;
    SettingsManagerStandIn *m_manager = nullptr;
    QQuickWindow *m_window = nullptr;
    // Screenshot directory, with a software subdirectory added when the window draws without a
    // GPU.
    QDir m_out;
    // QML warnings from the engine, collected by the lambda in initTestCase; pages() clears them
    // before each open, so a row fails only on its own warnings.
    QStringList m_warnings;
};

// Reads an object-valued property declared on the frame's root window. A missing or non-object
// property gives null, and the callers dereference the result, so the name must match the frame
// document.
QObject *tst_SettingsPagesCapture::standIn(const char *name) const
{
    return m_window->property(name).value<QObject *>();
}

void tst_SettingsPagesCapture::initTestCase()
{
    // Set before any QML is loaded, so the controls configuration is read from the resources.
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qml/qtquickcontrols2.conf");
    tallyport::initResources();
    // A bundled font used as the application font keeps text measurement independent of the fonts
    // installed on the machine, which the fit checks rely on.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/qml/fonts/DejaVuSans.ttf")) >= 0);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    qmlRegisterType<InterfaceHolder>("Tallyport.Test", 1, 0, "InterfaceHolder");
    m_engine = new QQmlApplicationEngine(this);
    connect(m_engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            m_warnings << w.toString();
    });
    TintedIconProvider::install(m_engine);
    TextureImageProvider::install(m_engine);
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(TALLYPORT_TEST_DATA_DIR "/settings/PageFrame.qml")));
    // The frame must yield exactly one root object, and it must be the window.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);

    QQmlContext *context = m_engine->rootContext();
    // Built after the frame is loaded because its update and diagnostics objects come from the
    // frame's properties.
    m_manager
        = new SettingsManagerStandIn(m_engine, standIn("updateStandIn"), standIn("diagnosticsStandIn"), this);
    context->setContextProperty(QStringLiteral("board"), standIn("boardStandIn"));
    context->setContextProperty(QStringLiteral("inspector"), standIn("inspectorStandIn"));
    context->setContextProperty(QStringLiteral("validatorManager"), standIn("validatorStandIn"));
    context->setContextProperty(QStringLiteral("network"), standIn("networkStandIn"));
    context->setContextProperty(QStringLiteral("eventLogManager"), standIn("eventLogStandIn"));
    QVariant events;
    QVERIFY(QMetaObject::invokeMethod(m_window, "makeEvents", Q_RETURN_ARG(QVariant, events)));
    standIn("eventLogStandIn")->setProperty("data", events);

    // All geometry below assumes this size, for example the -480 tab offset and the screenshot
    // size check.
    QCOMPARE(m_window->size(), QSize(480, 800));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    // What the software renderer (boards without a GPU) draws goes beside the rest.
    m_out.setPath(QStringLiteral(TALLYPORT_BINARY_DIR "/screenshots"));
    // The renderer is only known once the window is exposed, which is why this check follows the
    // wait above.
    if (m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        m_out.setPath(m_out.filePath(QStringLiteral("software")));
    QVERIFY(m_out.mkpath(QStringLiteral(".")));
}

void tst_SettingsPagesCapture::cleanupTestCase()
{
    // m_manager is parented to the test object, not the engine, so only the engine is deleted
    // here.
    delete m_engine;
    m_engine = nullptr;
}

// A list keeps a few rows beyond its edges ready; they are not on view.
bool tst_SettingsPagesCapture::clippedAway(QQuickItem *item)
{
    // Maps the item's own rectangle to the scene and compares it with each clipping ancestor. Only
    // a rectangle that misses a clip completely counts as off view. For example, a row at scene y
    // 820 to 860 inside a list clipped to y 100 to 780 is skipped, while a half-shown row is still
    // checked.
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).intersects(rect))
            return true;
    }
    return false;
}

// The window title takes the given text, and the frame's open function receives a resource URL
// built from the document name, so "Network" loads qrc:/qml/screens/settings/Network.qml. The
// result is null if the call fails or the returned value is not a Quick item.
QQuickItem *tst_SettingsPagesCapture::open(const QString &document, const QString &title)
{
    m_window->setProperty("title", title);
    QVariant page;
    const bool called = QMetaObject::invokeMethod(
        m_window, "open", Q_RETURN_ARG(QVariant, page),
        Q_ARG(QVariant, QStringLiteral("qrc:/qml/screens/settings/%1.qml").arg(document)));
    return called ? page.value<QQuickItem *>() : nullptr;
}

// popupOpen is true for rows that leave a popup open on purpose; otherwise the wait first requires
// no popup to be shown.
void tst_SettingsPagesCapture::waitUntilSettled(bool popupOpen)
{
    // A popup of the page before closes with a short fade.
    if (!popupOpen) {
        QTRY_VERIFY(!ItemTree::popupShown(m_window));
    }

    // Icons load asynchronously and popups fade in; wait until both are done.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            // Rescans the whole tree on every retry, because images and popups can appear while
            // waiting.
            const auto items = m_window->contentItem()->findChildren<QQuickItem *>();
            for (QQuickItem *item : items) {
                // Status 2 is Image.Loading, so any icon still loading keeps the wait going.
                if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
                    return false;
                // A visible popup below full opacity is still fading in and would be captured half
                // drawn.
                if (item->inherits("QQuickPopupItem") && item->isVisible() && item->opacity() < 1)
                    return false;
            }
            return true;
        }(),
        10000);
}

// Reports each visible, non-empty, non-transparent text item that is not clipped away and that is
// cut, needs more than its box, or extends past the window.
QStringList tst_SettingsPagesCapture::fitProblems() const
{
    QStringList problems;
    const QRectF window(0, 0, m_window->width(), m_window->height());
    for (QQuickItem *item : ItemTree::visibleTextItems(m_window->contentItem())) {
        const QString text = item->property("text").toString();
        if (text.isEmpty() || item->opacity() == 0 || clippedAway(item))
            continue;
        const QString what = QStringLiteral("\"%1\" (%2)").arg(text, item->objectName());
        const qreal w = item->property("contentWidth").toReal();
        const qreal h = item->property("contentHeight").toReal();
        if (item->property("truncated").toBool())
            problems << what + QStringLiteral(" is cut");
        // One pixel of tolerance absorbs rounding; a contentWidth of 121.4 in a 120 box exceeds
        // 121 and is reported.
        if (w > item->width() + 1 || h > item->height() + 1)
            problems << what
                    + QStringLiteral(" needs %1x%2 in a box of %3x%4")
                          .arg(w)
                          .arg(h)
                          .arg(item->width())
                          .arg(item->height());
        // The content is capped to the box before mapping, so an overflow already reported is not
        // also blamed on the screen. The window is widened by one pixel each side: a box at x 470
        // with 20 of content ends at 490, past 481, so it leaves the screen.
        const QRectF onScreen
            = item->mapRectToScene(QRectF(0, 0, qMin(w, item->width()), qMin(h, item->height())));
        if (!window.adjusted(-1, -1, 1, 1).contains(onScreen))
            problems << what + QStringLiteral(" leaves the screen");
    }
    return problems;
}

void tst_SettingsPagesCapture::pages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("dark");

    // Both languages in the dark theme the pages start in; the light one,
    // which a technician may choose for the visit, has status colours of its
    // own and is measured too.
    struct Look
    {
        QString language;
        bool dark;
    };
    // Three looks times fourteen pages give 42 rows.
    for (const Look &look : {Look {QStringLiteral("el_GR"), true}, Look {QStringLiteral("en_IE"), true},
                             Look {QStringLiteral("en_IE"), false}}) {
        const QString language = look.language;
        // Builds the row name, which is also the screenshot tag: "el_GR-Network-general",
        // "en_IE-EventLog" or "en_IE-Update-ready-light".
        auto row = [&](const char *document, const char *setup) {
            QString name = language + QLatin1Char('-') + QLatin1String(document);
            // An empty setup adds no suffix.
            if (*setup)
                name += QLatin1Char('-') + QLatin1String(setup);
            if (!look.dark)
                name += QStringLiteral("-light");
            QTest::newRow(qPrintable(name))
                << language << QString::fromLatin1(document) << QString::fromLatin1(setup) << look.dark;
        };
        row("Network", "general");
        row("Network", "ethernet");
        row("EthernetConfig", "");
        row("EthernetConfig", "refused");
        row("EthernetConfig", "clash");
        row("EthernetConfig", "list");
        row("Update", "ready");
        row("Update", "disconnected");
        row("EventLog", "");
        row("EventLog", "expanded");
        row("Diagnostics", "");
        row("Diagnostics", "sensor");
        row("Diagnostics", "serial");
        row("Diagnostics", "report");
    }
}

void tst_SettingsPagesCapture::pages()
{
    QFETCH(QString, language);
    QFETCH(QString, document);
    QFETCH(QString, setup);
    QFETCH(bool, dark);

    // Language and theme are set before the page opens, so it is built with them.
    m_manager->setLanguage(language);
    m_window->setProperty("dark", dark);
    QObject *update = standIn("updateStandIn");
    const bool ready = setup != QLatin1String("disconnected");
    update->setProperty("status",
                        ready ? QStringLiteral("Ready to install") : QStringLiteral("Disconnected"));
    update->setProperty("pending", ready ? QStringLiteral("1.0.24") : QString());
    update->setProperty("progressPercent", ready ? 100 : 0);
    update->setProperty("progressMessage",
                        ready ? QStringLiteral("Download complete: tallyport_1.0.24_armhf.deb") : QString());

    m_warnings.clear();
    // Only this row's warnings are checked at the end, so the list is emptied just before the
    // open.
    QQuickItem *page = open(document, document);
    QVERIFY(page);

    if (document == QLatin1String("Network")) {
        const bool second = setup == QLatin1String("ethernet");
        page->setProperty("currentIndex", second ? 1 : 0);
        QQuickItem *general = findItem(page, QStringLiteral("networkPriPage"));
        QVERIFY(general);
        // The tabs slide; wait until the chosen one has arrived.
        QTRY_COMPARE(general->mapToScene(QPointF(0, 0)).x(), second ? -480.0 : 0.0);
    }
    // Switches to static mode with a gateway the page must refuse. save has to return false, and
    // the info popup must open.
    if (setup == QLatin1String("refused")) {
        QObject *mode = page->property("modeBox").value<QObject *>();
        QVERIFY(mode);
        mode->setProperty("currentIndex", 1);
        findItem(page, QStringLiteral("gatewayField"))->setProperty("text", QStringLiteral("192.168.10.256"));
        QVariant saved;
        QVERIFY(QMetaObject::invokeMethod(page, "save", Q_RETURN_ARG(QVariant, saved)));
        QVERIFY(!saved.toBool());
        QObject *info = page->property("infoPopup").value<QObject *>();
        QTRY_VERIFY(info->property("opened").toBool());
    }
    if (setup == QLatin1String("clash")) {
        // A report of the service changes the address being edited.
        QObject *mode = page->property("modeBox").value<QObject *>();
        mode->setProperty("currentIndex", 1);
        // Setting currentIndex does not emit activated, so the signal is emitted as a user choice
        // would.
        QVERIFY(QMetaObject::invokeMethod(mode, "activated", Q_ARG(int, 1)));
        findItem(page, QStringLiteral("addressField"))->setProperty("text", QStringLiteral("192.168.10.40"));
        QObject *config = standIn("networkStandIn")
                              ->property("ethernet")
                              .value<QObject *>()
                              ->property("config")
                              .value<QObject *>();
        // The service now reports a different address from the one being edited, and the notes
        // must appear.
        config->setProperty("address", QStringLiteral("192.168.10.52"));
        QQuickItem *notes = findItem(page, QStringLiteral("notes"));
        QTRY_VERIFY(notes->isVisible());
    }
    if (setup == QLatin1String("list")) {
        // The open list, its chosen entry marked.
        QObject *mode = page->property("modeBox").value<QObject *>();
        mode->setProperty("currentIndex", 1);
        QObject *popup = mode->property("popup").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    if (setup == QLatin1String("expanded")) {
        QQuickItem *list = page->property("list").value<QQuickItem *>();
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() > 0);
        // Scrolls to the top so the current item is the first entry, which is then expanded.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
        QQuickItem *first = list->property("currentItem").value<QQuickItem *>();
        QVERIFY(first);
        first->setProperty("expanded", true);
    }
    if (document == QLatin1String("Diagnostics") && !setup.isEmpty()) {
        const char *popup = "questionPopup";
        if (setup == QLatin1String("sensor")) {
            QVERIFY(QMetaObject::invokeMethod(page, "runTest", Q_ARG(QVariant, setup)));
        } else if (setup == QLatin1String("serial")) {
            popup = "serialPopup";
            QVERIFY(QMetaObject::invokeMethod(page->property(popup).value<QObject *>(), "open"));
        } else {
            popup = "resultPopup";
            QVERIFY(QMetaObject::invokeMethod(
                standIn("diagnosticsStandIn"), "saveReportFinished", Q_ARG(bool, true),
                Q_ARG(QString, QStringLiteral("Report saved : K12345678_20261210.txt"))));
        }
        QTRY_VERIFY(page->property(popup).value<QObject *>()->property("opened").toBool());
    }
    // Rows that leave a popup open skip the wait for no popup being shown.
    waitUntilSettled(setup == QLatin1String("refused") || setup == QLatin1String("list")
                     || (document == QLatin1String("Diagnostics") && !setup.isEmpty()));

    const QImage image = m_window->grabWindow();
    QCOMPARE(image.size(), QSize(480, 800));
    const QString file
        = m_out.filePath(QStringLiteral("settings-%1.png").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY2(image.save(file), qPrintable(file));

    // Without this, a page that showed no text at all would pass the fit check with nothing
    // measured.
    QVERIFY(!ItemTree::visibleTextItems(m_window->contentItem()).isEmpty());
    const QStringList problems
        = fitProblems() + ItemTree::undrawnIcons(m_window) + ItemTree::contrastProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));

    if (setup == QLatin1String("clash")) {
        QObject *ethernet = standIn("networkStandIn")->property("ethernet").value<QObject *>();
        ethernet->property("config").value<QObject *>()->setProperty("address",
                                                                     QStringLiteral("192.168.10.37"));
        ethernet->setProperty("method", QStringLiteral("auto"));
    }
    // A page without one of these properties yields null and is skipped.
    for (const char *popup : {"infoPopup", "questionPopup", "serialPopup", "resultPopup"}) {
        if (QObject *open = page->property(popup).value<QObject *>())
            QMetaObject::invokeMethod(open, "close");
    }
    if (setup == QLatin1String("list"))
        QMetaObject::invokeMethod(
            page->property("modeBox").value<QObject *>()->property("popup").value<QObject *>(), "close");
    waitUntilSettled(false);
    // Closing the message of a saved report leaves the page.
    QObject *stack = m_window->property("stack").value<QObject *>();
    if (setup == QLatin1String("report"))
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    // Waiting until the stack is idle keeps the next open from landing mid-transition.
    QTRY_VERIFY(!stack->property("busy").toBool());
}

// The configuration page goes onto the maintenance stack although the
// Ethernet tab that asks for it is not itself on the stack.
void tst_SettingsPagesCapture::ethernetTabOpensConfiguration()
{
    // Opening Network brings the stack to depth 2, the frame's base page plus this one.
    QQuickItem *page = open(QStringLiteral("Network"), QStringLiteral("Network"));
    QVERIFY(page);
    QQuickItem *ethernet = findItem(page, QStringLiteral("ethernetPage"));
    QVERIFY(ethernet);
    QObject *stack = m_window->property("stack").value<QObject *>();
    QCOMPARE(stack->property("depth").toInt(), 2);
    // The tab asks for the configuration page, which must arrive on the same stack as depth 3,
    // with the object name ethernetConfig.
    QVERIFY(QMetaObject::invokeMethod(ethernet, "configure"));
    QTRY_COMPARE(stack->property("depth").toInt(), 3);
    QTRY_COMPARE(stack->property("currentItem").value<QObject *>()->objectName(),
                 QStringLiteral("ethernetConfig"));
    // A second tap while the page is open adds nothing.
    QVERIFY(QMetaObject::invokeMethod(ethernet, "configure"));
    QCOMPARE(stack->property("depth").toInt(), 3);
}

// A page is made before the stack puts it in the window, when the renderer is
// not known yet. What draws differently by renderer must not take the GPU's
// form then: on a board without one, the soft shadow and the toolkit's lamp
// ask the platform for an OpenGL context, only to be replaced a moment later.
void tst_SettingsPagesCapture::gpuFormWaitsForTheWindow_data()
{
    // gpuForm is a class-name prefix; a QML type's class name may carry a suffix, so a prefix
    // match is used.
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("gpuForm");
    QTest::newRow("raised button") << QByteArray("CustomButton { flat: false; width: 120; height: 48 }")
                                   << QByteArray("DropShadow");
    QTest::newRow("status lamp") << QByteArray("StatusLamp { active: true; color: \"#41b987\" }")
                                 << QByteArray("StatusIndicator");
}

// One of the shared controls, made as a page makes it: off the window.
std::unique_ptr<QQuickItem> tst_SettingsPagesCapture::probe(const QByteArray &declaration) const
{
    // The component gets a resource URL, so the relative import of qml/controls resolves inside
    // the resources. The object is created without a parent and owned by the unique_ptr.
    QQmlComponent component(m_engine);
    component.setData("import QtQuick 2.15\nimport \"qml/controls\"\n" + declaration,
                      QUrl(QStringLiteral("qrc:/Probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A failed creation or a non-item result is logged with the component errors and yields null.
    if (!qobject_cast<QQuickItem *>(object.get())) {
        qWarning().noquote() << "probe not made:" << component.errorString();
        return nullptr;
    }
    return std::unique_ptr<QQuickItem>(static_cast<QQuickItem *>(object.release()));
}

void tst_SettingsPagesCapture::gpuFormWaitsForTheWindow()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, gpuForm);

    const std::unique_ptr<QQuickItem> object = probe(declaration);
    QQuickItem *item = object.get();
    QVERIFY(item);
    // The Loader may be the control itself or any descendant; the first one found is used.
    QObject *loader = item->inherits("QQuickLoader") ? item : nullptr;
    for (QObject *child : item->findChildren<QObject *>()) {
        if (!loader && child->inherits("QQuickLoader"))
            loader = child;
    }
    QVERIFY(loader);
    // While off the window, the Loader must not have built anything.
    QCOMPARE(loader->property("item").value<QObject *>(), nullptr);

    // Parenting into the window gives the control a renderer, after which the Loader may fill in
    // its item.
    item->setParentItem(m_window->contentItem());
    QTRY_VERIFY(loader->property("item").value<QObject *>());
    QObject *shown = loader->property("item").value<QObject *>();
    const QMetaObject *form = shown->metaObject();
    bool gpu = false;
    // Walks the meta-object chain, so a derived QML type still matches its GPU base class.
    for (; form && !gpu; form = form->superClass())
        gpu = QByteArray(form->className()).startsWith(gpuForm);
    // The GPU form must appear exactly when the window's renderer is not the software one.
    QCOMPARE(gpu, m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software);
    // A soft shadow without the shape it is cast from draws nothing.
    if (gpu && shown->metaObject()->indexOfProperty("source") >= 0)
        QVERIFY(shown->property("source").value<QObject *>());
}

// The style draws a switch's knob, a combo box and its open list through a
// shadow effect, which the software renderer cannot run: the part was left
// out there, and an open list's entries lay over the page beneath it.
void tst_SettingsPagesCapture::styleShadowsOnlyWhereAGpuDraws_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QStringList>("path");
    const QByteArray dropDown("DropDown { model: [\"auto\", \"static\"]; width: 200 }");
    QTest::newRow("switch knob") << QByteArray("ToggleSwitch { checked: true }")
                                 << QStringList {QStringLiteral("indicator"), QStringLiteral("handle")};
    QTest::newRow("combo box") << dropDown << QStringList {QStringLiteral("background")};
    QTest::newRow("open list") << dropDown
                               << QStringList {QStringLiteral("popup"), QStringLiteral("background")};
}

void tst_SettingsPagesCapture::styleShadowsOnlyWhereAGpuDraws()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QStringList, path);

    const std::unique_ptr<QQuickItem> object = probe(declaration);
    QQuickItem *item = object.get();
    QVERIFY(item);
    item->setParentItem(m_window->contentItem());
    // The open list only exists while the popup is open, so it is opened before the path is
    // walked.
    if (path.first() == QLatin1String("popup"))
        QVERIFY(QMetaObject::invokeMethod(object->property("popup").value<QObject *>(), "open"));
    QObject *part = object.get();
    // Follows the object properties one by one, for example indicator and then handle for the
    // switch knob; the failing name is reported.
    for (const QString &name : path) {
        part = part->property(name.toLatin1().constData()).value<QObject *>();
        QVERIFY2(part, qPrintable(name));
    }
    // The part's layer must end up enabled only where a GPU draws; a retry is used because the
    // value can settle after the control joins the window.
    QObject *layer = part->property("layer").value<QObject *>();
    QVERIFY(layer);
    const bool gpu = m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    QTRY_COMPARE(layer->property("enabled").toBool(), gpu);
}

QTEST_MAIN(tst_SettingsPagesCapture)

#include "moc_ManagerStandIn.cpp"
#include "tst_SettingsPagesCapture.moc"
