import QtQuick 2.15

// The letters a passenger's result may show, in one of the result screens'
// fonts, each line a quarter of a pixel further right than the one before.
// The software renderer keeps a glyph's picture for each quarter-pixel
// position it is drawn at, so this sheet drawn once off the window readies
// any product name or amount, not only the sample's.
Column {
    property font textFont
    property string letters

    width: 480

    Repeater {
        model: 4

        Text {
            x: index / 4
            width: parent.width - 1
            text: letters
            font: textFont
            wrapMode: Text.WrapAnywhere
        }
    }
}
