#include "GUIManager.h"

#include "Common/Config.h"
#include "Common/FirstFrame.h"
#include "Common/Logger.h"
#include "Common/TextureImageProvider.h"
#include "Common/TintedIconProvider.h"
#include "MaintenanceBarcode.h"
#include "Model/Event.h"
#include "Model/EventLogin.h"
#include "Model/EventLogout.h"
#include "Model/IPv4.h"
#include "Model/SampleResults.h"
#include "Model/Transaction.h"
#include "Model/ValidatorConfig.h"
#include "Peripheral/Connection.h"
#include "Peripheral/Ethernet.h"
#include "ScreenWarmUp.h"
#include "Toolkit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QLocale>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QUrl>
#include <QtQml>

#include <climits>
#include <memory>

namespace {
const QString c_prefix = QStringLiteral("[GUIManager] ");
const QString c_catalogue = QStringLiteral(":/qml/translations/Tallyport_el_GR.qm");
const QString c_validSound = QStringLiteral("/opt/vorn/tallyport/Valid.wav");
const QString c_invalidSound = QStringLiteral("/opt/vorn/tallyport/Invalid.wav");
constexpr int c_startBusyMs = 10000;
// The longest the broker waits for the window's first picture.
constexpr int c_presenceWaitMs = 10000;
constexpr int c_powerBusyMs = 30000;
constexpr int c_resultMs = 3000;
constexpr int c_exitDelayMs = 2000;
// The longest an orderly stop waits for the broker to take its goodbye.
constexpr int c_stopBrokerMs = 2000;
// Long enough for the passenger screen's first frame after a logout.
constexpr int c_releaseAfterLogoutMs = 1000;
constexpr int c_boardExtraDelaySec = 60;
// Deny reasons that mean "already validated" (203 reads the same but is not one).
constexpr int c_alreadyValidTicket = 103;
constexpr int c_alreadyValidCard = 207;

const QString c_display = QStringLiteral("display");

bool isResultScreen(const QString &screen)
{
    return screen == QLatin1String("Valid") || screen == QLatin1String("Invalid")
        || screen == QLatin1String("AlreadyValid") || screen == QLatin1String("Retry");
}

// The screen a result is shown on.
QString resultScreen(const Transaction &transaction)
{
    const int reason = transaction.denyReasonId();
    if (transaction.valid())
        return QStringLiteral("Valid");
    if (reason == c_alreadyValidTicket || reason == c_alreadyValidCard)
        return QStringLiteral("AlreadyValid");
    return QStringLiteral("Invalid");
}
} // namespace

GUIManager::GUIManager(Config &config, QObject *parent)
    : QObject(parent)
    , m_qmlContext(m_engine.rootContext())
    , m_config(config)
    // A child, so that tools driving the controller as the broker would can
    // reach it (findChild); it stays a member for its lifetime.
    , m_mqtt(this)
    , m_validator(m_mqtt, config.get(QStringLiteral("topics/blm")).toString())
    , m_board(m_mqtt, config.get(QStringLiteral("topics/board")).toString())
    , m_inspector(m_mqtt, config.get(QStringLiteral("topics/inspector")).toString())
    , m_network(m_mqtt, config.get(QStringLiteral("topics/network")).toString())
    , m_update(m_mqtt, config.get(QStringLiteral("topics/device")).toString())
    , m_clock(m_mqtt, config.get(QStringLiteral("topics/device")).toString())
    , m_session(config)
    , m_deviceIdFile(config)
    , m_eventLog(config)
    , m_diagnostics(m_deviceId, m_board, m_network, m_validator)
    , m_presence(m_mqtt, config, m_session)
{
    m_screenTimer.setSingleShot(true);
    m_displayOffTimer.setSingleShot(true);
    m_inspector.setPowerGate(
        [this](const QString &action, std::function<void()> request) { onPowerActionDue(action, request); });

    // Only at start: later loads follow a path that a remote setting may point anywhere.
    m_deviceIdFile.removeTemporaries();
    // Before the logger: these lines go to the toolkit's default output.
    loadDeviceId();
    configureLogging();

    connect(&m_config, &Config::configChanged, this, &GUIManager::onConfigChanged);
    connect(&m_config, &Config::configFileChanged, this, &GUIManager::onConfigFileChanged);
    connect(&m_config, &Config::saveErrorChanged, this, &GUIManager::configSaveErrorChanged);
    connect(&m_deviceIdFile, &DeviceIdFile::saveFailed, this, &GUIManager::errorOccured);
    connect(&m_presence, &Presence::connected, this, [this] { setMessage(QStringLiteral("Connected")); });
    connect(&m_presence, &Presence::disconnected, this,
            [this] { setOutOfOrderScreen(QStringLiteral("Disconnected")); });
    m_config.print();

    initQml();
    connectHandlers();
    // Without a window (load() not called) the broker is asked for at the
    // first turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        if (!m_loaded)
            startPresenceOnce();
    });
}

