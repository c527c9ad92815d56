import QtQuick 2.15
// Stands for a keyboard module whose own dependency is missing on the device.
import QtQuick.ModuleNoDeviceHas 1.0

Item {}
