/*
 * Gives the screens a QObject with the controller's properties: only screen and language can
 * change, each emitting its signal, and the rest return fixed values. Both setters skip equal
 * values. dynTr is notified by languageChanged, so bindings on it re-read after a language switch.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// What the screens read of the controller, without the controller's services.
class ScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString dynTr READ dynTr NOTIFY languageChanged)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(bool showCursor READ showCursor CONSTANT)
    Q_PROPERTY(int animSwitchSec READ animSwitchSec CONSTANT)
    Q_PROPERTY(QColor screenSaverBg READ screenSaverBg CONSTANT)
    Q_PROPERTY(QString screenSaverImg READ screenSaverImg CONSTANT)

public:
    QString screen() const { return m_screen; }
    void setScreen(const QString &value)
    {
        // The early return means setting the current screen emits nothing, so no frame is asked
        // for.
        if (value == m_screen)
            return;
        m_screen = value;
        emit screenChanged();
    }
    QString deviceId() const { return QStringLiteral("K12345678"); }
    QString language() const { return m_language; }
    void setLanguage(const QString &value)
    {
        if (value == m_language)
            return;
        m_language = value;
        emit languageChanged();
    }
    // Always empty, yet bindings on it are re-evaluated on every languageChanged.
    QString dynTr() const { return QString(); }
    QString message() const { return QString(); }
    bool showCursor() const { return false; }
    int animSwitchSec() const { return 0; }
    QColor screenSaverBg() const { return QColor(Qt::black); }
    QString screenSaverImg() const { return QStringLiteral("qrc:/qml/images/Icons/vorn.png"); }

public slots:
    // Callable from the screens; both slots do nothing.
    void setMaintenanceScreen() { }
    void saveDeviceIdRequest(const QString &) { }

signals:
    void screenChanged();
    void languageChanged();
    void errorOccured(const QString &error);

private:
    // Busy until setScreen moves it, for example to ScanScreens, Valid or Invalid.
    QString m_screen = QStringLiteral("Busy");
    QString m_language = QStringLiteral("el_GR");
};