GUIManager::~GUIManager()
{
    // The screens go first: they bind to the proxies, which die before the engine.
    m_screenTimer.stop();
    m_displayOffTimer.stop();
    const auto roots = m_engine.rootObjects();
    for (QObject *root : roots)
        delete root;
}

void GUIManager::load()
{
    m_engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0))) {
        m_loaded = true;
        window->installEventFilter(this);
        // The broker is asked for a turn after the first picture is out: its
        // answer then never competes with that picture, wherever it lands,
        // and the connection is never held silent while the first screen is
        // built. A window that shows nothing for long (counted from the
        // first turn of the event loop, not from a slow load) does not keep
        // the device off the broker.
        FirstFrame::of(window)->whenShown(
            this, [this] { QTimer::singleShot(0, this, &GUIManager::startPresenceOnce); });
        QTimer::singleShot(
            0, this, [this] { QTimer::singleShot(c_presenceWaitMs, this, &GUIManager::startPresenceOnce); });
        // The window builds the passengers' screens after that picture, one
        // a turn; the result screens are warmed up once all are built.
        QQmlProperty(window, QStringLiteral("passengerScreensBuilt"))
            .connectNotifySignal(this, SLOT(onPassengerScreensBuilt()));
    }
    setLanguage(m_config.get(QStringLiteral("gui/locale")).toString());
    m_eventLog.push(new Event(QStringLiteral("General"), QStringLiteral("Application started"), QString(),
                              QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------------------
// Start-up

void GUIManager::configureLogging()
{
    manager::Logger *logger = manager::Logger::instance();
    logger->setLevel(m_config.get(QStringLiteral("log/level")).toInt());
    logger->setStderr(m_config.get(QStringLiteral("log/stderr")).toBool());
    logger->setSyslog(m_config.get(QStringLiteral("log/syslog")).toBool());
    logger->setColor(m_config.get(QStringLiteral("log/color")).toBool());
}

void GUIManager::initQml()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    qInfo().noquote().nospace() << c_prefix << "QtQuick Style name is : " << QQuickStyle::name();

    qmlRegisterType<Transaction>("com.vorn.ticketing.transaction", 1, 0, "Transaction");
    qmlRegisterType<manager::Connection>("com.vorn.network.connection", 1, 0, "Connection");
    qmlRegisterType<IPv4>("com.vorn.network.ipv4", 1, 0, "IPv4");
    FirstFrame::registerType();
    TintedIconProvider::install(&m_engine);
    // Modules of ours the screens import by name (the on-screen keyboard)
    // travel in the bundle with them.
    m_engine.addImportPath(QStringLiteral("qrc:/qml/imports"));
    TextureImageProvider::install(&m_engine);

    m_qmlContext->setContextProperty(QStringLiteral("manager"), this);
    m_qmlContext->setContextProperty(QStringLiteral("board"), &m_board);
    m_qmlContext->setContextProperty(QStringLiteral("inspector"), &m_inspector);
    m_qmlContext->setContextProperty(QStringLiteral("transaction"), Transaction().toMap());
    m_qmlContext->setContextProperty(QStringLiteral("eventLogManager"), &m_eventLog);
    m_qmlContext->setContextProperty(QStringLiteral("network"), &m_network);
    m_qmlContext->setContextProperty(QStringLiteral("validatorManager"), &m_validator);

    connect(&m_screenTimer, &QTimer::timeout, this, &GUIManager::onScreenTimeout);
    setScreen(QStringLiteral("Busy"), c_startBusyMs);
    setMessage(tr("Initializing"));
    setShowCursor(showCursor());
}

void GUIManager::connectHandlers()
{
    connect(&m_validator, &manager::Validator::statusChanged, this, &GUIManager::onValidatorStatusChanged);
    connect(&m_validator, &manager::Validator::reasonChanged, this, &GUIManager::onValidatorReasonChanged);
    connect(&m_board, &manager::Board::ignitionChanged, this, &GUIManager::onIgnitionChanged);
    connect(&m_board, &manager::Board::delayShutdownForChanged, this, &GUIManager::updateBoardShutdownDelay);
    connect(&m_session, &SessionManager::sessionActiveChanged, this, &GUIManager::onSessionActiveChanged);
    connect(&m_session, &SessionManager::expiringChanged, this, &GUIManager::sessionExpiringChanged);
    connect(&m_displayOffTimer, &QTimer::timeout, this, &GUIManager::onDisplayOffTimeout);
    connect(this, &GUIManager::screenChanged, this, &GUIManager::onScreenChanged);
    connect(&m_inspector, &manager::Inspector::systemRebootStarted, this,
            [this]() { showPowerBusy(QT_TR_NOOP("Rebooting")); });
    connect(&m_inspector, &manager::Inspector::systemShutdownStarted, this,
            [this]() { showPowerBusy(QT_TR_NOOP("Shutting down")); });

    connect(&m_validator, &manager::Validator::cardDetected, this, &GUIManager::onCardDetected);
    connect(&m_validator, &manager::Validator::cardRemoved, this, &GUIManager::onCardRemoved);
    connect(&m_validator, &manager::Validator::cardRetry, this, &GUIManager::onCardRetry);
    connect(&m_validator, &manager::Validator::ticketValidated, this, &GUIManager::onTicketValidated);
    connect(&m_validator, &manager::Validator::maintenanceBarcodeScanned, this,
            &GUIManager::onMaintenanceBarcodeScanned);
    connect(&m_session, &SessionManager::accessGranted, this, &GUIManager::settingsAccessGranted);
    connect(&m_session, &SessionManager::accessDenied, this, &GUIManager::settingsAccessDenied);
}

// ---------------------------------------------------------------------------
// Configuration-backed properties: no copy, every read asks the store, and the
// notifications come from onConfigChanged whoever made the change.

bool GUIManager::showCursor() const
{
    return m_config.get(QStringLiteral("gui/showCursor")).toBool();
}

void GUIManager::setShowCursor(bool value)
{
    if (value != showCursor())
        m_config.set(QStringLiteral("gui/showCursor"), value);
}

bool GUIManager::showErrorDesc() const
{
    return m_config.get(QStringLiteral("gui/showErrorDesc")).toBool();
}

void GUIManager::setShowErrorDesc(bool value)
{
    if (value != showErrorDesc())
        m_config.set(QStringLiteral("gui/showErrorDesc"), value);
}

int GUIManager::displayOffMin() const
{
    return m_config.get(QStringLiteral("gui/displayOffMin")).toInt();
}

void GUIManager::setDisplayOffMin(int value)
{
    if (value != displayOffMin())
        m_config.set(QStringLiteral("gui/displayOffMin"), value);
}

int GUIManager::displayOffMinMax()
{
    return int(Config::numberRange(QStringLiteral("gui/displayOffMin")).second);
}

int GUIManager::shutdownDelaySec() const
{
    return m_config.get(QStringLiteral("gui/shutdownDelaySec")).toInt();
}

void GUIManager::setShutdownDelaySec(int value)
{
    if (value != shutdownDelaySec())
        m_config.set(QStringLiteral("gui/shutdownDelaySec"), value);
}

QColor GUIManager::screenSaverBg() const
{
    return QColor(m_config.get(QStringLiteral("gui/screenSaverBg")).toString());
}

QString GUIManager::screenSaverImg() const
{
    return m_config.get(QStringLiteral("gui/screenSaverImg")).toString();
}

bool GUIManager::waitForFiles()
{
    const bool config = m_config.waitForFiles();
    const bool deviceId = m_deviceIdFile.waitForFiles();
    return m_eventLog.waitForFiles() && config && deviceId;
}

void GUIManager::whenFilesWritten(std::function<void(bool)> done)
{
    struct Barrier
    {
        int pending = 4;
        bool ok = true;
        std::function<void(bool)> done;
    };
    auto barrier = std::make_shared<Barrier>();
    barrier->done = std::move(done);
    auto one = [barrier](bool ok) {
        barrier->ok = barrier->ok && ok;
        if (--barrier->pending == 0)
            barrier->done(barrier->ok);
    };
    m_config.whenWritten(this, one);
    m_deviceIdFile.whenWritten(this, one);
    m_eventLog.whenWritten(this, one);
    m_diagnostics.whenWritten(this, one);
}

void GUIManager::stop(const QString &why)
{
    if (m_stopping)
        return;
    m_stopping = true;
    qInfo().noquote().nospace() << c_prefix << "Stopping on " << why
                                << " : writing pending files, then leaving the broker";
    m_screenTimer.stop();
    whenFilesWritten([this](bool) {
        // A file that could not be written has said so in its own line; the
        // stop goes on, nothing here would change it.
        if (m_mqtt.state() != manager::MqttClient::Connected) {
            QCoreApplication::exit(0);
            return;
        }
        m_presence.publishStopped();
        connect(&m_mqtt, &manager::MqttClient::disconnected, this, [] { QCoreApplication::exit(0); });
        // A broker that takes no more bytes does not hold the stop.
        QTimer::singleShot(c_stopBrokerMs, this, [] { QCoreApplication::exit(0); });
        m_mqtt.disconnect();
    });
}

QString GUIManager::configSaveError() const
{
    return m_config.saveError();
}

int GUIManager::animSwitchSec() const
{
    return m_config.get(QStringLiteral("gui/animSwitchSec")).toInt();
}

void GUIManager::setAnimSwitchSec(int value)
{
    if (value != animSwitchSec())
        m_config.set(QStringLiteral("gui/animSwitchSec"), value);
}

// ---------------------------------------------------------------------------
// Language

void GUIManager::setLanguage(const QString &value)
{
    if (value == m_language)
        return;
    qInfo().noquote().nospace() << c_prefix << "Language changed : " << value;

    if (m_translator.isEmpty()) {
        qInfo().noquote().nospace() << c_prefix << "Loading translation file : " << c_catalogue;
        if (!m_translator.load(c_catalogue)) {
            qCritical().noquote().nospace() << c_prefix << "ERROR: Failed to load translation file";
            return;
        }
    }

    const QLocale locale(value);
    if (locale.language() == QLocale::English) {
        QCoreApplication::removeTranslator(&m_translator);
    } else if (!QCoreApplication::installTranslator(&m_translator)) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Failed to install translator";
        return;
    }
    QLocale::setDefault(locale);

    m_language = value;
    m_config.set(QStringLiteral("gui/locale"), value);
    emit languageChanged();
}

