import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.FreeVirtualKeyboard 1.0
import "../../controls"

// The maintenance screen: a header with the options menu over a stack whose
// first item is the menu of pages. Only one page is opened from the menu;
// pages may push their own sub-pages.
Page {
    id: root

    // Menu entries; rebuilt on a language change so the texts follow it.
    readonly property var pages: [{
            "title": manager.dynTr + qsTr("Validator"),
            "hint": manager.dynTr + qsTr("Validator information and settings"),
            "page": "Validator.qml",
            "icon": "qrc:/qml/images/Icons/ticket.svg"
        }, {
            "title": manager.dynTr + qsTr("Diagnostics"),
            "hint": manager.dynTr + qsTr("System health and diagnostic"),
            "page": "Diagnostics.qml",
            "icon": "qrc:/qml/images/Icons/diagnostic.svg"
        }, {
            "title": manager.dynTr + qsTr("Region"),
            "hint": manager.dynTr + qsTr("Date, time and languange settings"),
            "page": "Region.qml",
            "icon": "qrc:/qml/images/Icons/region.svg"
        }, {
            "title": manager.dynTr + qsTr("Audio"),
            "hint": manager.dynTr + qsTr("Adjust audio volume"),
            "page": "Audio.qml",
            "icon": "qrc:/qml/images/Icons/audio.svg"
        }, {
            "title": manager.dynTr + qsTr("Display"),
            "hint": manager.dynTr + qsTr("Adjust display brightness and mode"),
            "page": "Display.qml",
            "icon": "qrc:/qml/images/Icons/brightness-2.svg"
        }, {
            "title": manager.dynTr + qsTr("Network"),
            "hint": manager.dynTr + qsTr("Configure Ethernet, WiFi and Modem"),
            "page": "Network.qml",
            "icon": "qrc:/qml/images/Icons/network.svg"
        }, {
            "title": manager.dynTr + qsTr("Update"),
            "hint": manager.dynTr + qsTr("Check for software and sytem updates"),
            "page": "Update.qml",
            "icon": "qrc:/qml/images/Icons/update.svg"
        }, {
            "title": manager.dynTr + qsTr("Event Log"),
            "hint": manager.dynTr + qsTr("Examine system events and alarms"),
            "page": "EventLog.qml",
            "icon": "qrc:/qml/images/Icons/log.svg"
        }]
    property int openedIndex: -1
    readonly property alias stack: stack
    readonly property alias optionsMenu: optionsMenu
    readonly property alias confirmation: confirmation
    readonly property alias configPopup: configPopup
    readonly property alias expiringPopup: expiringPopup
    readonly property alias noticePopup: noticePopup
    readonly property alias discardPopup: discardPopup
    readonly property alias keyboard: inputPanel
    readonly property bool keyboardShown: Qt.inputMethod.visible || inputPanel.active === true
    // The style draws raised bars and menus through a shader; the software
    // renderer of a board without a GPU runs none and would leave them out.
    readonly property bool flatStyle: GraphicsInfo.api === GraphicsInfo.Software

    // Opens the menu's page at index. Refused while a page is open (a second
    // quick tap) and when the page's document cannot be loaded, so a missing
    // page never leaves a broken stack behind.
    function openPage(index) {
        if (stack.depth > 1 || stack.busy || index < 0 || index >= pages.length)
            return false
        var component = Qt.createComponent(pages[index].page)
        if (component.status !== Component.Ready) {
            console.warn("[QML] Settings page not available : " + pages[index].page
                         + (component.status === Component.Error ? " (" + component.errorString().trim() + ")" : ""))
            return false
        }
        openedIndex = index
        stack.push(component)
        return true
    }

    // One way out of every page, whether by the header's arrow or a page's
    // own Back: a page with edits not saved asks first, and what it drops
    // it drops in the open (a page may put back what it had chosen).
    function back() {
        hideKeyboard()
        if (stack.depth <= 1)
            return
        var page = stack.currentItem
        if (page && page.unsaved === true) {
            discardPopup.open()
            return
        }
        leavePage()
    }

    function leavePage() {
        var page = stack.currentItem
        if (page && typeof page.discard === "function")
            page.discard()
        stack.pop()
    }

    function hideKeyboard() {
        Qt.inputMethod.hide()
        root.forceActiveFocus()
    }

    // Asks before an action, naming it: "Are you sure?" alone does not say
    // which of three neighbouring items was tapped.
    function confirm(what, action) {
        confirmation.what = what
        confirmation.action = action
        confirmation.open()
    }

    onVisibleChanged: {
        stack.pop(null, StackView.Immediate)
        stack.headerCollapsed = false
        confirmation.close()
        configPopup.close()
        discardPopup.close()
        if (!visible)
            noticePopup.close()
        hideKeyboard()
    }

    background: Rectangle {
        color: root.Material.background
    }

    // A save the card refused: the technician must know that what was just
    // chosen will not be there after a restart.
    footer: Rectangle {
        objectName: "configSaveError"
        visible: manager.configSaveError !== ""
        height: visible ? saveErrorText.implicitHeight + 16 : 0
        color: "#7f0000"

        Label {
            id: saveErrorText
            x: 12
            y: 8
            width: parent.width - 24
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 16
            text: manager.dynTr + qsTr("Settings could not be saved: %1").arg(manager.configSaveError)
        }
    }

    header: ToolBar {
        id: headerBar
        objectName: "settingsHeader"
        height: stack.headerCollapsed ? 0 : 70
        clip: true
        Material.background: "#1b1b1b"
        Material.elevation: root.flatStyle ? 0 : 4

        onVisibleChanged: optionsMenu.close()

        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            height: 70
            visible: stack.depth > 1
            onClicked: root.back()

            TintedIcon {
                anchors.centerIn: parent
                width: 60
                height: 60
                sourceSize: Qt.size(60, 60)
                icon: "qrc:/qml/images/Icons/chevron-left.svg"
                color: "white"
            }
        }

        Label {
            objectName: "headerTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 80
            horizontalAlignment: Text.AlignHCenter
            text: stack.depth > 1 && root.openedIndex >= 0 ? root.pages[root.openedIndex].title : manager.dynTr
                                                              + qsTr("Settings")
            font.family: "DejaVu Sans"
            font.pixelSize: 28
            elide: Text.ElideRight
            color: "white"
        }

        ToolButton {
            id: menuButton
            objectName: "menuButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            height: 70
            onClicked: optionsMenu.open()

            Image {
                anchors.centerIn: parent
                width: 36
                height: 36
                sourceSize: Qt.size(36, 36)
                source: "qrc:/qml/images/Icons/menu.png"
            }

            Menu {
                id: optionsMenu
                objectName: "optionsMenu"
                x: menuButton.width - width
                y: menuButton.height
                width: 280
                font.family: "DejaVu Sans"
                font.pixelSize: 18
                Material.elevation: root.flatStyle ? 0 : 8

                MenuItem {
                    objectName: "scanConfigItem"
                    text: manager.dynTr + qsTr("Scan Config QR")
                    onTriggered: {
                        configPopup.applied = null
                        configPopup.refused = null
                        configPopup.open()
                    }
                }
                MenuItem {
                    objectName: "restartItem"
                    text: manager.dynTr + qsTr("Restart Application")
                    onTriggered: root.confirm(qsTr("Restart the application"), function () {
                        manager.exitRequest()
                    })
                }
                MenuItem {
                    objectName: "rebootItem"
                    text: manager.dynTr + qsTr("Reboot")
                    onTriggered: root.confirm(qsTr("Reboot the device"), function () {
                        manager.rebootRequest()
                    })
                }
                MenuItem {
                    objectName: "shutdownItem"
                    text: manager.dynTr + qsTr("Shutdown")
                    onTriggered: root.confirm(qsTr("Shut down the device"), function () {
                        manager.shutdownRequest()
                    })
                }
                MenuItem {
                    objectName: "logoutItem"
                    text: manager.dynTr + qsTr("Logout")
                    onTriggered: manager.settingsLogoutRequest()
                }
            }
        }
    }

    StackView {
        id: stack
        objectName: "settingsStack"

        // Full-screen pages (the colour test) fold the header away.
        property bool headerCollapsed: false

        // For the pages' own Back buttons: the same way out as the header's.
        function leave() {
            root.back()
        }

        anchors.fill: parent
        anchors.bottomMargin: root.keyboardShown ? inputPanel.height : 0

        initialItem: ListView {
            id: menuList
            objectName: "menuList"
            model: root.pages
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            delegate: RowButton {
                objectName: "row" + index
                width: menuList.width
                height: menuList.height * 0.125
                title: modelData.title
                hint: modelData.hint
                icon: modelData.icon
                onClicked: root.openPage(index)
            }
        }
    }

    CustomPopup {
        id: confirmation
        objectName: "confirmation"
        property var action: null
        property string what
        parent: Overlay.overlay
        isDialog: true
        language: manager.language
        pageLanguage: true
        text: manager.dynTr + (what !== "" ? what + "\n\n" : "") + qsTr("Are you sure?")
        onButtonYesPressed: {
            if (action)
                action()
            action = null
        }
        onButtonNoPressed: action = null
    }

    CustomPopup {
        id: configPopup
        objectName: "configPopup"
        parent: Overlay.overlay
        isDialog: false
        closeButton: true
        language: manager.language
        pageLanguage: true
        windowHeight: refused ? 380 : 300
        // The lines of a scanned barcode: null while waiting for one; what was
        // refused (null when everything was applied), each line with its reason.
        property var applied: null
        property var refused: null
        text: manager.dynTr + configText(applied, refused)

        function configText(applied, refused) {
            if (!applied && !refused)
                return qsTr("Scan Configuration QR code")
            if (!refused)
                return qsTr("CONFIGURATION APPLIED") + "\n" + applied.join("\n")
            var text = applied.length > 0 ? qsTr("CONFIGURATION PARTLY APPLIED") + "\n" + applied.join("\n") + "\n\n" : ""
            return text + qsTr("NOT APPLIED") + "\n" + refused.join("\n")
        }
        // A maintenance barcode is read while this is open, and only then.
        onOpened: manager.barcodeReaderRequest(true)
        onClosed: manager.barcodeReaderRequest(false)
    }

    // Leaving a page whose edits are not saved.
    CustomPopup {
        id: discardPopup
        objectName: "discardPopup"
        parent: Overlay.overlay
        isDialog: true
        language: manager.language
        pageLanguage: true
        text: manager.dynTr + qsTr("Discard changes?") + "\n\n" + qsTr("What you changed on this page is not saved.")
        onButtonYesPressed: root.leavePage()
    }

    // The last minute of the session: say so over whatever is open, so unsaved
    // work is not lost to a silent logout. Any touch keeps the session.
    CustomPopup {
        id: expiringPopup
        objectName: "expiringPopup"
        parent: Overlay.overlay
        isDialog: false
        closeButton: true
        closePolicy: Popup.NoAutoClose
        language: manager.language
        pageLanguage: true
        text: manager.dynTr + qsTr("The session ends in a minute without a touch.\nUnsaved changes would be lost.")
        closeText: manager.dynTr + qsTr("Stay")
        onClosed: manager.settingsStayRequest()
    }

    // What went wrong outside the pages, told on them.
    CustomPopup {
        id: noticePopup
        objectName: "noticePopup"
        parent: Overlay.overlay
        isDialog: false
        closeButton: true
        language: manager.language
        pageLanguage: true
    }

    Connections {
        target: manager
        function onPowerActionFailed(action) {
            noticePopup.text = action === "Rebooting" ? qsTr("The device did not reboot. It is still running.") : action
                                                        === "Shutting down" ? qsTr(
                                                                                  "The device did not shut down. It is still running.") : qsTr(
                                                                                  "The action did not happen.")
            noticePopup.open()
        }
        function onSessionExpiringChanged() {
            if (manager.sessionExpiring && root.visible)
                expiringPopup.open()
            else
                expiringPopup.close()
        }
        function onBarcodeConfigurationApplied(configList) {
            configPopup.applied = configList
            configPopup.refused = null
            configPopup.open()
        }
        function onBarcodeConfigurationRefused(appliedList, refusedList) {
            configPopup.applied = appliedList
            configPopup.refused = refusedList
            configPopup.open()
        }
    }

    InputPanel {
        id: inputPanel
        objectName: "inputPanel"
        parent: root
        z: 99
        width: root.width
        height: 250
        y: root.keyboardShown ? root.height - height : root.height
        visible: y < root.height

        // Not every keyboard panel reports its Enter key; where it does, Enter
        // closes the keyboard.
        Connections {
            target: inputPanel
            ignoreUnknownSignals: true
            function onEnterClicked() {
                Qt.inputMethod.hide()
            }
        }

        Behavior on y {
            enabled: root.visible
            NumberAnimation {
                duration: 150
                easing.type: Easing.InOutQuad
            }
        }
    }
}
