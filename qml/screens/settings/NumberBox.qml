import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Controls.Material.impl 2.15

// An editable spin box for a technician: − and + step from the number the box
// shows, typed or not, and are greyed by it; the number reads the same in
// every language (no grouping, so "86400" never reads as 86.4); and the box
// says why a typed text is not a number it takes.
SpinBox {
    id: root

    // The number the box shows, or NaN while its text is not a whole number
    // from `from` to `to`.
    readonly property real shown: parse(input.text)
    // Why the shown text is refused; empty while it is a number the box takes.
    readonly property string problem: isNaN(shown) ? qsTr("Enter a whole number from %1 to %2").arg(from).arg(to) : ""

    // A number the technician settled on: Enter, a step, or leaving the box.
    signal committed(int value)

    // Digits only; a text out of range reads as NaN.
    function parse(text) {
        var trimmed = String(text).trim()
        if (!/^[0-9]{1,10}$/.test(trimmed))
            return NaN
        var number = parseInt(trimmed, 10)
        return number < Math.min(from, to) || number > Math.max(from, to) ? NaN : number
    }

    // Puts a number in the box as if the technician had settled on it
    // elsewhere (the stored value, a reset).
    function show(number) {
        value = number
        input.text = textFromValue(value, locale)
    }

    // Set while the value follows typing, so the text is left as typed.
    property bool typing: false

    editable: true
    font.family: "DejaVu Sans"
    inputMethodHints: Qt.ImhDigitsOnly
    textFromValue: function (value) {
        return String(value)
    }
    // The toolkit reads the text back when the box loses focus: a text it
    // does not take leaves the value as it is (a blank would read as 0).
    valueFromText: function (text) {
        var typed = String(text).trim()
        if (!/^[0-9]{1,10}$/.test(typed))
            return value
        return parseInt(typed, 10)
    }
    validator: RegularExpressionValidator {
        regularExpression: /[0-9]{0,10}/
    }

    onValueChanged: {
        if (!typing)
            input.text = textFromValue(value, locale)
    }
    onValueModified: committed(value)
    onActiveFocusChanged: {
        if (!activeFocus && !isNaN(shown))
            committed(shown)
    }

    contentItem: TextInput {
        id: input
        objectName: "numberInput"
        font: root.font
        color: enabled ? root.Material.foreground : root.Material.hintTextColor
        selectionColor: root.Material.textSelectionColor
        selectedTextColor: root.Material.foreground
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        cursorDelegate: CursorDelegate {}
        readOnly: !root.editable
        validator: root.validator
        inputMethodHints: root.inputMethodHints

        Component.onCompleted: text = root.textFromValue(root.value, root.locale)

        // The value follows the typing, so a step starts from what is shown
        // and the buttons grey by it; a number out of range counts as its
        // nearest end.
        onTextChanged: {
            var typed = String(text).trim()
            if (!/^[0-9]{1,10}$/.test(typed))
                return
            var number = Math.max(Math.min(root.from, root.to), Math.min(Math.max(root.from, root.to),
                                                                            parseInt(typed, 10)))
            root.typing = true
            root.value = number
            root.typing = false
        }
        // Enter ends the edit: the keyboard goes, and with the focus, so it
        // does not come back over the page's buttons.
        onAccepted: {
            if (!isNaN(root.shown))
                root.committed(root.shown)
            Qt.inputMethod.hide()
            focus = false
            root.focus = false
        }
    }
}