// ---------------------------------------------------------------------------
// Device id

void GUIManager::loadDeviceId()
{
    // The id stays as it was when the file holds none.
    if (const std::optional<QString> id = m_deviceIdFile.load()) {
        m_deviceId = *id;
        emit deviceIdChanged();
    }
}

void GUIManager::setDeviceId(const QString &value)
{
    if (value == m_deviceId)
        return;
    qWarning().noquote().nospace() << c_prefix << "Device ID changed : " << value;
    m_deviceId = value;
    m_deviceIdFile.save(m_deviceId);
    emit deviceIdChanged();
}

void GUIManager::saveDeviceIdRequest(const QString &deviceId)
{
    qInfo().noquote().nospace() << c_prefix << "Save Device Id request : " << deviceId;
    setDeviceId(deviceId);
    setIdleScreen();
}

void GUIManager::screenUnavailableRequest(const QString &name, const QString &why)
{
    // Told while the window follows the naming of that screen: the next
    // naming waits until it is done.
    QTimer::singleShot(0, this, [this, name, why] {
        if (name != m_screen)
            return;
        const bool visit = m_session.sessionActive();
        qWarning().noquote().nospace() << c_prefix << "WARN: Screen not available : " << name
                                       << (visit ? " : maintenance session ended" : "")
                                       << " : back to the passenger screens (" << why << ")";
        if (visit)
            m_session.logoutRequest(); // its end chooses the idle screen
        else
            setIdleScreen();
    });
}

