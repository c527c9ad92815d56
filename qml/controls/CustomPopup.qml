import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// Modal message box; in dialog mode it asks Yes or No and never closes by itself.
Popup {
    id: root

    signal buttonYesPressed
    signal buttonNoPressed

    property bool isDialog: false
    // A message box that also shows a Close button, for messages that stay
    // open while the technician works (a tap outside is not a visible way out).
    property bool closeButton: false
    // The Close button's text where another word says it better.
    property string closeText: ""
    property string text
    property string imageSource: ""
    property size imageSize: Qt.size(200, 200)
    property int windowWidth: 400
    property int windowHeight: 200 + (imageSource !== "" ? 100 : 0) + (closeButton && !isDialog ? 50 : 0)
    // Bound by the owner to the current language. The button texts read it,
    // so they are translated again whenever it changes.
    property string language
    // Set on the maintenance pages, which keep their own language whatever
    // the passengers read: the buttons then speak it too, not the
    // passengers' "Yes" and "No" under an English question.
    property bool pageLanguage: false

    function translated(text) {
        void language
        return text
    }

    modal: true
    focus: true
    width: windowWidth
    height: windowHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 12
    closePolicy: isDialog ? Popup.NoAutoClose : Popup.CloseOnReleaseOutside

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    background: Rectangle {
        color: root.Material.background
        border.color: root.Material.accent
        border.width: 2
        radius: 4
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            enabled: !root.isDialog
            onClicked: root.close()
        }

        Label {
            id: message
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: image.visible ? image.top : (buttons.visible ? buttons.top : (closeRow.visible ? closeRow.top : parent.bottom))
            anchors.bottomMargin: 10
            text: root.text
            font.family: "DejaVu Sans"
            font.pointSize: 10
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // Words first; a long path or address breaks anywhere rather than
            // leaving the box.
            wrapMode: Text.Wrap
            clip: true
        }

        Image {
            id: image
            visible: root.imageSource !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: buttons.visible ? buttons.top : (closeRow.visible ? closeRow.top : parent.bottom)
            anchors.bottomMargin: 10
            width: root.imageSize.width
            height: visible ? Math.min(root.imageSize.height, parent.height / 2) : 0
            sourceSize: root.imageSize
            fillMode: Image.PreserveAspectFit
            // Each report's code is a picture of its own that is never shown
            // again: kept in the shared picture cache, every one would stay
            // there until the cache is full.
            cache: false
            source: root.imageSource
        }

        Row {
            id: buttons
            visible: root.isDialog
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3
            spacing: 60

            CustomButton {
                objectName: "yesButton"
                width: 100
                height: 40
                radius: 4
                color: Qt.darker(root.Material.accent, 1.4)
                textColor: root.Material.foreground
                textBold: true
                textFontPointSize: 16
                textLetterSpacing: 1.2
                text: root.translated(root.pageLanguage ? qsTranslate("MaintenancePopup", "Yes") : qsTr("Yes"))
                onClicked: {
                    root.buttonYesPressed()
                    root.close()
                }
            }

            CustomButton {
                objectName: "noButton"
                width: 100
                height: 40
                radius: 4
                color: Qt.darker(root.Material.accent, 1.4)
                textColor: root.Material.foreground
                textBold: true
                textFontPointSize: 16
                textLetterSpacing: 1.2
                text: root.translated(root.pageLanguage ? qsTranslate("MaintenancePopup", "No") : qsTr("No"))
                onClicked: {
                    root.buttonNoPressed()
                    root.close()
                }
            }
        }

        Row {
            id: closeRow
            visible: root.closeButton && !root.isDialog
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3

            CustomButton {
                objectName: "closeButton"
                width: 140
                height: 40
                radius: 4
                color: Qt.darker(root.Material.accent, 1.4)
                textColor: root.Material.foreground
                textBold: true
                textFontPointSize: 16
                textLetterSpacing: 1.2
                text: root.closeText !== "" ? root.closeText : root.translated(
                                                                           root.pageLanguage ? qsTranslate(
                                                                                                   "MaintenancePopup",
                                                                                                   "Close") : qsTr(
                                                                                                   "Close"))
                onClicked: root.close()
            }
        }
    }
}
