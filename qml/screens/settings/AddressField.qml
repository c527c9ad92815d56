import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls/StatusColours.js" as StatusColours

// A text field for one IPv4 address; the text turns red when an edit ends
// with something that is not an address, and back once it is one again.
// Disabled, it is greyed and loses its underline, so it does not look as if
// a tap would edit it.
TextField {
    id: root

    property bool valid: true

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    font.pixelSize: 17
    color: !enabled ? Material.hintTextColor : valid ? Material.foreground : StatusColours.colour("red",
                                                                                                   Material.theme
                                                                                                   === Material.Dark)

    background: Rectangle {
        y: root.height - height - root.bottomPadding + 8
        implicitWidth: 120
        width: root.width
        height: root.activeFocus ? 2 : 1
        visible: root.enabled
        color: root.activeFocus ? root.Material.accentColor : root.Material.hintTextColor
    }
    onEditingFinished: valid = network.ethernet.isAddress(text)
    onTextChanged: {
        if (!valid && network.ethernet.isAddress(text))
            valid = true
    }
}