// ---------------------------------------------------------------------------
// Session slots

void GUIManager::settingsLoginRequest(const QString &pin)
{
    m_session.loginRequest(pin);
}

void GUIManager::settingsLogoutRequest()
{
    m_session.logoutRequest();
}

void GUIManager::settingsStayRequest()
{
    m_session.resetTimer();
}

void GUIManager::cardReaderRequest(bool on)
{
    if (!m_session.sessionActive()) {
        qWarning().noquote().nospace()
            << c_prefix << "WARN: Card reader asked for outside a session. Ignoring.";
        return;
    }
    qInfo().noquote().nospace() << c_prefix << "Card reader for maintenance : " << (on ? "on" : "off");
    m_cardReaderAsked = on;
    if (on)
        m_validator.enableRfid();
    else
        m_validator.disableRfid();
}

void GUIManager::barcodeReaderRequest(bool on)
{
    if (!m_session.sessionActive()) {
        qWarning().noquote().nospace()
            << c_prefix << "WARN: Barcode reader asked for outside a session. Ignoring.";
        return;
    }
    qInfo().noquote().nospace() << c_prefix << "Barcode reader for maintenance : " << (on ? "on" : "off");
    m_barcodeReaderAsked = on;
    if (on)
        m_validator.enableBarcode();
    else
        m_validator.disableBarcode();
}

bool GUIManager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
        onActivity();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The session and the PIN page end after a time without a touch, not a time
// after they began: a technician at work keeps them, an idle one does not.
void GUIManager::onActivity()
{
    if (m_session.sessionActive())
        m_session.resetTimer();
    if (m_screen == QLatin1String("Login") && m_screenTimer.isActive())
        m_screenTimer.start();
}

void GUIManager::onSessionActiveChanged()
{
    m_cardReaderAsked = false;
    m_barcodeReaderAsked = false;
    if (m_session.sessionActive()) {
        if (const User *user = m_session.user())
            m_eventLog.push(new EventLogin(*user));
        // Nobody stands at a passenger screen during a visit, so nobody would
        // see a result: no reader reads a card or a ticket then unless a page
        // of the technician asks for it, and the idle choice at the end of
        // the visit gives the passengers theirs back.
        m_validator.disableRfid();
        m_validator.disableBarcode();
    } else {
        setIdleScreen();
        m_eventLog.push(new EventLogout(m_session.endedByExpiry()));
        // The menu's pages, the diagnostics and the report's QR code are the
        // largest things built in service, and garbage once the technician
        // has gone. Left to the collector and the allocator, their pages stay
        // resident until the next visit (about 4 MiB); collected and handed
        // back now, the passengers' hours run that much smaller.
        QTimer::singleShot(c_releaseAfterLogoutMs, this, [this] {
            m_engine.collectGarbage();
            // What the collection let go is deleted when the loop next runs.
            QTimer::singleShot(0, this, [] { tallyport::releaseFreedMemory(); });
        });
    }
    m_presence.publishStatus();
}

