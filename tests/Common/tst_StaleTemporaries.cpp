#include "Common/AtomicFile.h"
#include "Common/Config.h"
#include "Common/StaleTemporaries.h"
#include "Defaults.h"
#include "EventManager.h"
#include "Model/Event.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}
} // namespace

// What a save cut short by a power loss leaves beside a file, and what the
// start-up cleanup may remove: our own temporaries alone, never a file a
// technician or another program keeps beside ours.
class tst_StaleTemporaries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyOurOldTemporariesRemovedAtStart()
    {
        QTemporaryDir dir;
        const QString configPath = dir.filePath(QStringLiteral("gui.conf"));
        const QString eventsPath = dir.filePath(QStringLiteral("events.ini"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
        const QStringList left
            = {QStringLiteral("gui.conf.tallyport-aB3xY9"), QStringLiteral("gui.conf.tallyport-000000"),
               QStringLiteral("events.ini.tallyport-Zz81kA")};
        const QStringList kept
            = {// A technician's copies, and what other programs keep beside it.
               QStringLiteral("gui.conf.backup"), QStringLiteral("gui.conf.131226"),
               QStringLiteral("gui.conf.aB3xY9"), QStringLiteral("events.ini.Zz81kA"),
               QStringLiteral("gui.conf.swp"),
               // Near misses of our own name.
               QStringLiteral("gui.conf.tallyport-aB3xY9x"), QStringLiteral("gui.conf.tallyport-aB3-Y9"),
               QStringLiteral("other.conf.tallyport-aB3xY9"), QStringLiteral("gui.conftallyport-aB3xY9")};
        for (const QString &name : left + kept)
            writeFile(dir.filePath(name), "[gui]\nlocale=en_US\n", before);
        // Ours, but younger than this process: another instance is writing it.
        const QString live = dir.filePath(QStringLiteral("gui.conf.tallyport-Live00"));
        writeFile(live, "[gui]\n", QDateTime::currentDateTime().addSecs(1));
        // Ours and old, but an older instance still has it open.
        const QString held = dir.filePath(QStringLiteral("gui.conf.tallyport-Held00"));
        writeFile(held, "[gui]\n", before);
        QFile holder(held);
        QVERIFY(holder.open(QIODevice::ReadOnly));

        Config config(configPath, tallyport::defaultSettings());
        EventManager events(config, eventsPath);

        for (const QString &name : left)
            QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(live));
        QVERIFY(QFile::exists(held));
    }

    // Saves that go through and saves that fail leave nothing beside the file.
    void savesLeaveNoTemporaries()
    {
        QTemporaryDir dir;
        const QString configPath = dir.filePath(QStringLiteral("gui.conf"));
        {
            Config config(configPath, tallyport::defaultSettings());
            EventManager events(config, dir.filePath(QStringLiteral("events.ini")));
            config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
            events.push(new Event(QStringLiteral("General"), QStringLiteral("Application started"), {},
                                  QDateTime::currentDateTime()));
            config.waitForFiles();
            QVERIFY(events.waitForFiles());
        }
        // A folder in the file's place: the rename fails.
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
        QString error;
        QVERIFY(!AtomicFile::replace(blocked, "x=1\n", AtomicFile::NoOption, &error));
        QVERIFY2(error.startsWith(QStringLiteral("cannot")), qPrintable(error));
        QVERIFY(QDir().rmdir(blocked + QStringLiteral("/inside")));
        QVERIFY(QDir().rmdir(blocked));

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList {QStringLiteral("events.ini"), QStringLiteral("gui.conf")}));
    }
};

QTEST_GUILESS_MAIN(tst_StaleTemporaries)
#include "tst_StaleTemporaries.moc"
