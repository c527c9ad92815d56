import QtQuick 2.15

// The shadow under a raised button, made only while one is wanted. With a GPU
// it is a soft shadow of the button's own shape, with the shape drawn again
// over it; the software renderer of a board without one runs no shaders, so
// there it is the shape in a translucent black, offset the same, and the shape
// again (a dimmed button looks the same on both).
Loader {
    id: root

    // The button's shape: a rectangle.
    property Rectangle source
    property real radius: 0

    // Chosen once the button is in a window. Before that the renderer reads
    // as unknown (a page is made before the stack takes it), and the soft
    // shadow built then on a board without a GPU would ask the platform for
    // an OpenGL context, only to be replaced a moment later. A button taken
    // out of the window keeps the shadow it has.
    readonly property int api: GraphicsInfo.api
    function choose() {
        if (item)
            return
        if (api === GraphicsInfo.Software)
            sourceComponent = plainShadow
        else if (api !== GraphicsInfo.Unknown)
            setSource(Qt.resolvedUrl("SoftShadow.qml"), {
                          "source": root.source
                      })
    }
    onApiChanged: choose()
    Component.onCompleted: choose()

    Component {
        id: plainShadow

        Item {
            Rectangle {
                x: 3
                y: 3
                width: parent.width
                height: parent.height
                radius: root.radius
                color: "#40000000"
            }
            Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: root.source.color
                border.color: root.source.border.color
                border.width: root.source.border.width
            }
        }
    }
}