// ---------------------------------------------------------------------------
// Screens

void GUIManager::setScreen(const QString &value)
{
    if (value == m_screen)
        return;
    m_powerAction.clear();
    qInfo().noquote().nospace() << c_prefix << "Setting screen : " << value;
    m_screen = value;
    m_screenTimer.stop();
    emit screenChanged();
}

void GUIManager::setScreen(const QString &value, int timeout)
{
    qInfo().noquote().nospace() << c_prefix << "Setting screen : " << value << " (timeout=" << timeout
                                << " msec)";
    m_screenTimer.start(timeout);
    m_screen = value;
    emit screenChanged();
}

void GUIManager::setMessage(const QString &value)
{
    if (value == m_message)
        return;
    m_message = value;
    emit messageChanged();
}

void GUIManager::onScreenTimeout()
{
    qInfo().noquote().nospace() << c_prefix << "Screen timeout : " << m_screen;
    // A reboot or shutdown that never came: the device runs on, so the
    // technician gets the maintenance pages back and is told, rather than a
    // busy screen that never ends.
    if (!m_powerAction.isEmpty() && m_screen == QLatin1String("Busy")) {
        qWarning().noquote().nospace() << c_prefix << "WARN: Power action did not happen : " << m_powerAction;
        const QString action = m_powerAction;
        m_powerAction.clear();
        m_eventLog.push(
            new Event(QStringLiteral("General"),
                      action == QLatin1String("Rebooting") ? QStringLiteral("Reboot did not happen")
                                                           : QStringLiteral("Shutdown did not happen"),
                      QStringLiteral("Still running %1 s after it was asked for").arg(m_powerBusyMs / 1000),
                      QDateTime::currentDateTime()));
        if (m_session.sessionActive()) {
            setScreen(QStringLiteral("Settings"));
            emit powerActionFailed(action);
            return;
        }
    }
    m_powerAction.clear();
    setIdleScreen();
}

void GUIManager::setIdleScreen()
{
    m_screenTimer.stop();
    if (m_deviceId.isEmpty()) {
        setScreen(QStringLiteral("InitPage"));
        return;
    }
    if (m_session.sessionActive()) {
        // A passenger's result shown in a visit gives the technician's pages back.
        if (isResultScreen(m_screen))
            setScreen(QStringLiteral("Settings"));
        return;
    }

    const QString status = m_validator.status();
    if (status == QLatin1String("init")) {
        setScreen(QStringLiteral("Busy"));
        setMessage(tr("Please Wait"));
    } else if (status == QLatin1String("out-of-service")) {
        setScreen(QStringLiteral("OutOfService"));
        m_validator.disableRfid();
        m_validator.disableBarcode();
    } else if (status == QLatin1String("online") || status == QLatin1String("degraded")) {
        m_validator.enableRfid();
        m_validator.enableBarcode();
        setScreen(QStringLiteral("ScanScreens"));
    } else {
        setOutOfOrderScreen(validatorReason());
        m_validator.disableRfid();
        m_validator.disableBarcode();
    }
}

QString GUIManager::validatorReason() const
{
    QString reason = m_validator.reasonCode();
    if (showErrorDesc())
        reason += QLatin1Char('\n') + m_validator.reason();
    return reason;
}

void GUIManager::setOutOfOrderScreen(const QString &message)
{
    // Without a serial number the device can only show the page that asks for
    // it; covering that page would leave nobody a way to commission the device.
    if (m_deviceId.isEmpty() || m_screen == QLatin1String("Login") || !m_board.ignition()
        || m_session.sessionActive())
        return;
    setScreen(QStringLiteral("OutOfOrder"));
    setMessage(message);
}

void GUIManager::onValidatorStatusChanged()
{
    qInfo().noquote().nospace() << c_prefix << "Validator status changed : " << m_validator.status();
    setIdleScreen();
}

void GUIManager::onValidatorReasonChanged()
{
    qWarning().noquote().nospace() << c_prefix << "Validator reason changed : " << m_validator.reasonCode()
                                   << ' ' << m_validator.reason();
    if (m_validator.status() != QLatin1String("init"))
        setMessage(validatorReason());
}

void GUIManager::setMaintenanceScreen()
{
    if (m_session.sessionActive())
        setScreen(QStringLiteral("Settings"));
    else if (m_screen == QLatin1String("Login"))
        setIdleScreen();
    else
        setScreen(QStringLiteral("Login"), m_loginMs);
}

