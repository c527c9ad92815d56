#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class Config;
class GUIManager;
class QQuickWindow;

namespace bench {

// The settings a benchmark's controller runs with: the broker at
// 127.0.0.1:port, logging off, and a device-id file written into dir, which
// becomes the current folder so the controller's own files land there too.
// Null when the device-id file cannot be written.
std::unique_ptr<Config> controllerConfig(const QString &dir, quint16 port);

// Loads the controller's screens, with the stand-ins of the device's own QML
// modules; their window, or null when they did not load.
QQuickWindow *loadScreens(GUIManager &manager);

// The environment of the program started as a child: no display (offscreen,
// the software renderer), the stand-ins of the device's QML modules and
// commands, and the sanitizer's quarantine kept small, since freed memory it
// holds back (256 MiB by default) would read as growth.
QProcessEnvironment childEnvironment();

} // namespace bench
