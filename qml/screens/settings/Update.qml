import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"
import "PageChecks.js" as Checks

// Software update: what is installed, what waits, and the progress of a
// download or installation.
Item {
    id: root

    readonly property var update: manager.update
    readonly property string status: update ? String(update.status) : ""
    readonly property alias installConfirmation: installConfirmation
    // When the last check asked on this page ended; a check that changes
    // nothing says so too.
    property date checkedAt
    property bool checked: false
    property bool checking: false

    Connections {
        target: root.update
        function onStatusChanged() {
            if (root.checking && root.status !== "Checking for updates") {
                root.checking = false
                root.checkedAt = new Date()
                root.checked = true
            }
        }
    }

    function checkText() {
        if (status === "Checking for updates")
            return qsTr("Checking for updates...")
        if (!checked)
            return ""
        var found = update && update.pending !== "" ? qsTr("version %1 is available").arg(update.pending) : qsTr(
                                                          "no update is available")
        return qsTr("Checked at %1: %2").arg(checkedAt.toLocaleTimeString(Qt.locale("en_US"), "hh:mm:ss")).arg(found)
    }

    function version(value) {
        var text = value === undefined || value === null ? "" : String(value)
        return text !== "" ? text : qsTr("None")
    }

    GroupBox {
        id: content
        x: 20
        y: 20
        width: root.width - 40
        title: manager.dynTr + qsTr("Software Update")
        font.family: "DejaVu Sans"
        font.pixelSize: 18

        Column {
            width: parent.width
            spacing: 4

            StatusRow {
                objectName: "statusRow"
                title: manager.dynTr + qsTr("Status")
                value: root.status
                colourName: Checks.updateStatusColour(root.status)
            }
            StatusRow {
                objectName: "currentRow"
                title: manager.dynTr + qsTr("Current Version")
                value: manager.dynTr + root.version(root.update ? root.update.current : "")
            }
            StatusRow {
                objectName: "pendingRow"
                title: manager.dynTr + qsTr("Pending Version")
                value: manager.dynTr + root.version(root.update ? root.update.pending : "")
            }
            StatusRow {
                title: manager.dynTr + qsTr("Progress")
                value: (root.update ? root.update.progressPercent : 0) + " %"
            }
            ProgressBar {
                objectName: "progressBar"
                width: parent.width
                from: 0
                to: 100
                value: root.update ? root.update.progressPercent : 0
            }
            Label {
                objectName: "progressMessage"
                width: parent.width
                topPadding: 6
                text: root.update ? String(root.update.progressMessage) : ""
                font.family: "DejaVu Sans"
                font.pixelSize: 15
                opacity: 0.75
                wrapMode: Text.WordWrap
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: content.y + content.height + 30
        spacing: 40

        CustomButton {
            objectName: "checkButton"
            width: 180
            height: 60
            radius: 4
            textColor: "white"
            enabled: Checks.canCheck(root.status)
            color: enabled ? Qt.darker(Material.accent, 1.4) : Material.color(Material.Grey, Material.Shade700)
            textOpacity: enabled ? 1.0 : 0.5
            textBold: true
            textFontPointSize: 14
            text: manager.dynTr + qsTr("Check")
            onClicked: {
                root.checked = false
                root.checking = true
                root.update.check()
            }
        }
        CustomButton {
            objectName: "installButton"
            width: 180
            height: 60
            radius: 4
            enabled: Checks.canInstall(root.status)
            color: enabled ? Qt.darker(Material.accent, 1.4) : Material.color(Material.Grey, Material.Shade700)
            textColor: "white"
            textOpacity: enabled ? 1.0 : 0.5
            textBold: true
            textFontPointSize: 14
            text: manager.dynTr + qsTr("Install")
            // An installation restarts the device: asked first, as the power actions are.
            onClicked: installConfirmation.open()
        }
    }

    Label {
        id: checkResult
        objectName: "checkResult"
        anchors.horizontalCenter: parent.horizontalCenter
        y: content.y + content.height + 110
        width: content.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: "DejaVu Sans"
        font.pixelSize: 16
        text: manager.dynTr + root.checkText()
    }

    CustomPopup {
        id: installConfirmation
        objectName: "installConfirmation"
        parent: Overlay.overlay
        isDialog: true
        language: manager.language
        pageLanguage: true
        text: manager.dynTr + qsTr("Install the update") + "\n" + root.version(root.update ? root.update.pending : "")
              + "\n\n" + qsTr("Are you sure?")
        onButtonYesPressed: root.update.install()
    }
}