void GUIManager::onScreenChanged()
{
    const int minutes = displayOffMin();
    // The store refuses what a timer cannot hold; a value that got past it
    // (below 0) switches nothing off rather than being logged as started.
    if (minutes <= 0)
        return;
    if (m_screen == QLatin1String("OutOfOrder") || m_screen == QLatin1String("OutOfService")) {
        qInfo().noquote().nospace() << c_prefix << "Staring Display OFF timer : " << minutes << " min(s)";
        const qint64 ms = qint64(m_displayOffUnit.count()) * minutes;
        m_displayOffTimer.start(int(qMin<qint64>(ms, INT_MAX)));
        return;
    }
    if (m_displayOffTimer.isActive()) {
        qInfo().noquote().nospace() << c_prefix << "Stopping Display OFF timer.";
        m_displayOffTimer.stop();
    }
    if (!m_board.peripheralPower(c_display)) {
        qInfo().noquote().nospace() << c_prefix << "Turning on Display.";
        m_board.setPeripheralPower(c_display, true);
    }
}

void GUIManager::onDisplayOffTimeout()
{
    qWarning().noquote().nospace() << c_prefix << "WARN: Turning off Display due to inactivity.";
    m_board.setPeripheralPower(c_display, false);
}

void GUIManager::onIgnitionChanged()
{
    if (m_board.ignition()) {
        m_eventLog.push(new Event(QStringLiteral("Board"), QStringLiteral("Ignition on"), QString(),
                                  QDateTime::currentDateTime()));
        m_inspector.abortShutdown();
        setIdleScreen();
    } else {
        m_eventLog.push(new Event(QStringLiteral("Board"), QStringLiteral("Ignition off"), QString(),
                                  QDateTime::currentDateTime()));
        m_session.logoutRequest();
        m_inspector.scheduleShutdown(shutdownDelaySec());
        setScreen(QStringLiteral("ScreenSaver"));
    }
}

void GUIManager::updateBoardShutdownDelay()
{
    // The board keeps power a minute longer than the system needs to shut down.
    // The store keeps the delay within what a timer holds; the sum is made
    // where it cannot overflow all the same.
    const int delay = int(qMin<qint64>(qint64(shutdownDelaySec()) + c_boardExtraDelaySec, INT_MAX));
    if (m_board.delayShutdownFor() == delay)
        return;
    qWarning().noquote().nospace() << c_prefix << "WARN: Updating board shutdown delay to : " << delay
                                   << " sec(s) (prev=" << m_board.delayShutdownFor() << ")";
    m_board.setDelayShutdownFor(delay);
}

void GUIManager::shutdownRequest()
{
    showPowerBusy(QT_TR_NOOP("Shutting down"));
    m_inspector.systemShutdown();
}

void GUIManager::rebootRequest()
{
    showPowerBusy(QT_TR_NOOP("Rebooting"));
    m_inspector.systemReboot();
}

// A reboot or shutdown (the technician's, or the ignition's after its delay)
// cuts the power: it is requested once every file is on the card, never while
// a setting that was answered could still be lost.
void GUIManager::onPowerActionDue(const QString &action, const std::function<void()> &request)
{
    whenFilesWritten([this, action, request](bool ok) {
        if (ok) {
            qInfo().noquote().nospace() << c_prefix << "Files written, requesting " << action;
            request();
            return;
        }
        QStringList problems;
        if (!m_config.saveError().isEmpty())
            problems << QStringLiteral("settings: ") + m_config.saveError();
        if (!m_eventLog.fileError().isEmpty())
            problems << QStringLiteral("event log: ") + m_eventLog.fileError();
        const QString problem
            = problems.isEmpty() ? QStringLiteral("see the log") : problems.join(QStringLiteral("; "));
        qCritical().noquote().nospace() << c_prefix << "ERROR: Not every file reached the card before the "
                                        << action << " (" << problem << "); requesting it all the same";
        // Said on the screen first, and given the time to be read.
        emit errorOccured(
            QStringLiteral("Not every file could be saved before the %1:\n%2").arg(action, problem));
        QTimer::singleShot(manager::Inspector::c_powerActionDelayMs, this, request);
    });
}

// The busy screen stands under the passengers' header (their language's date
// and flag) and is what a passenger sees of the moment, so its text speaks
// their language too, whoever asked.
void GUIManager::showPowerBusy(const char *message)
{
    setScreen(QStringLiteral("Busy"), m_powerBusyMs);
    m_powerAction = QString::fromLatin1(message);
    setMessage(tr(message));
}

void GUIManager::exitRequest()
{
    setScreen(QStringLiteral("Busy"), c_powerBusyMs);
    setMessage(tr("Exiting"));
    QTimer::singleShot(c_exitDelayMs, this, []() { QCoreApplication::exit(0); });
}

// ---------------------------------------------------------------------------
// Validation feedback

void GUIManager::onCardDetected(const QString &uid, const QString &type)
{
    qWarning().noquote().nospace()
        << c_prefix << QStringLiteral("Validator card detected : uid=%1, type=%2").arg(uid, type);
}

