import QtQuick 2.15
import QtQuick.Extras 1.4

// The status lamp. The toolkit's lamp draws its glow with GPU effects: where
// the software renderer of a board without a GPU draws, those would ask the
// platform for an OpenGL context and show nothing, so there the lamp is a
// plain disc, in its colour while lit and dark while not. Chosen once the lamp
// is in a window, as the button shadow is: before that the renderer is unknown.
Loader {
    id: root

    property color color: "red"
    property bool active: false

    readonly property int api: GraphicsInfo.api
    function choose() {
        if (api !== GraphicsInfo.Unknown)
            sourceComponent = api === GraphicsInfo.Software ? disc : indicator
    }
    onApiChanged: choose()
    Component.onCompleted: choose()

    Component {
        id: indicator

        StatusIndicator {
            color: root.color
            active: root.active
        }
    }

    Component {
        id: disc

        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: width / 2
            color: root.active ? root.color : "#2b2b2b"
            border.width: 3
            border.color: "#1c1c1c"
        }
    }
}
