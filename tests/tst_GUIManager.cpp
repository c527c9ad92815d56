/*
 * Tests GUIManager end to end through ControllerHarness, which builds a manager, its configuration
 * and a captured log on top of the shared BrokerFixture. Each slot builds its own harness, drives
 * the manager from C++ calls or from QML expressions evaluated in the manager's engine, and checks
 * the result through properties, QSignalSpy counts, log lines and configuration values. The broker
 * must be running before any harness is made, so initTestCase starts it once for every slot. Slots
 * that read a file the manager wrote call waitForFiles first.
 */
#include "ControllerHarness.h"

#include <QFileInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

// Owns the one broker fixture that every slot shares; each slot makes a fresh harness, so each
// starts from a new manager.
class TestGUIManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot; the application name is set before any harness exists,
    // and a failed broker start stops the run here instead of in each later slot.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tallyport"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.21-1-g4a2310e"));
        QVERIFY(m_broker.start());
    }

    // Compiles inline QML against the manager's engine to show that the registered types can be
    // built and that every context object a screen relies on is set before anything is loaded.
    void screensSeeContextAndTypes()
    {
        ControllerHarness h(m_broker);
        QQmlComponent component(&h.manager().engine());
        // An empty URL means the source has no base location, so the imports can only resolve
        // through modules registered with this engine.
        component.setData(R"(
            import QtQml 2.15
            import com.vorn.ticketing.transaction 1.0
            import com.vorn.network.connection 1.0
            import com.vorn.network.ipv4 1.0
            QtObject {
                property Transaction emptyTransaction: Transaction {}
                property Connection connection: Connection {}
                property IPv4 ipv4: IPv4 { address: "10.0.0.1" }
                property string screen: manager.screen
                property string dynTr: manager.dynTr
                property bool hasProxies: board !== null && inspector !== null && network !== null
                                          && validatorManager !== null && eventLogManager !== null
                                          && manager.update !== null && manager.clock !== null
                property bool valid: transaction.valid
                property string passengeType: transaction.passengeType
                property bool hasDetails: transaction.details !== undefined
            })",
                          QUrl());
        // create() hands the object to the caller, so the unique_ptr deletes it at the end of the
        // slot; on failure the component's error text is printed.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("screen").toString(), QStringLiteral("Busy"));
        QCOMPARE(object->property("dynTr").toString(), QString());
        QVERIFY(object->property("hasProxies").toBool());
        QCOMPARE(object->property("valid").toBool(), false);
        QVERIFY(object->property("hasDetails").toBool());
        QVERIFY(object->property("emptyTransaction").value<QObject *>());
        QVERIFY(object->property("connection").value<QObject *>());
        QCOMPARE(object->property("ipv4").value<QObject *>()->property("address").toString(),
                 QStringLiteral("10.0.0.1"));
        // The broker is asked for at the first turn of the event loop, not
        // while the controller is built.
        QCOMPARE(h.manager().message(), QStringLiteral("Initializing"));
        // Only after the message is checked is the event loop allowed to run, which is when the
        // connection is made.
        QVERIFY(h.waitConnected());
    }

    // load() must give exactly one root object, and that object must be a QQuickWindow.
    void loadShowsMainWindowAndRecordsStart()
    {
        ControllerHarness h(m_broker);
        h.manager().load();
        QCOMPARE(h.manager().engine().rootObjects().size(), 1);
        // The broker is asked for once the first frame is out, never while
        // it is made.
        auto *window = qobject_cast<QQuickWindow *>(h.manager().engine().rootObjects().first());
        QVERIFY(window);
        QStringList messagesWhileDrawing;
        // afterAnimating fires on each frame, so the list records the status message as it stood
        // at each frame while waitConnected spins the loop.
        connect(window, &QQuickWindow::afterAnimating, this,
                [&] { messagesWhileDrawing << h.manager().message(); });
        QVERIFY(h.waitConnected());
        // A non-empty list shows that at least one frame was drawn before the connection was
        // reported, and its first entry shows the message during that first frame.
        QVERIFY(!messagesWhileDrawing.isEmpty());
        QCOMPARE(messagesWhileDrawing.first(), QStringLiteral("Initializing"));
        QObject *log = h.manager()
                           .engine()
                           .rootContext()
                           ->contextProperty(QStringLiteral("eventLogManager"))
                           .value<QObject *>();
        // The first entry of the log's data list is read as the newest event, so the start record
        // must be the latest one at this point.
        const auto events = log->property("data").value<QList<QObject *>>();
        QVERIFY(!events.isEmpty());
        QObject *newest = events.first();
        QCOMPARE(newest->property("category").toString(), QStringLiteral("General"));
        QCOMPARE(newest->property("name").toString(), QStringLiteral("Application started"));
    }

    // The harness starts with gui/locale set to el_GR, and the checks branch on whether the Greek
    // catalogue is built into the resources.
    void languageSwitches()
    {
        // Checked before the harness is made, so the slot can tell a missing catalogue apart from
        // a failure to switch.
        const bool haveCatalogue = QFile::exists(QStringLiteral(":/qml/translations/Tallyport_el_GR.qm"));
        ControllerHarness h(m_broker, {{QStringLiteral("gui/locale"), QStringLiteral("el_GR")}});
        GUIManager &m = h.manager();
        QSignalSpy changed(&m, &GUIManager::languageChanged);

        m.setLanguage(QStringLiteral("en_IE"));
        if (!haveCatalogue) {
            // Without a catalogue the language stays as it was.
            QVERIFY(h.log().contains(QStringLiteral("[GUIManager] ERROR: Failed to load translation file")));
            QCOMPARE(changed.count(), 0);
            // Even the el_GR from the starting configuration is not taken up, so language() stays
            // empty rather than keeping the requested name.
            QCOMPARE(m.language(), QString());
            return;
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.language(), QStringLiteral("en_IE"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_IE"));
        QCOMPARE(h.config().get(QStringLiteral("gui/locale")).toString(), QStringLiteral("en_IE"));

        // With the log cleared, asking for the language already in force must give neither a
        // signal nor a "Language changed" line.
        h.log().clear();
        m.setLanguage(QStringLiteral("en_IE"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!h.log().contains(QStringLiteral("Language changed")));

        m.setLanguage(QStringLiteral("el_GR"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(QLocale().name(), QStringLiteral("el_GR"));
        QCOMPARE(h.config().get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
        // A translated "Initializing" in the GUIManager context shows that the el_GR translator is
        // installed, not just that the name was stored.
        QVERIFY(QCoreApplication::translate("GUIManager", "Initializing") != QStringLiteral("Initializing"));

        // The file holds the choice for the next start.
        m.waitForFiles();
        // A second Config read from the same file, with the same defaults, proves the value
        // reached disk and not only memory.
        Config reread(QStringLiteral("gui.conf"), tallyport::defaultSettings());
        QCOMPARE(reread.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
        // The default QLocale is process-wide, so it is set back to en_IE for the slots that
        // follow.
        m.setLanguage(QStringLiteral("en_IE"));
    }

    // Writers store through the configuration; only the change handler notifies,
    // so a change from a screen, the file or the broker looks the same.
    void configBackedPropertyWrittenFromQml()
    {
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        QSignalSpy notified(&m, &GUIManager::displayOffMinChanged);
        QQmlExpression write(h.manager().engine().rootContext(), nullptr,
                             QStringLiteral("manager.displayOffMin = 7"));

        // With the configuration's signals blocked its change handler never runs, so 7 reaches the
        // config and the getter, yet no displayOffMinChanged is emitted; this shows the setter
        // itself does not notify.
        h.config().blockSignals(true);
        write.evaluate();
        h.config().blockSignals(false);
        QCOMPARE(h.config().get(QStringLiteral("gui/displayOffMin")).toInt(), 7);
        QCOMPARE(m.displayOffMin(), 7);
        QCOMPARE(notified.count(), 0);

        // With signals live again, the change handler emits once and writes the log line with the
        // new value.
        QQmlExpression again(h.manager().engine().rootContext(), nullptr,
                             QStringLiteral("manager.displayOffMin = 9"));
        again.evaluate();
        QCOMPARE(notified.count(), 1);
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Display OFF interval changed : 9 min(s)")));

        // The same value again: no write, no notification.
        QQmlExpression same(h.manager().engine().rootContext(), nullptr,
                            QStringLiteral("manager.displayOffMin = 9"));
        same.evaluate();
        QCOMPARE(notified.count(), 1);

        // An unparsable colour name gives an invalid QColor rather than a fallback colour.
        h.config().set(QStringLiteral("gui/screenSaverBg"), QStringLiteral("no-such-colour"));
        QVERIFY(!m.screenSaverBg().isValid());
    }

    // Rows give the file content, whether the file exists at all, and the id expected: the first
    // line that is not blank, trimmed, with any later lines ignored; all-blank or missing files
    // give an empty id.
    void deviceIdFromFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("expected");

        QTest::newRow("leading empty lines and blanks")
            << QByteArray("\n\n   \n  K12345678 \t\nC00000001\n") << true << QStringLiteral("K12345678");
        QTest::newRow("no line end") << QByteArray("C87654321") << true << QStringLiteral("C87654321");
        QTest::newRow("only empty lines") << QByteArray("\n \n\t\n") << true << QString();
        QTest::newRow("missing file") << QByteArray() << false << QString();
    }

    void deviceIdFromFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sn"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ControllerHarness h(m_broker, {{QStringLiteral("gui/deviceId"), path}}, false);
        QCOMPARE(h.manager().deviceId(), expected);
        QSignalSpy changed(&h.manager(), &GUIManager::deviceIdChanged);

        // A change of the key loads again from the new path; an empty file
        // leaves the id as it was and emits nothing.
        QFile other(dir.filePath(QStringLiteral("other")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("\n\n");
        other.close();
        // Setting the key triggers a reload from the new path, and the file there holds only blank
        // lines.
        h.config().set(QStringLiteral("gui/deviceId"), other.fileName());
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Device id changed. Re-loading")));
        // The id read at start-up survives the reload, because an empty file does not clear it.
        QCOMPARE(h.manager().deviceId(), expected);
        QCOMPARE(changed.count(), 0);
    }

    void deviceIdSaveReplacesFile()
    {
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        // The default harness's device id file already holds K12345678.
        QCOMPARE(m.deviceId(), QStringLiteral("K12345678"));
        QSignalSpy changed(&m, &GUIManager::deviceIdChanged);
        QSignalSpy errors(&m, &GUIManager::errorOccured);

        // A shorter id leaves nothing of the longer one behind, and no line end.
        m.saveDeviceIdRequest(QStringLiteral("C1"));
        m.waitForFiles();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(errors.count(), 0);
        QFile file(h.deviceIdPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("C1"));
        file.close();
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Save Device Id request : C1")));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] Saving device id to : ") + h.deviceIdPath()));
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(h.deviceIdPath()).path()).entryList({QStringLiteral("serialnumber*")}),
                 QStringList {QStringLiteral("serialnumber")});

        // The same id again: nothing written, nothing signalled.
        m.setDeviceId(QStringLiteral("C1"));
        QCOMPARE(changed.count(), 1);
    }

    void diagnosticsReadTheCurrentDeviceId()
    {
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        // The QML name and the C++ accessor must reach the same Diagnostics object.
        QQmlExpression expression(m.engine().rootContext(), nullptr, QStringLiteral("manager.diagnostics"));
        QCOMPARE(expression.evaluate().value<QObject *>(), m.diagnostics());

        // A number learnt after start-up is the one in the report.
        m.setDeviceId(QStringLiteral("C77"));
        QSignalSpy finished(m.diagnostics(), &Diagnostics::saveReportFinished);
        // The report is saved in the background; QTRY_COMPARE keeps the event loop running until
        // the signal arrives or the default timeout passes.
        m.diagnostics()->saveReport();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        // The second signal argument is text whose part after the first line break is taken as the
        // report's path.
        QFile report(finished.at(0).at(1).toString().section(QLatin1Char('\n'), 1));
        QVERIFY(report.open(QIODevice::ReadOnly));
        // value(3) gives an empty array when the report has fewer than four lines, so a short
        // report fails the check instead of crashing it.
        QVERIFY(report.readAll().split('\n').value(3).endsWith(" C77"));
    }

    void deviceIdSaveToUnwritablePath()
    {
        ControllerHarness h(m_broker, {}, true);
        GUIManager &m = h.manager();
        // The directory does not exist, so any write to this path must fail.
        const QString path = h.path(QStringLiteral("no-such-dir/serialnumber"));
        h.config().set(QStringLiteral("gui/deviceId"), path);
        // Pointing the key at a missing file keeps the id already loaded.
        QCOMPARE(m.deviceId(), QStringLiteral("K12345678"));
        QSignalSpy errors(&m, &GUIManager::errorOccured);

        m.saveDeviceIdRequest(QStringLiteral("K87654321"));
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(!errors.first().first().toString().isEmpty());
        // The new id is kept in memory even though the file could not be written.
        QCOMPARE(m.deviceId(), QStringLiteral("K87654321"));
        QVERIFY(h.log().contains(QStringLiteral("[GUIManager] ERROR: Could not save device S/N to file : ")
                                 + path + QStringLiteral(" (")));
        // The failed save must not leave a partial file behind.
        QVERIFY(!QFile::exists(path));
    }

    void sessionSlotsForwarded()
    {
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        QSignalSpy granted(&m, &GUIManager::settingsAccessGranted);
        QSignalSpy denied(&m, &GUIManager::settingsAccessDenied);
        // A leading space makes the same code fail, so the code is compared without trimming.
        m.settingsLoginRequest(QStringLiteral(" 4826"));
        QCOMPARE(denied.count(), 1);
        m.settingsLoginRequest(QStringLiteral("4826"));
        QCOMPARE(granted.count(), 1);
        m.setMaintenanceScreen();
        QCOMPARE(m.screen(), QStringLiteral("Settings"));
        m.settingsLogoutRequest();
        // Logout runs the idle choice; no validator status has come yet.
        QCOMPARE(m.screen(), QStringLiteral("OutOfOrder"));
    }

private:
    // Started once in initTestCase and shared by every harness.
    BrokerFixture m_broker;
};

// QTEST_MAIN supplies main(); the moc include is needed because this Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(TestGUIManager)
#include "tst_GUIManager.moc"
