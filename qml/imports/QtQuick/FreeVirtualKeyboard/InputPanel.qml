import QtQuick 2.15
import QtQuick.VirtualKeyboard 2.15 as Qvk

// The on-screen keyboard the screens import: Qt's virtual keyboard, filling
// the band the screen gives it. Left to itself its height follows its width
// (150 px at 480), keys too small for a finger and a strip of screen above it
// showing through.
Item {
    id: root

    // Enter was tapped (the focused field gets its Return as well).
    signal enterClicked

    readonly property bool active: panel.active
    readonly property alias panel: panel

    // One key as if tapped: the key's text ("\u23ce" Enter, "\u232b"
    // Backspace, "\u21e7" Shift), through the keyboard's own input engine.
    function press(key) {
        var code
        var text = key
        if (key === "\u23ce") {
            code = Qt.Key_Return
            text = "\n"
        } else if (key === "\u232b") {
            code = Qt.Key_Backspace
            text = ""
        } else if (key === "\u21e7") {
            code = Qt.Key_Shift
            text = ""
        } else if (key === " ") {
            code = Qt.Key_Space
        } else {
            code = key.toUpperCase().charCodeAt(0)
        }
        Qvk.InputContext.inputEngine.virtualKeyClick(code, text, Qt.NoModifier)
    }

    width: parent ? parent.width : 480
    height: 250

    // Qt's panel, once moved to the window's top for a popup, stays there
    // when its page goes before the popup has closed (the first-start page,
    // left the moment its number is confirmed). Left there, it stays the one
    // Qt's keyboard opens, unseen, and the next page's panel never comes up.
    // A page that is not shown takes its panel back.
    function keepPanel() {
        if (!root.visible && panel.parent !== root)
            panel.parent = root
    }
    onVisibleChanged: keepPanel()

    Connections {
        target: panel
        function onParentChanged() {
            root.keepPanel()
        }
    }

    Binding {
        target: panel.keyboard.style
        property: "keyboardDesignHeight"
        value: panel.keyboard.style.keyboardDesignWidth * root.height / root.width
        when: panel.keyboard.style !== null && root.width > 0 && root.height > 0
    }

    Connections {
        target: Qvk.InputContext.inputEngine
        function onVirtualKeyClicked(key, text, modifiers, isAutoRepeat) {
            if (key === Qt.Key_Return || key === Qt.Key_Enter)
                root.enterClicked()
        }
    }

    Qvk.InputPanel {
        id: panel
        // While a modal popup is open Qt's panel leaves this item for the
        // window's top, above the popups, so that a field in a popup can be
        // typed into; its own geometry and taps go with it. Left visible
        // there while the keyboard is down, it sat unseen over the lower
        // part of every popup and took the taps meant for its buttons.
        visible: root.visible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
