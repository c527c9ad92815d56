import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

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

    // The style writes the chosen entry of the open list in the accent
    // colour, 3.3:1 on the list: here it keeps the text colour and is bold.
    delegate: MenuItem {
        objectName: "dropDownEntry" + index
        width: ListView.view ? ListView.view.width : control.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        font.family: control.font.family
        font.bold: control.currentIndex === index
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
