/*
 * Stands in for the controller so screens can be loaded under test: the constructor publishes the
 * object as "manager" and an empty "transaction" map in the engine's root context and installs the
 * two image providers. QML written against the controller then reads and writes these properties,
 * and a test drives it through the same setters. Each setter stores the value and emits its signal
 * only when the value differs. The slots record what the screens asked for, for the test to read
 * back. The object should exist before any screen is loaded, since the screens look these names up
 * in the root context.
 */
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>
#include <QVariantMap>

#include "Common/TextureImageProvider.h"
#include "Common/TintedIconProvider.h"

// Test-side stand-in for the controller as the screens see it: the same
// property names, notifications and slots, with the language switch done the
// controller's way (one catalogue, installed for every language but English).
class ManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString dynTr READ dynTr NOTIFY languageChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool showCursor READ showCursor WRITE setShowCursor NOTIFY showCursorChanged)
    Q_PROPERTY(int animSwitchSec READ animSwitchSec WRITE setAnimSwitchSec NOTIFY animSwitchSecChanged)
    Q_PROPERTY(QColor screenSaverBg READ screenSaverBg WRITE setScreenSaverBg NOTIFY screenSaverBgChanged)
    Q_PROPERTY(
        QString screenSaverImg READ screenSaverImg WRITE setScreenSaverImg NOTIFY screenSaverImgChanged)
    Q_PROPERTY(int maintenanceRequests READ maintenanceRequests NOTIFY maintenanceRequestsChanged)
    Q_PROPERTY(QString savedDeviceId READ savedDeviceId NOTIFY savedDeviceIdChanged)

public:
    explicit ManagerStandIn(QQmlEngine *engine, QObject *parent = nullptr) : QObject(parent), m_engine(engine)
    {
        m_engine->rootContext()->setContextProperty(QStringLiteral("manager"), this);
        // Published empty at the start, so a screen that reads the transaction before any
        // validation result sees an empty map rather than an unknown name.
        m_engine->rootContext()->setContextProperty(QStringLiteral("transaction"), QVariantMap());
        TintedIconProvider::install(m_engine);
        TextureImageProvider::install(m_engine);
    }
    // QCoreApplication keeps a pointer to each installed translator, so the member translator is
    // removed before it is destroyed; removing one that was never installed does nothing.
    ~ManagerStandIn() override { QCoreApplication::removeTranslator(&m_translator); }

    QString screen() const { return m_screen; }
    void setScreen(const QString &value)
    {
        // The equality guard, repeated in every setter, keeps one notification per real change, so
        // bindings and signal spies do not fire when a test sets the same value again.
        if (value == m_screen)
            return;
        m_screen = value;
        emit screenChanged();
    }
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString &value)
    {
        if (value == m_deviceId)
            return;
        m_deviceId = value;
        emit deviceIdChanged();
    }
    QString language() const { return m_language; }
    void setLanguage(const QString &value)
    {
        if (value == m_language)
            return;
        // The catalogue is loaded at most once, on the first language change; isEmpty stays true
        // until a load succeeds. A catalogue missing from the bundle aborts the test with qFatal
        // instead of leaving every language untranslated.
        if (m_translator.isEmpty()
            && !m_translator.load(QStringLiteral(":/qml/translations/Tallyport_el_GR.qm")))
            qFatal("catalogue missing from the bundle");
        // Only the language part of the locale decides: "en_GB" removes the catalogue, while
        // "el_GR", or any other non-English locale, installs the same single catalogue.
        if (QLocale(value).language() == QLocale::English)
            QCoreApplication::removeTranslator(&m_translator);
        else
            QCoreApplication::installTranslator(&m_translator);
        // The default locale and the stored value are updated before the signal, so anything
        // re-evaluated on languageChanged already sees the new language. dynTr shares that signal
        // and is always empty, so a binding that appends it is re-evaluated on each switch without
        // changing its text.
        QLocale::setDefault(QLocale(value));
        m_language = value;
        emit languageChanged();
    }
    QString dynTr() const { return QString(); }
    QString message() const { return m_message; }
    void setMessage(const QString &value)
    {
        if (value == m_message)
            return;
        m_message = value;
        emit messageChanged();
    }
    bool showCursor() const { return m_showCursor; }
    void setShowCursor(bool value)
    {
        if (value == m_showCursor)
            return;
        m_showCursor = value;
        emit showCursorChanged();
    }
    int animSwitchSec() const { return m_animSwitchSec; }
    void setAnimSwitchSec(int value)
    {
        if (value == m_animSwitchSec)
            return;
        m_animSwitchSec = value;
        emit animSwitchSecChanged();
    }
    QColor screenSaverBg() const { return m_screenSaverBg; }
    void setScreenSaverBg(const QColor &value)
    {
        if (value == m_screenSaverBg)
            return;
        m_screenSaverBg = value;
        emit screenSaverBgChanged();
    }
    QString screenSaverImg() const { return m_screenSaverImg; }
    void setScreenSaverImg(const QString &value)
    {
        if (value == m_screenSaverImg)
            return;
        m_screenSaverImg = value;
        emit screenSaverImgChanged();
    }
    int maintenanceRequests() const { return m_maintenanceRequests; }
    QString savedDeviceId() const { return m_savedDeviceId; }

    // What the controller does with every validation result.
    Q_INVOKABLE void setTransaction(const QVariantMap &map)
    {
        // Replaces the whole context property with a new map; there is no notify signal, and any
        // binding on transaction re-evaluates because the context property itself changed.
        m_engine->rootContext()->setContextProperty(QStringLiteral("transaction"), map);
    }

public slots:
    void setMaintenanceScreen()
    {
        // Only counts the request; the screen is left as it is, so a test checks how often the
        // screens asked for maintenance.
        ++m_maintenanceRequests;
        emit maintenanceRequestsChanged();
    }
    void screenUnavailableRequest(const QString &, const QString &) { }
    void saveDeviceIdRequest(const QString &deviceId)
    {
        // Stored and notified on every call, even when the same id is saved twice in a row.
        m_savedDeviceId = deviceId;
        emit savedDeviceIdChanged();
    }

signals:
    void screenChanged();
    void deviceIdChanged();
    void languageChanged();
    void messageChanged();
    void showCursorChanged();
    void animSwitchSecChanged();
    void screenSaverBgChanged();
    void screenSaverImgChanged();
    void maintenanceRequestsChanged();
    void savedDeviceIdChanged();
    void errorOccured(const QString &error);

private:
    QQmlEngine *m_engine;
    QTranslator m_translator;
    QString m_screen;
    QString m_deviceId;
    QString m_language;
    QString m_message;
    // The values the screens see before a test sets anything.
    bool m_showCursor = false;
    int m_animSwitchSec = 0;
    QColor m_screenSaverBg = QColor(Qt::black);
    QString m_screenSaverImg = QStringLiteral("qrc:/qml/images/Icons/vorn.png");
    int m_maintenanceRequests = 0;
    QString m_savedDeviceId;
};
