/*
 * Sets up what a benchmark needs to run the controller against a local broker: a Config pointing
 * at it, the screens loaded through a GUIManager, and the environment for a child process.
 * controllerConfig changes the process's current folder before the Config is built, so it must run
 * before anything that writes files by relative path.
 */
#include "ControllerSetup.h"

#include "Common/Config.h"
#include "Defaults.h"
#include "GUIManager.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace bench {

std::unique_ptr<Config> controllerConfig(const QString &dir, quint16 port)
{
    // Done first, so the Config's relative "gui.conf" below resolves inside dir.
    QDir::setCurrent(dir);
    QFile id(QDir(dir).filePath(QStringLiteral("serialnumber")));
    // QFile::write returns -1 on error, hence the < 0 test; either failure returns null before any
    // Config exists.
    if (!id.open(QIODevice::WriteOnly) || id.write("K00000001") < 0)
        return nullptr;
    id.close();
    auto config = std::make_unique<Config>(QStringLiteral("gui.conf"), tallyport::defaultSettings());
    config->set(QStringLiteral("mqtt/host"), QStringLiteral("127.0.0.1"));
    config->set(QStringLiteral("mqtt/port"), port);
    config->set(QStringLiteral("log/syslog"), false);
    config->set(QStringLiteral("log/stderr"), false);
    // The id file's path, built from dir, goes into the config, not the text written to it.
    config->set(QStringLiteral("gui/deviceId"), id.fileName());
    return config;
}

QQuickWindow *loadScreens(GUIManager &manager)
{
    manager.engine().addImportPath(QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    manager.load();
    const QList<QObject *> roots = manager.engine().rootObjects();
    // Only the first root object is used; if it is not a QQuickWindow, qobject_cast yields null,
    // the same as an empty list.
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // The input method the program sets for itself: the technician's pages
    // hold the device's keyboard, which cannot be built without it.
    env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("freevirtualkeyboard"));
    env.insert(QStringLiteral("QML2_IMPORT_PATH"),
               QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/qml"));
    env.insert(QStringLiteral("PATH"),
               QStringLiteral(TALLYPORT_SOURCE_DIR "/tools/stand-ins/bin:")
                   + env.value(QStringLiteral("PATH")));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Any options already set are kept and joined with ':', e.g. "detect_leaks=0" becomes
    // "detect_leaks=0:quarantine_size_mb=8".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                   + QStringLiteral("quarantine_size_mb=8"));
    return env;
}

} // namespace bench