void GUIManager::onCardRemoved()
{
    qWarning().noquote().nospace() << c_prefix << "Validator card removed";
}

// A result that comes in a visit while no page of the technician waits for
// it is a passenger's (a card tapped as the visit began, a reader that kept
// reading): charged or refused, the passenger hears and sees it as always.
bool GUIManager::resultWanted() const
{
    if (!m_session.sessionActive())
        return true;
    if (m_cardReaderAsked || m_barcodeReaderAsked)
        return false;
    qWarning().noquote().nospace()
        << c_prefix << "WARN: Validation during a maintenance session : passenger feedback given";
    return true;
}

void GUIManager::onCardRetry()
{
    qWarning().noquote().nospace() << c_prefix << "Validator card retry";
    if (!resultWanted())
        return;
    m_inspector.audioPlay(c_invalidSound);
    setScreen(QStringLiteral("Retry"), c_resultMs);
}

void GUIManager::onPassengerScreensBuilt()
{
    const QObject *window = m_engine.rootObjects().value(0);
    if (window && window->property("passengerScreensBuilt").toBool())
        warmUpResultScreens();
}

// The result screens are handed a result of each kind once, while none is
// shown and before any passenger's: the first passenger's result would
// otherwise pay for the first evaluation of their bindings and the first
// layout of their texts, and the passenger's sound waits behind that work.
void GUIManager::warmUpResultScreens()
{
    if (m_resultSeen)
        return;
    const auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0));
    const QVariantMap screens = window ? window->property("screens").toMap() : QVariantMap();
    QVector<ScreenWarmUp::Step> drawn;
    QVector<ScreenWarmUp::Step> glyphs;
    QStringList glyphLines;
    for (const char *line : SampleResults::c_glyphLines)
        glyphLines << QString::fromUtf8(line);
    for (const char *sample : SampleResults::c_warmUp) {
        const Transaction transaction(QJsonDocument::fromJson(sample).object());
        const QVariantMap map = transaction.toMap();
        m_qmlContext->setContextProperty(QStringLiteral("transaction"), map);
        // Then each drawn once off the window with its result: the first
        // passenger's frame would otherwise render every glyph of its texts.
        drawn << ScreenWarmUp::Step {
            [this, map] {
                if (!m_resultSeen)
                    m_qmlContext->setContextProperty(QStringLiteral("transaction"), map);
            },
            qobject_cast<QQuickItem *>(screens.value(resultScreen(transaction)).value<QObject *>())};
        // And the letters and figures of what no sample foresees, in the
        // fonts of the screen as the sample left it.
        glyphs << ScreenWarmUp::Step {nullptr, drawn.last().screen, glyphLines};
    }
    drawn << glyphs;
    m_qmlContext->setContextProperty(QStringLiteral("transaction"), Transaction().toMap());
    ScreenWarmUp::start(
        drawn,
        [this] {
            if (!m_resultSeen)
                m_qmlContext->setContextProperty(QStringLiteral("transaction"), Transaction().toMap());
        },
        this);
}

void GUIManager::onTicketValidated(const Transaction &transaction)
{
    m_resultSeen = true;
    const QVariantMap map = transaction.toMap();
    qWarning().noquote().nospace() << c_prefix
                                   << "Validator ticket validated : " << static_cast<int>(transaction.type());
    qWarning().noquote().nospace() << c_prefix << "Valid : " << (transaction.valid() ? "true" : "false");
    qWarning().noquote().nospace() << c_prefix << "Contents : " << map;

    // The sound is asked for before the screens take the new result: handing
    // them the map re-evaluates every binding of the result screens, which
    // the passenger's feedback need not wait for.
    const bool feedback = resultWanted();
    if (feedback)
        m_inspector.audioPlay(transaction.valid() ? c_validSound : c_invalidSound);
    m_qmlContext->setContextProperty(QStringLiteral("transaction"), map);
    if (!feedback)
        return;

    setScreen(resultScreen(transaction), c_resultMs);
}

// ---------------------------------------------------------------------------
// Presence on the broker

void GUIManager::startPresenceOnce()
{
    // A stop that came first leaves the broker alone.
    if (!m_presenceStarted && !m_stopping)
        startPresence();
}

void GUIManager::startPresence()
{
    m_presenceStarted = true;
    m_presence.start();
    setMessage(QStringLiteral("Connecting"));
}

// ---------------------------------------------------------------------------
// Configuration changes

