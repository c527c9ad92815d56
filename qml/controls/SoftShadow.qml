import QtQuick 2.15
import QtGraphicalEffects 1.0

// The soft shadow of a raised button's shape, where a GPU draws. A document
// of its own, so a board without a GPU never loads the effects module: a
// passenger's first picture would wait for it.
DropShadow {
    horizontalOffset: 3
    verticalOffset: 3
    radius: 8
    samples: 16
    color: "#80000000"
}
