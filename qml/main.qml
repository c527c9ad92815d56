import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import Tallyport 1.0
import "controls"

// Context properties set by the controller before this document loads:
// manager, board, inspector, transaction, eventLogManager, network, validatorManager.
// The DejaVu Sans font is registered once by the entry point, before this loads.
ApplicationWindow {
    id: root

    // Every screen the controller can name, with its document. A document that
    // does not load is reported once, and the controller chooses another screen.
    readonly property var screenDocuments: [{
            "name": "InitPage",
            "url": "screens/InitPage.qml"
        }, {
            "name": "Busy",
            "url": "screens/Busy.qml"
        }, {
            "name": "ScanScreens",
            "url": "screens/ScanScreens.qml"
        }, {
            "name": "Valid",
            "url": "screens/Valid.qml"
        }, {
            "name": "Invalid",
            "url": "screens/Invalid.qml"
        }, {
            "name": "AlreadyValid",
            "url": "screens/AlreadyValid.qml"
        }, {
            "name": "Retry",
            "url": "screens/Retry.qml"
        }, {
            "name": "OutOfOrder",
            "url": "screens/OutOfOrder.qml"
        }, {
            "name": "OutOfService",
            "url": "screens/OutOfService.qml"
        }, {
            "name": "ScreenSaver",
            "url": "screens/ScreenSaver.qml"
        }, {
            "name": "Settings",
            "url": "screens/settings/Main.qml"
        }, {
            "name": "Login",
            "url": "screens/settings/Login.qml"
        }]
    // Screens drawn over the whole window, header included.
    readonly property var fullWindowScreens: ["Settings", "ScreenSaver"]

    property string currentScreen: "Busy"
    property var screens: ({})
    // Hidden screens stay out of the window until the first frame is out.
    readonly property bool screensInWindow: FirstFrame.shown
    readonly property bool headerShown: fullWindowScreens.indexOf(currentScreen) < 0

    // Before the first frame only the screen shown is built, so the first
    // picture waits for no other; the rest of the passengers' screens are
    // built as it is out, one a turn of the event loop (all at once, they
    // would hold a slow board's loop for seconds, with the watchdog's pings
    // and the broker's connection waiting), before any passenger comes. A
    // technician's screen is built the first time it is named: most days no
    // technician comes, and those two are more items than all the
    // passengers' screens.
    readonly property var onDemandScreens: ["Login", "Settings"]
    // Names whose document did not load or build, with why: reported once,
    // not at every naming; the controller is told at every naming, so that
    // nobody stays before an empty screen.
    property var unavailableScreens: ({})
    property string lastScreenError

    // Builds the named screens not built yet, in one change of the map.
    function buildScreens(names) {
        var built = {}
        for (var name in screens)
            built[name] = screens[name]
        var added = false
        for (var i = 0; i < screenDocuments.length; ++i) {
            var entry = screenDocuments[i]
            if (names.indexOf(entry.name) < 0 || built[entry.name] || unavailableScreens[entry.name])
                continue
            var screen = createScreen(entry)
            if (!screen) {
                unavailableScreens[entry.name] = lastScreenError
                continue
            }
            built[entry.name] = screen
            added = true
        }
        if (added)
            screens = built
    }

    function passengerScreens() {
        var names = []
        for (var i = 0; i < screenDocuments.length; ++i) {
            if (onDemandScreens.indexOf(screenDocuments[i].name) < 0)
                names.push(screenDocuments[i].name)
        }
        return names
    }

    function createScreen(entry) {
        var component = Qt.createComponent(Qt.resolvedUrl(entry.url), Component.PreferSynchronous)
        if (component.status !== Component.Ready) {
            lastScreenError = component.errorString().trim()
            console.warn("[QML] Screen not available : " + entry.name + " (" + lastScreenError + ")")
            return null
        }
        var full = fullWindowScreens.indexOf(entry.name) >= 0
        // Created at the size it keeps (the bindings below hold it there):
        // created empty, every layout in it would be worked out a second
        // time and every icon sized by it decoded again.
        var screen = component.createObject(screenArea, {
                                                "objectName": entry.name,
                                                "y": full ? -header.height : 0,
                                                "width": screenArea.width,
                                                "height": screenArea.height + (full ? header.height : 0),
                                                "visible": root.currentScreen === entry.name
                                            })
        if (!screen) {
            lastScreenError = "could not be created"
            console.warn("[QML] Screen could not be created : " + entry.name)
            return null
        }
        screen.width = Qt.binding(function () {
            return screenArea.width
        })
        screen.height = Qt.binding(function () {
            return screenArea.height + (full ? header.height : 0)
        })
        screen.visible = Qt.binding(function () {
            return root.currentScreen === entry.name
        })
        // One built before the first frame and hidden again (named, then
        // another named) stays out of the window until that frame is out:
        // a hidden screen in it still has its pictures, texts and glyphs
        // made ready for drawing, which the first frame would wait for.
        // Built in it, so what depends on the window (the popups' overlay)
        // is already bound.
        screen.parent = Qt.binding(function () {
            return root.screensInWindow || root.currentScreen === entry.name ? screenArea : null
        })
        return screen
    }

    x: 0
    y: -1
    width: 480
    height: 800
    visible: true
    title: "Validator"

    function showScreen() {
        buildScreens([currentScreen])
        if (unavailableScreens[currentScreen] !== undefined)
            manager.screenUnavailableRequest(currentScreen, unavailableScreens[currentScreen])
    }

    Component.onCompleted: showScreen()
    onCurrentScreenChanged: showScreen()

    // Set once every passenger's screen is built (or known not to build);
    // the controller's warm-up of the result screens follows it.
    property bool passengerScreensBuilt: false

    // Builds the first passenger's screen not built yet, then the next one
    // at the next turn of the event loop.
    function buildNextPassengerScreen() {
        var names = passengerScreens()
        for (var i = 0; i < names.length; ++i) {
            if (!screens[names[i]] && unavailableScreens[names[i]] === undefined) {
                buildScreens([names[i]])
                Qt.callLater(buildNextPassengerScreen)
                return
            }
        }
        passengerScreensBuilt = true
    }
    onScreensInWindowChanged: Qt.callLater(buildNextPassengerScreen)

    // The picture is made at the window's size (header part included), so it
    // is drawn pixel for pixel: no filtering on each frame of the idle animation.
    // Held as its texture alone: a decoded copy beside it would be the
    // window's largest picture twice.
    Image {
        objectName: "backdrop"
        width: root.width
        height: root.height
        smooth: false
        source: "image://texture/qrc:/qml/images/background.png"
        fillMode: Image.Stretch
    }

    // Under the screens, so a keyboard panel or a popup covers it.
    Label {
        objectName: "versionLabel"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        text: "v" + Qt.application.version
        font.pixelSize: 12
        color: Material.color(Material.Grey, Material.Shade500)
    }

    Item {
        id: screenArea
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Header {
        id: header
        objectName: "header"
        y: 0
        width: root.width
        visible: root.headerShown
        language: manager.language
        locale: root.locale
        onLanguageSelected: manager.language = language
        onMaintenanceRequested: manager.setMaintenanceScreen()
    }

    CustomPopup {
        id: errorPopup
        objectName: "errorPopup"
        isDialog: false
        language: manager.language
    }

    MouseArea {
        anchors.fill: parent
        enabled: false
        cursorShape: manager.showCursor ? Qt.ArrowCursor : Qt.BlankCursor
        z: 1000
    }

    Connections {
        target: manager
        function onScreenChanged() {
            console.log("[QML] Screen changed : " + manager.screen)
            root.currentScreen = manager.screen
        }
        function onLanguageChanged() {
            root.locale = Qt.locale(manager.language)
        }
        function onErrorOccured(error) {
            console.log("[QML] Error occured : " + error)
            errorPopup.text = error
            errorPopup.open()
        }
    }
}
