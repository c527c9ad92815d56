import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's combo box. Its box and its open list are drawn through a shadow
// effect, which the software renderer of a board without a GPU cannot run:
// there neither was drawn, and the open list's entries lay over the page
// beneath them. There both are drawn plain. Chosen once the box is in a
// window, where the renderer is known.
ComboBox {
    id: control

    readonly property int rendererApi: GraphicsInfo.api
    function flatten() {
        if (rendererApi !== GraphicsInfo.Software)
            return
        if (background)
            background.layer.enabled = false
        if (popup && popup.background)
            popup.background.layer.enabled = false
    }
    onRendererApiChanged: flatten()
    Component.onCompleted: flatten()
}
