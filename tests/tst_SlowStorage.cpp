#include "ControllerHarness.h"
#include "EventFile.h"
#include "EventManager.h"
#include "Model/Event.h"
#include "StorageShim.h"

#include <QQmlContext>
#include <QSignalSpy>
#include <QtTest>

// The GUI thread draws every result screen. On an SD card one sync can take
// hundreds of milliseconds, so no file write may sync on that thread: the
// storage stand-in linked into this program counts the syncs made on it.
class tst_SlowStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_broker.start()); }

    void writesNeverSyncOnTheGuiThread_data()
    {
        QTest::addColumn<QString>("write");
        for (const char *write : {"settings save", "remote configuration", "device id", "diagnostics report",
                                  "event append", "event log compaction"})
            QTest::newRow(write) << QString::fromLatin1(write);
    }

    void writesNeverSyncOnTheGuiThread()
    {
        QFETCH(QString, write);
        ControllerHarness h(m_broker);
        GUIManager &m = h.manager();
        auto *events = qobject_cast<EventManager *>(
            m.engine().rootContext()->contextProperty(QStringLiteral("eventLogManager")).value<QObject *>());
        QVERIFY(events);
        m.waitForFiles();
        tallyport_shim_reset();

        if (write == QLatin1String("settings save")) {
            m.setDisplayOffMin(7);
        } else if (write == QLatin1String("remote configuration")) {
            h.config().fromJson(
                QJsonObject {{QStringLiteral("gui"), QJsonObject {{QStringLiteral("locale"), "en_US"}}}});
        } else if (write == QLatin1String("device id")) {
            m.saveDeviceIdRequest(QStringLiteral("K00000007"));
        } else if (write == QLatin1String("diagnostics report")) {
            QSignalSpy finished(m.diagnostics(), &Diagnostics::saveReportFinished);
            m.diagnostics()->saveReport();
            QVERIFY(finished.wait());
            QVERIFY(finished.first().first().toBool());
        } else {
            const int count = write == QLatin1String("event append") ? 1 : 2100;
            const QDateTime now = QDateTime::currentDateTime();
            for (int i = 0; i < count; ++i)
                events->push(new Event(QStringLiteral("Board"), QStringLiteral("Ignition on"), {}, now));
        }
        const int onGuiThread = tallyport_shim_main_syncs();
        QCOMPARE(onGuiThread, 0);
        // The write did happen, synced on a thread of its own: an append too,
        // within its bound, with no one asking for it.
        QTRY_VERIFY_WITH_TIMEOUT(tallyport_shim_all_syncs() > 0, EventFile::c_syncWithinMs * 5);
        m.waitForFiles();
        QCOMPARE(tallyport_shim_main_syncs(), 0);
    }

private:
    BrokerFixture m_broker;
};

QTEST_MAIN(tst_SlowStorage)
#include "tst_SlowStorage.moc"
