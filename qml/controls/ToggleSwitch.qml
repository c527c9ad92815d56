import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's switch. Its knob is drawn through a shadow effect, which the
// software renderer of a board without a GPU cannot run: there the knob was
// left out and only the track's colour told the state. There it is drawn
// plain. Chosen once the switch is in a window, where the renderer is known.
Switch {
    id: control

    readonly property int rendererApi: GraphicsInfo.api
    function flatten() {
        if (rendererApi === GraphicsInfo.Software && indicator && indicator.handle)
            indicator.handle.layer.enabled = false
    }
    onRendererApiChanged: flatten()
    Component.onCompleted: flatten()
}
