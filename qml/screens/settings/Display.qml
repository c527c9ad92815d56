import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "SettingsLogic.js" as Logic
import "../../controls/StatusColours.js" as StatusColours

// Brightness, light sensor, cursor, theme and the display-off interval. The
// board reports its sensor only while this page is open.
SettingsPage {
    id: root

    readonly property var brightnessModes: ["auto", "manual"]
    readonly property bool manual: modeBox.currentText === "manual"
    readonly property var window: ApplicationWindow.window
    readonly property alias modeBox: modeBox
    readonly property alias brightnessSlider: brightnessSlider
    readonly property alias themeSwitch: themeSwitch
    readonly property alias offBox: offBox
    // The interval is typed, and what is typed waits for Save; the switches,
    // the list and the slider act as they are moved.
    readonly property bool unsaved: isNaN(offBox.shown) || offBox.shown !== manager.displayOffMin

    function save() {
        if (isNaN(offBox.shown))
            return
        Qt.inputMethod.hide()
        manager.displayOffMin = offBox.shown
    }

    function setDarkTheme(dark) {
        console.log(dark ? "[QML] Switching to dark theme" : "[QML] Switching to light theme")
        if (window)
            window.Material.theme = dark ? Material.Dark : Material.Light
    }

    Component.onCompleted: board.monitor(1000)
    Component.onDestruction: board.monitor(0)

    GridLayout {
        width: parent.width
        columns: 2
        columnSpacing: 12
        rowSpacing: 10

        FieldLabel {
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Brightness Mode")
        }
        DropDown {
            id: modeBox
            objectName: "modeBox"
            Layout.fillWidth: true
            model: root.brightnessModes
            currentIndex: Math.max(0, root.brightnessModes.indexOf(String(board.displayBrightnessMode)))
            font.family: "DejaVu Sans"
            onActivated: board.setDisplayBrightnessMode(currentText)
        }

        FieldLabel {
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Display Brightness")
        }
        Label {
            objectName: "brightnessText"
            Layout.alignment: Qt.AlignRight
            text: Logic.percentText(brightnessSlider.value)
            font.family: "DejaVu Sans"
            font.pixelSize: 17
            font.bold: true
        }
        Slider {
            id: brightnessSlider
            objectName: "brightnessSlider"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            enabled: root.manual
            from: 0
            to: 100
            stepSize: 1
            value: board.displayBrightness
            onPressedChanged: {
                if (!pressed)
                    board.setDisplayBrightness(Math.round(value))
            }
        }

        FieldLabel {
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Ambient Light Sensor")
        }
        Label {
            objectName: "sensorText"
            Layout.alignment: Qt.AlignRight
            text: Logic.percentText(board.ambientLightSensor)
            font.family: "DejaVu Sans"
            font.pixelSize: 17
            font.bold: true
        }

        FieldLabel {
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Show Cursor")
        }
        ToggleSwitch {
            objectName: "cursorSwitch"
            Layout.alignment: Qt.AlignRight
            checked: manager.showCursor
            onToggled: manager.showCursor = checked
        }

        FieldLabel {
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Dark Theme")
        }
        ToggleSwitch {
            id: themeSwitch
            objectName: "themeSwitch"
            Layout.alignment: Qt.AlignRight
            checked: root.Material.theme === Material.Dark
            onToggled: root.setDarkTheme(checked)
        }

        FieldLabel {
            objectName: "offLabel"
            Layout.preferredWidth: root.innerWidth * 0.5
            text: manager.dynTr + qsTr("Display OFF (min)")
            tip: manager.dynTr + qsTr("The interval, in minutes, after which \n" + "the display will turn off , if in Out-\n"
                                      + "of-Order or Out-of-Service state.")
        }
        NumberBox {
            id: offBox
            objectName: "offBox"
            Layout.fillWidth: true
            from: 0
            // The store's own limit: the page never offers a number it refuses.
            to: manager.displayOffMinMax
            stepSize: 1
            Component.onCompleted: show(manager.displayOffMin)

            // A change made elsewhere shows unless the technician is typing another.
            Connections {
                target: manager
                function onDisplayOffMinChanged() {
                    if (!offBox.activeFocus)
                        offBox.show(manager.displayOffMin)
                }
            }
        }
        Label {
            objectName: "offBoxProblem"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            visible: text !== ""
            text: manager.dynTr + offBox.problem
            color: StatusColours.colour("amber", Material.theme === Material.Dark)
            font.family: "DejaVu Sans"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
        }
    }

    CustomButton {
        objectName: "saveButton"
        width: parent.width
        height: 60
        radius: 4
        flat: false
        enabled: root.unsaved && !isNaN(offBox.shown)
        color: enabled ? Qt.darker(root.Material.accent, 1.4) : Material.color(Material.Grey, Material.Shade700)
        textOpacity: enabled ? 1.0 : 0.5
        textColor: "white"
        textBold: true
        textFontPointSize: 14
        text: manager.dynTr + qsTr("Save")
        onClicked: root.save()
    }
}
