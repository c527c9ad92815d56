import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"
import "SettingsLogic.js" as Logic
import "../../controls/StatusColours.js" as StatusColours

// The device's event history, newest first, filtered by name and period in
// the event manager.
Item {
    id: root

    // Period keys the event manager understands; the combo box shows their translations.
    readonly property var periods: [QT_TR_NOOP("All history"), QT_TR_NOOP("Last hour"), QT_TR_NOOP(
            "Last 2 hours"), QT_TR_NOOP("Today"), QT_TR_NOOP("Yesterday"), QT_TR_NOOP("Last week"), QT_TR_NOOP(
            "Last month")]
    property alias searchField: search
    property alias historyBox: history
    property alias list: events

    function translated(key) {
        return manager.dynTr + qsTranslate("EventLog", key)
    }

    function timeText(stamp) {
        void manager.dynTr
        if (!stamp || isNaN(stamp.getTime()))
            return ""
        return stamp.toLocaleString(Qt.locale(Logic.pageLocaleName(manager.language)), "dd-MMM-yy hh:mm")
    }

    function clearSearch() {
        search.text = ""
        Qt.inputMethod.hide()
    }

    // The manager is given the untranslated key, whatever language is shown.
    function choosePeriod(index) {
        Qt.inputMethod.hide()
        eventLogManager.applyFilterPeriod(periods[index])
    }

    // The manager keeps its filters between visits; start from what the
    // controls show.
    Component.onCompleted: {
        eventLogManager.applyFilter("")
        eventLogManager.applyFilterPeriod(periods[history.currentIndex])
    }

    Column {
        id: filters
        x: 15
        y: 10
        width: root.width - 30
        spacing: 6

        Row {
            width: parent.width
            spacing: 10

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                sourceSize: Qt.size(32, 32)
                source: "qrc:/qml/images/Icons/search.svg"
            }
            TextField {
                id: search
                objectName: "searchField"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - clearButton.width - 20
                placeholderText: manager.dynTr + qsTr("Search")
                // The style's hint colour reads at 2.6:1 here.
                placeholderTextColor: Material.theme === Material.Dark ? "#a8a8a8" : "#6b6b6b"
                font.pixelSize: 18
                onTextChanged: eventLogManager.applyFilter(text)
            }
            CustomButton {
                id: clearButton
                objectName: "clearButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                height: 48
                radius: 4
                color: Qt.darker(Material.accent, 1.4)
                textColor: "white"
                textBold: true
                textFontPointSize: 12
                text: manager.dynTr + qsTr("CLEAR")
                onClicked: root.clearSearch()
            }
        }

        // The card takes no writes (full, or read-only after errors): what the
        // list shows may not be there after a restart.
        Label {
            objectName: "fileErrorText"
            visible: eventLogManager.fileError !== ""
            width: parent.width
            wrapMode: Text.Wrap
            color: StatusColours.colour("red", Material.theme === Material.Dark)
            font.pixelSize: 16
            text: manager.dynTr + qsTr("Events cannot be saved on this device: %1").arg(eventLogManager.fileError)
        }

        // No severity choice: events carry none, and a choice that filters
        // nothing would tell the technician that nothing critical happened.
        EventFilterBox {
            id: history
            objectName: "historyBox"
            width: parent.width
            model: root.periods
            currentIndex: 0
            onActivated: root.choosePeriod(index)
        }
    }

    ListView {
        id: events
        objectName: "eventList"
        anchors.top: filters.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.min(600, root.height - y - 10)
        clip: true
        spacing: 4
        model: eventLogManager.data
        boundsBehavior: Flickable.StopAtBounds

        delegate: MessageRowItem {
            width: events.width
            title: modelData.name
            message: modelData.description
            time: root.timeText(modelData.timestamp)
            isExpandable: true
            // Single events cannot be deleted from the log.
            deletable: false
            scale: pressedNow ? 0.95 : 1.0
            property bool pressedNow: false
            onPressed: pressedNow = true
            onReleased: pressedNow = false
            onClicked: pressedNow = false
        }

        ScrollIndicator.vertical: ScrollIndicator {}
    }

    Label {
        objectName: "noEvents"
        anchors.top: events.top
        anchors.topMargin: 40
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        visible: events.count === 0
        text: manager.dynTr + (search.text !== "" || history.currentIndex > 0 ? qsTr("No events match the search and period.") : qsTr(
                                                                                 "No events recorded."))
        font.family: "DejaVu Sans"
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