void GUIManager::onConfigChanged(const QVariantMap &changes)
{
    qDebug().noquote().nospace() << c_prefix << "Config changed : "
                                 << manager::Logger::payload(
                                        QJsonDocument(QJsonObject::fromVariantMap(changes)).toJson());

    // One edit of the file or one remote set may change several keys at once:
    // each of them takes effect, in this order.
    if (changes.contains(QStringLiteral("gui/deviceId"))) {
        qInfo().noquote().nospace() << c_prefix << "Device id changed. Re-loading";
        loadDeviceId();
    }
    if (changes.contains(QStringLiteral("gui/showCursor"))) {
        qInfo().noquote().nospace() << c_prefix
                                    << "Cursor changed : " << (showCursor() ? "visible" : "hidden");
        emit showCursorChanged();
    }
    if (changes.contains(QStringLiteral("gui/displayOffMin"))) {
        qInfo().noquote().nospace() << c_prefix << "Display OFF interval changed : " << displayOffMin()
                                    << " min(s)";
        emit displayOffMinChanged();
    }
    if (changes.contains(QStringLiteral("gui/shutdownDelaySec"))) {
        qInfo().noquote().nospace() << c_prefix << "Shutdown delay changed : " << shutdownDelaySec()
                                    << " sec(s)";
        updateBoardShutdownDelay();
        emit shutdownDelaySecChanged();
    }
    if (changes.contains(QStringLiteral("gui/locale")))
        setLanguage(m_config.get(QStringLiteral("gui/locale")).toString());
    if (changes.contains(QStringLiteral("gui/showErrorDesc"))) {
        qInfo().noquote().nospace() << c_prefix << "Show Error description changed : "
                                    << (showErrorDesc() ? "YES" : "NO");
        setMessage(validatorReason());
        emit showErrorDescChanged();
    }
    if (changes.contains(QStringLiteral("gui/screenSaverBg"))) {
        qInfo().noquote().nospace() << c_prefix << "Screen-saver background changed : "
                                    << m_config.get(QStringLiteral("gui/screenSaverBg")).toString();
        emit screenSaverBgChanged();
    }
    if (changes.contains(QStringLiteral("gui/screenSaverImg"))) {
        qInfo().noquote().nospace() << c_prefix << "Screen-saver image changed : " << screenSaverImg();
        emit screenSaverImgChanged();
    }
    if (changes.contains(QStringLiteral("gui/animSwitchSec"))) {
        qInfo().noquote().nospace() << c_prefix << "GIFs animation changed : " << animSwitchSec()
                                    << " msec(s)";
        emit animSwitchSecChanged();
    }

    const QStringList keys = changes.keys();
    if (!keys.filter(QRegularExpression(QStringLiteral("log\\/.+"))).isEmpty()) {
        qInfo().noquote().nospace() << c_prefix << "Log configuration changed. Applying.";
        configureLogging();
    }
    if (!keys.filter(QRegularExpression(QStringLiteral("mqtt\\/.+"))).isEmpty()) {
        qInfo().noquote().nospace() << c_prefix << "MQTT configuration changed. Applying.";
        startPresence();
    }

    m_presence.publishConfig();
}

void GUIManager::onConfigFileChanged()
{
    qWarning().noquote().nospace() << c_prefix << "WARN: Configuration file changed!";
    m_config.print();
}

// ---------------------------------------------------------------------------
// Maintenance barcode

void GUIManager::onMaintenanceBarcodeScanned(const QJsonObject &data)
{
    qInfo().noquote().nospace() << c_prefix << "Maintenance Barcode scanned";
    if (!m_session.sessionActive()) {
        qWarning().noquote().nospace() << c_prefix << "WARN: Maintenance session is not active. Ignoring.";
        return;
    }

    // What the barcode carries but could not be applied is refused with its
    // reason: the technician must not hear the valid sound over a setting that was lost.
    const MaintenanceBarcode barcode = MaintenanceBarcode::read(data, m_network.ethernet()->interface());
    if (barcode.obcUrl) {
        qInfo().noquote().nospace() << c_prefix << "Applying Validator configuration";
        m_validator.config()->setObuUrl(*barcode.obcUrl);
        m_validator.saveConfig();
    }
    for (const QString &warning : barcode.warnings)
        qWarning().noquote().nospace() << c_prefix << warning;
    if (const auto &settings = barcode.ethernet) {
        manager::Ethernet *ethernet = m_network.ethernet();
        ethernet->setMethod(settings->method);
        IPv4 *config = ethernet->config();
        config->setAddress(settings->address);
        config->setMask(settings->netmask);
        config->setGateway(settings->gateway);
        config->setDns0(settings->dns0);
        config->setDns1(settings->dns1);
        qInfo().noquote().nospace() << c_prefix << "Applying Ethernet configuration to eth0";
        ethernet->save();
    }

    if (barcode.applied.isEmpty() && barcode.refused.isEmpty())
        return;
    if (!barcode.refused.isEmpty()) {
        m_inspector.audioPlay(c_invalidSound);
        m_board.setLedInvalid();
        emit barcodeConfigurationRefused(barcode.applied, barcode.refused);
        return;
    }
    m_inspector.audioPlay(c_validSound);
    m_board.setLedValid();
    emit barcodeConfigurationApplied(barcode.applied);
}
