#pragma once

#include "Common/MqttClient.h"
#include "DeviceIdFile.h"
#include "Diagnostics.h"
#include "EventManager.h"
#include "Peripheral/Board.h"
#include "Peripheral/Clock.h"
#include "Peripheral/Inspector.h"
#include "Peripheral/Network.h"
#include "Peripheral/Update.h"
#include "Peripheral/Validator.h"
#include "Presence.h"
#include "SessionManager.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QVariantMap>

#include <chrono>
#include <functional>

class Config;
class QQmlContext;
class Transaction;

// The controller: owns the MQTT client, every service proxy, the maintenance
// session and the event log, decides which screen the window shows, and is the
// bridge between all of them and the QML screens ("manager" in QML).
class GUIManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString dynTr READ dynTr NOTIFY languageChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool showCursor READ showCursor WRITE setShowCursor NOTIFY showCursorChanged)
    Q_PROPERTY(bool showErrorDesc READ showErrorDesc WRITE setShowErrorDesc NOTIFY showErrorDescChanged)
    Q_PROPERTY(int displayOffMin READ displayOffMin WRITE setDisplayOffMin NOTIFY displayOffMinChanged)
    Q_PROPERTY(int displayOffMinMax READ displayOffMinMax CONSTANT)
    Q_PROPERTY(
        int shutdownDelaySec READ shutdownDelaySec WRITE setShutdownDelaySec NOTIFY shutdownDelaySecChanged)
    Q_PROPERTY(QColor screenSaverBg READ screenSaverBg NOTIFY screenSaverBgChanged)
    Q_PROPERTY(QString screenSaverImg READ screenSaverImg NOTIFY screenSaverImgChanged)
    Q_PROPERTY(Diagnostics *diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(manager::Update *update READ update NOTIFY updateChanged)
    Q_PROPERTY(manager::Clock *clock READ clock NOTIFY clockChanged)
    Q_PROPERTY(int animSwitchSec READ animSwitchSec WRITE setAnimSwitchSec NOTIFY animSwitchSecChanged)
    // Why the settings could not be saved (the file keeps what it held), empty once they are.
    Q_PROPERTY(QString configSaveError READ configSaveError NOTIFY configSaveErrorChanged)
    Q_PROPERTY(bool sessionExpiring READ sessionExpiring NOTIFY sessionExpiringChanged)

public:
    explicit GUIManager(Config &config, QObject *parent = nullptr);
    ~GUIManager() override;

    // Loads the main screen document, applies the language and records the start.
    void load();

    QString screen() const { return m_screen; }
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString &value);
    QString language() const { return m_language; }
    void setLanguage(const QString &value);
    QString dynTr() const { return {}; }
    QString message() const { return m_message; }

    bool showCursor() const;
    void setShowCursor(bool value);
    bool showErrorDesc() const;
    void setShowErrorDesc(bool value);
    int displayOffMin() const;
    void setDisplayOffMin(int value);
    // The longest display-off interval the store takes, for the page's range.
    static int displayOffMinMax();
    int shutdownDelaySec() const;
    void setShutdownDelaySec(int value);
    QColor screenSaverBg() const;
    QString screenSaverImg() const;
    int animSwitchSec() const;
    void setAnimSwitchSec(int value);
    QString configSaveError() const;

    Diagnostics *diagnostics() { return &m_diagnostics; }
    manager::Update *update() { return &m_update; }
    manager::Clock *clock() { return &m_clock; }

    // Length of the unit of "gui/displayOffMin". A minute on the device; test
    // harnesses and the simulator shorten it so the display-off path can be
    // driven without waiting real minutes.
    void setDisplayOffUnit(std::chrono::milliseconds unit) { m_displayOffUnit = unit; }

    QQmlApplicationEngine &engine() { return m_engine; }
    // Returns once every file asked for so far (settings, device id, event
    // log) is on the card or has failed, its result handled: true when all
    // of them reached it. For tests and tools.
    bool waitForFiles();
    // The orderly stop (a stop signal): pending files are written, the
    // broker is told as the will would tell it and left, then the event loop
    // ends with 0. why names the cause in the log.
    void stop(const QString &why);

    // The last minute of a maintenance session: the screens warn and offer to stay.
    bool sessionExpiring() const { return m_session.expiring(); }
    // Lets tests and the simulator shorten the session, its warning and the
    // PIN page's time without a touch.
    SessionManager &session() { return m_session; }
    void setLoginTimeout(int ms) { m_loginMs = ms; }
    void setPowerBusyTimeout(int ms) { m_powerBusyMs = ms; }
    // Milliseconds before the shown screen times out; -1 when it stays.
    int screenTimeRemaining() const { return m_screenTimer.remainingTime(); }

public Q_SLOTS:
    void setScreen(const QString &value);
    void setScreen(const QString &value, int timeout);
    void setIdleScreen();
    void setOutOfOrderScreen(const QString &message);
    void setMaintenanceScreen();
    void shutdownRequest();
    void rebootRequest();
    void exitRequest();

    void settingsLoginRequest(const QString &pin);
    void settingsLogoutRequest();
    // The technician asks for more time (any touch gives it too).
    void settingsStayRequest();
    void saveDeviceIdRequest(const QString &deviceId);
    // The window could not build the named screen (why: its loader's
    // error). Nobody is left before an empty screen: the passengers' side
    // comes back, ending a maintenance session.
    void screenUnavailableRequest(const QString &name, const QString &why);
    // A maintenance page needs a reader while it waits for a card or a
    // barcode (a reader test, the configuration scan). Only in a session:
    // the passengers' screens keep their own rule.
    void cardReaderRequest(bool on);
    void barcodeReaderRequest(bool on);

Q_SIGNALS:
    void screenChanged();
    void deviceIdChanged();
    void languageChanged();
    void messageChanged();
    void showCursorChanged();
    void showErrorDescChanged();
    void displayOffMinChanged();
    void shutdownDelaySecChanged();
    void screenSaverBgChanged();
    void screenSaverImgChanged();
    void diagnosticsChanged();
    void updateChanged();
    void clockChanged();
    void animSwitchSecChanged();
    void configSaveErrorChanged();
    void sessionExpiringChanged();

    void settingsAccessGranted();
    void settingsAccessDenied();
    void errorOccured(const QString &error);
    void barcodeConfigurationApplied(const QStringList &configList);
    // A barcode of which some setting could not be applied: what was applied
    // (possibly nothing) and what was refused, one line each with its reason.
    void barcodeConfigurationRefused(const QStringList &appliedList, const QStringList &refusedList);
    // A reboot or shutdown asked for in a session did not happen in time; the
    // maintenance pages are shown again. action is the busy screen's message.
    void powerActionFailed(const QString &action);

protected:
    // Every touch or key on the window counts as the technician's activity.
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    // The window has built all the passengers' screens.
    void onPassengerScreensBuilt();

private:
    void onActivity();
    // done(ok) once every file asked for so far (settings, device id, event
    // log, reports) is on the card or has failed; ok when all reached it.
    void whenFilesWritten(std::function<void(bool ok)> done);
    void onPowerActionDue(const QString &action, const std::function<void()> &request);
    void showPowerBusy(const char *message);

    // Screen logic
    void warmUpResultScreens();
    void setMessage(const QString &value);
    void onScreenTimeout();
    void onScreenChanged();
    void onValidatorStatusChanged();
    void onValidatorReasonChanged();
    void onDisplayOffTimeout();
    void onIgnitionChanged();
    void updateBoardShutdownDelay();
    void onSessionActiveChanged();
    QString validatorReason() const;
    bool resultWanted() const;

    // Validation feedback
    void onCardDetected(const QString &uid, const QString &type);
    void onCardRemoved();
    void onCardRetry();
    void onTicketValidated(const Transaction &transaction);

    // Start-up
    void loadDeviceId();
    void configureLogging();
    void initQml();
    void connectHandlers();

    // Presence and configuration changes
    void startPresence();
    void startPresenceOnce();
    void onConfigChanged(const QVariantMap &changes);
    void onConfigFileChanged();
    void onMaintenanceBarcodeScanned(const QJsonObject &data);

    QString m_screen;
    QString m_deviceId;
    QString m_language;
    QString m_message;
    QQmlApplicationEngine m_engine;
    QQmlContext *m_qmlContext = nullptr;
    QTranslator m_translator;
    Config &m_config;
    manager::MqttClient m_mqtt;
    manager::Validator m_validator;
    manager::Board m_board;
    manager::Inspector m_inspector;
    manager::Network m_network;
    manager::Update m_update;
    manager::Clock m_clock;
    QTimer m_screenTimer;
    QTimer m_displayOffTimer;
    SessionManager m_session;
    DeviceIdFile m_deviceIdFile;
    EventManager m_eventLog;
    Diagnostics m_diagnostics;
    Presence m_presence;

    std::chrono::milliseconds m_displayOffUnit = std::chrono::minutes(1);
    bool m_resultSeen = false;
    int m_loginMs = 15000;
    int m_powerBusyMs = 30000;
    // The power action whose busy screen is shown, empty otherwise.
    QString m_powerAction;
    // The readers a maintenance page has asked for in this session.
    bool m_cardReaderAsked = false;
    bool m_barcodeReaderAsked = false;
    bool m_stopping = false;
    // Set by load(): the broker is then asked for once the first frame is out.
    bool m_loaded = false;
    bool m_presenceStarted = false;
};
