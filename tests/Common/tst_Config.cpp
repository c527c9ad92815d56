/*
 * Tests the settings store against real files in one temporary folder, each case on its own
 * numbered file from freshPath. The file is read back as plain text through iniValues and readAll,
 * and edited from outside by writing in place, renaming over or deleting and recreating it, the
 * ways editors save. MessageLog collects the non-debug messages, so a case can check a refusal or
 * warning word for word. Signal spies on configChanged and configFileChanged count what the store
 * announces, and whenWritten and waitForFiles tie those announcements to what is on disk by then.
 */
#include "Common/Config.h"
#include "Common/IniFile.h"
#include "Common/Logger.h"
#include "Defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file is read back as plain text: QSettings would answer from its own
// cache and could hide what is really on disk.
QMap<QString, QString> iniValues(const QString &path)
{
    // Keys are "section/name", so "[log]" then "level=2" gives "log/level" mapped to "2"; keys
    // before any section line get the prefix "/" because section starts empty.
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return values;
    }
    QString section;
    // Text mode turns CRLF into LF, so splitting on LF alone also handles files written with
    // Windows line ends.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Only a line that both starts with '[' and ends with ']' opens a section; a broken header
        // such as "[gui" is neither a section nor, lacking '=', a value.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('='))) {
            // The value is everything after the first '=', unescaped and with comments and blanks
            // kept: "a=b=c" gives name "a" and value "b=c".
            const int eq = line.indexOf(QLatin1Char('='));
            const QString name = line.left(eq);
            // Keys of the General section are stored without a prefix, the way the settings class
            // of the toolkit writes top-level keys.
            values.insert(section == QLatin1String("General") ? name : section + QLatin1Char('/') + name,
                          line.mid(eq + 1));
        }
    }
    // An unreadable or missing file gives an empty map, so a comparison against expected values
    // fails instead of crashing.
    return values;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A path that cannot be opened, such as a folder, reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeInPlace(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Truncating keeps the same file and inode, so a watcher sees a modification, not a new file.
    // A failing QVERIFY here returns only from this helper; callers that go on check
    // QTest::currentTestFailed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// What most editors do: write a new file beside the old one and rename it over.
void replaceByRename(const QString &path, const QByteArray &content)
{
    // The temporary file sits beside the target, so the rename stays on one filesystem and swaps
    // the name in one step.
    const QString temp = path + QStringLiteral(".swp");
    writeInPlace(temp, content);
    // After the rename the path names a new inode; a watch still on the old inode would no longer
    // see the file.
    QCOMPARE(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

// Collects what is logged while it lives.
class MessageLog
{
public:
    MessageLog()
    {
        // The collected lines live in one static list shared by every instance, so each new log
        // starts empty and only one should live at a time.
        lines().clear();
        // Messages are not handed on to the previous handler, so while a log lives they reach
        // neither the test output nor QTest::ignoreMessage.
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    static bool contains(const QString &text)
    {
        // A substring match: the caller passes the fixed start of a message and the path or value
        // may follow.
        return std::any_of(lines().cbegin(), lines().cend(),
                           [&](const QString &l) { return l.contains(text); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Debug lines are dropped, so only info, warnings and errors count in the checks.
        if (type != QtDebugMsg) {
            lines() << message;
        }
    }
    QtMessageHandler m_previous = nullptr;
};

// Some editors delete the file first; the new one appears a moment later.
void deleteAndRecreate(const QString &path, const QByteArray &content)
{
    MessageLog log;
    // The log starts before the removal, so the warning about the missing file cannot come before
    // the log listens.
    QVERIFY(QFile::remove(path));
    // Waiting for the store to report the missing file makes sure the new file is written after
    // the deletion was noticed; written at once, it would look like a plain in-place edit.
    QTRY_VERIFY(
        MessageLog::contains(QStringLiteral("[Config] WARN: Config file missing, waiting for it : ") + path));
    writeInPlace(path, content);
}

QByteArray withLine(const QByteArray &content, const QByteArray &from, const QByteArray &to)
{
    // Every occurrence of from is replaced, not only the first.
    QByteArray result = content;
    result.replace(from, to);
    return result;
}

// Sets the modification time of a file or folder, in whole seconds.
bool setModified(const QString &path, qint64 secsSinceEpoch)
{
    // Both the access and the modification time are set, with no nanoseconds; flags 0 follow a
    // link to its target.
    const timespec times[2] = {{time_t(secsSinceEpoch), 0}, {time_t(secsSinceEpoch), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

using Edit = void (*)(const QString &, const QByteArray &);
} // namespace
// Lets a data column hold the edit functions as values.
Q_DECLARE_METATYPE(Edit)

class tst_Config : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole test object, removed with it when the test ends.
    QTemporaryDir m_dir;
    int m_counter = 0;

    // The counter is raised first, so the files are gui1.conf, gui2.conf and so on, never the same
    // name twice.
    QString freshPath() { return m_dir.filePath(QStringLiteral("gui%1.conf").arg(++m_counter)); }

private Q_SLOTS:
    void missingFileIsCreatedWithEveryDefault()
    {
        const QString path = freshPath();
        // Expected before the constructor, which warns while it creates the file.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("[Config] Creating default config file : ") + path));
        Config config(path, tallyport::defaultSettings());

        const QVariantMap &defaults = tallyport::defaultSettings();
        // The count of defaults; the count of saved keys below, of published keys and of printed
        // lines (25 plus 4) follow from it.
        QCOMPARE(defaults.size(), 25);
        QMap<QString, QString> expected;
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            expected.insert(it.key(), it.value().toString());
        }
        // Every default is written as its text, so booleans appear as "true" or "false" and
        // numbers as digits.
        QCOMPARE(iniValues(path), expected);
        // keys() lists the same keys as the defaults, in the sorted order of a QVariantMap.
        QCOMPARE(config.keys(), defaults.keys());

        // Opening the written file again finds nothing different and keeps the types.
        Config again(path, defaults);
        // Though the file holds only texts, a fresh store gives back the integer and boolean types
        // of the defaults.
        QCOMPARE(again.get(QStringLiteral("log/level")).userType(), int(QMetaType::Int));
        QCOMPARE(again.get(QStringLiteral("gui/showCursor")).userType(), int(QMetaType::Bool));
    }

    void defaultTypes()
    {
        const QVariantMap &d = tallyport::defaultSettings();
        for (const char *key :
             {"log/level", "mqtt/port", "gui/displayOffMin", "gui/shutdownDelaySec", "gui/animSwitchSec"}) {
            // The numeric settings are integers, not texts or doubles, so code that reads them
            // gets numbers even before any file exists.
            QCOMPARE(d.value(QLatin1String(key)).userType(), int(QMetaType::Int));
        }
        for (const char *key :
             {"log/syslog", "log/stderr", "log/color", "gui/showCursor", "gui/showErrorDesc"}) {
            QCOMPARE(d.value(QLatin1String(key)).userType(), int(QMetaType::Bool));
        }
        QCOMPARE(d.value(QStringLiteral("gui/settingsPin")).userType(), int(QMetaType::QString));
        // The default log level and the standard MQTT port are pinned here, so a change of either
        // shows up as a failing test.
        QCOMPARE(d.value(QStringLiteral("log/level")).toInt(), 2);
        QCOMPARE(d.value(QStringLiteral("mqtt/port")).toInt(), 1883);
    }

    void outsideEditsAreFollowed_data()
    {
        QTest::addColumn<Edit>("edit");
        // Three ways editors save a file: in place, renamed over, and deleted then recreated.
        QTest::newRow("in place") << Edit(writeInPlace);
        QTest::newRow("renamed over") << Edit(replaceByRename);
        QTest::newRow("deleted and recreated") << Edit(deleteAndRecreate);
    }

    void outsideEditsAreFollowed()
    {
        QFETCH(Edit, edit);
        const QString path = freshPath();
        // A pattern, because the path in the message changes with every row.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        // The file as the store itself wrote it with every default.
        const QByteArray original = readAll(path);

        QStringList order;
        // Records which of the two signals comes first for one outside edit.
        connect(&config, &Config::configFileChanged, this, [&] { order << QStringLiteral("file"); });
        connect(&config, &Config::configChanged, this, [&] { order << QStringLiteral("changed"); });
        QSignalSpy changed(&config, &Config::configChanged);

        // Same length on purpose: a size-and-time cache would miss it.
        edit(path, withLine(original, "level=2", "level=3"));
        // A failed check inside the edit helper only left the helper; without this return the case
        // would wait for a signal that never comes.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Waits in the event loop, up to the default timeout of five seconds, for the watcher to
        // notice the edit.
        QTRY_COMPARE(changed.count(), 1);
        // configFileChanged is emitted before configChanged for one edit.
        QCOMPARE(order, (QStringList {QStringLiteral("file"), QStringLiteral("changed")}));
        // The first argument of configChanged holds only the keys whose values changed, here just
        // the level.
        const QVariantMap first = changed.at(0).at(0).toMap();
        QCOMPARE(first, (QVariantMap {{QStringLiteral("log/level"), QStringLiteral("3")}}));
        // A changed value read from the file arrives as the text it was written as, not converted
        // to the default's type.
        QCOMPARE(first.value(QStringLiteral("log/level")).userType(), int(QMetaType::QString));
        // get still converts, so the text "3" reads as the number 3.
        QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 3);

        // The watch survives the edit: a later plain write is seen as well.
        writeInPlace(path, withLine(withLine(original, "level=2", "level=4"), "color=false", "color=true"));
        // Two keys changed by one write come in one signal, so the count goes from one to two.
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toMap(),
                 (QVariantMap {{QStringLiteral("log/color"), QStringLiteral("true")},
                               {QStringLiteral("log/level"), QStringLiteral("4")}}));
        QVERIFY(config.get(QStringLiteral("log/color")).toBool());
    }

    void reReadInPlace_data()
    {
        QTest::addColumn<bool>("temporaryFolder");
        // Two rows: a usable temporary folder, and one where no temporary file can be made at all.
        QTest::newRow("temporary folder usable") << true;
        QTest::newRow("no temporary file possible") << false;
    }

    // The re-read takes the file where it is: no copy of it (secrets and all)
    // is made in the temporary folder, and none is needed to see an edit that
    // keeps the file's size and time stamp.
    void reReadInPlace()
    {
        QFETCH(bool, temporaryFolder);
        const QString temp = m_dir.filePath(QStringLiteral("tmp%1").arg(++m_counter));
        if (temporaryFolder) {
            QVERIFY(QDir().mkpath(temp));
            // A folder's time stamp moves whenever an entry is made or removed.
            QVERIFY(setModified(temp, 1000000000));
        } else {
            // A plain file where the folder would be, so TMPDIR below it can never exist or be
            // created.
            writeInPlace(temp, "a file where the folder should be");
        }
        // Put back however the test ends.
        struct Restore
        {
            // Both values are taken at declaration; the destructor puts them back even when a
            // check returns early.
            QByteArray temp = qgetenv("TMPDIR");
            QString dir = QDir::currentPath();
            ~Restore()
            {
                QDir::setCurrent(dir);
                qputenv("TMPDIR", temp);
            }
        } restore;
        // In the second row TMPDIR points below a regular file, so no temporary file can be made
        // there.
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder ? temp : temp + QStringLiteral("/sub")));
        // Without a usable TMPDIR the toolkit makes temporary files in the
        // working folder; nothing can be made in /proc, not even by root.
        if (!temporaryFolder)
            QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));

        const QString path = freshPath();
        const QByteArray original = "[log]\nlevel=2\n[mqtt]\npassword=s3cret\n";
        writeInPlace(path, original);
        // The file gets a known time stamp so that the edit below can put back exactly the same
        // one.
        QVERIFY(setModified(path, 1500000000));
        Config config(path, tallyport::defaultSettings());
        QSignalSpy changed(&config, &Config::configChanged);

        // Same length and, put back at once, the same time stamp.
        writeInPlace(path, withLine(original, "level=2", "level=3"));
        // Same size and same time stamp: only a comparison of the content itself can see this
        // edit.
        QVERIFY(setModified(path, 1500000000));
        // The new level must arrive even with no usable temporary folder, since the file is read
        // where it is.
        QTRY_COMPARE(config.get(QStringLiteral("log/level")).toInt(), 3);
        // Exactly one change, the level, for the one edit.
        QCOMPARE(changed.count(), 1);
        // The rest of the file, the password among it, is still read as before.
        QCOMPARE(config.get(QStringLiteral("mqtt/password")).toString(), QStringLiteral("s3cret"));

        if (temporaryFolder) {
            // The folder's time stamp would have moved if any entry had been made in it and
            // removed again.
            QCOMPARE(QFileInfo(temp).lastModified().toSecsSinceEpoch(), qint64(1000000000));
            // Nothing was left behind in the temporary folder either.
            QCOMPARE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                     QStringList());
        }
    }

    void writingUnchangedValuesIsSilent()
    {
        const QString path = freshPath();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        QSignalSpy changed(&config, &Config::configChanged);
        QSignalSpy fileChanged(&config, &Config::configFileChanged);
        const QByteArray original = readAll(path);

        // Exactly the bytes already there: no value changes.
        writeInPlace(path, original);
        // Same values in another spelling: a comment, blank lines, a key dropped
        // (it keeps its last value).
        writeInPlace(path, "; edited by hand\n\n" + withLine(original, "level=2\n", ""));
        // The only real change in these writes, the port.
        writeInPlace(path, withLine(original, "port=1883", "port=1884"));
        // After the three writes exactly one change is announced, holding only the port.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toMap(),
                 (QVariantMap {{QStringLiteral("mqtt/port"), QStringLiteral("1884")}}));
        // The file signal is also given only once, so a rewrite that leaves every value equal is
        // not reported at all.
        QCOMPARE(fileChanged.count(), 1);
        // The dropped level line keeps its last value, 2, instead of reverting or vanishing.
        QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 2);
    }

    void setWritesOnlyRealChanges()
    {
        const QString path = freshPath();
        // A hand-written file with a comment and a level of 3 that differs from the default.
        writeInPlace(path, "; kept until the first real write\n[log]\nlevel=3\n");
        Config config(path, tallyport::defaultSettings());
        QSignalSpy changed(&config, &Config::configChanged);
        QSignalSpy fileChanged(&config, &Config::configFileChanged);

        // Equal values are compared loosely, so setting the number 3 over the file's text "3" is
        // no change.
        config.set(QStringLiteral("log/level"), 3); // equals the text "3" of the file
        // The text "true" is likewise taken as equal to the default, so neither set announces
        // anything.
        config.set(QStringLiteral("gui/showCursor"), QStringLiteral("true"));
        QCOMPARE(changed.count(), 0);
        // Nothing was saved either: the hand-written comment still opens the file.
        QVERIFY(readAll(path).startsWith("; kept"));

        // A change made on a page is published like a remote one, by a
        // handler of the change that waits for the file: it must hold it.
        QString localeAtAnswer;
        // The handler asks from inside the change signal to be called once the file is written,
        // and then reads the file.
        const QMetaObject::Connection answer = connect(&config, &Config::configChanged, this, [&] {
            config.whenWritten(
                this, [&](bool) { localeAtAnswer = iniValues(path).value(QStringLiteral("gui/locale")); });
        });
        config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
        // Disconnected at once, so later sets in this case do not queue more callbacks.
        disconnect(answer);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toMap(),
                 (QVariantMap {{QStringLiteral("gui/locale"), QStringLiteral("en_US")}}));
        // Returns once pending writes are done; by then the callback above has run and read the
        // file.
        config.waitForFiles();
        QCOMPARE(localeAtAnswer, QStringLiteral("en_US"));
        const QMap<QString, QString> saved = iniValues(path);
        QCOMPARE(saved.value(QStringLiteral("gui/locale")), QStringLiteral("en_US"));
        // The level taken from the file survives the rewrite that saves the locale.
        QCOMPARE(saved.value(QStringLiteral("log/level")), QStringLiteral("3"));
        // Saved are all 25 defaults and no more; the comment line is not a value.
        QCOMPARE(saved.size(), 25);

        // A new key is added and saved too.
        config.set(QStringLiteral("extra/name"), 7);
        config.waitForFiles();
        // An integer set on a key with no default is saved as its text.
        QCOMPARE(iniValues(path).value(QStringLiteral("extra/name")), QStringLiteral("7"));

        // The own writes were not taken for outside edits: the next signal is
        // the outside one, alone.
        writeInPlace(path, withLine(readAll(path), "displayOffMin=3", "displayOffMin=9"));
        // The store's own saves were not reported as file changes: this outside edit is the first.
        QTRY_COMPARE(fileChanged.count(), 1);
        // Three announcements in all: the locale, the new key and this outside edit.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(2).at(0).toMap(),
                 (QVariantMap {{QStringLiteral("gui/displayOffMin"), QStringLiteral("9")}}));
    }

    // A list the writer spells, our reader takes back as the settings class
    // does; a setting itself never takes one.
    void aListIsReadBackAsWritten()
    {
        // An element with a comma and blank, and an empty element, test the quoting of the writer.
        const QStringList list {QStringLiteral("a"), QStringLiteral("b, c"), QString()};
        const QByteArray line = "[x]\nk=" + IniFile::escapeValue(list) + '\n';
        // The reader gives the same three elements back, keyed as "x/k".
        QCOMPARE(IniFile::read(line).values.value(QStringLiteral("x/k")).toStringList(), list);
        const QString path = freshPath();
        writeInPlace(path, line);
        // The settings class of the toolkit reads the same line as the same list.
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("x/k")).toStringList(), list);

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(freshPath(), tallyport::defaultSettings());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Refusing gui/locale : a list")));
        // A list set on a setting is refused with a warning.
        config.set(QStringLiteral("gui/locale"), list);
        // The locale keeps its default, as the file was just created.
        QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
    }

    // Another program's values in the same file come back to it as it stored
    // them after our saves: the lists, maps and points our reader gives no
    // value for, and a list that our reader takes for one text.
    void otherProgramsValuesSurviveOurSaves()
    {
        const QString path = freshPath();
        const QVariantMap theirs {
            {QStringLiteral("other/routes"), QStringList {QStringLiteral("12"), QStringLiteral("7b")}},
            {QStringLiteral("other/limits"),
             QVariantMap {{QStringLiteral("a"), 1}, {QStringLiteral("b"), true}}},
            {QStringLiteral("other/stops"), QVariantList {3, QStringLiteral("x")}},
            {QStringLiteral("other/origin"), QPoint(4, -2)},
            {QStringLiteral("other/spaced"), QStringLiteral(" two  blanks, one comma ")},
        };
        {
            // In its own block, so the settings object writes the file when it is destroyed,
            // before the store reads it.
            QSettings other(path, QSettings::IniFormat);
            for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
                other.setValue(it.key(), it.value());
            }
            // Written by the other program as an integer; the store still reads it as 3.
            other.setValue(QStringLiteral("log/level"), 3);
        }
        const QByteArray before = readAll(path);
        {
            // One warning is expected at each of the three steps that read or write the file with
            // these values in it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kind not read back")));
            Config config(path, tallyport::defaultSettings());
            QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 3);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kind not read back")));
            config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kind not read back")));
            config.set(QStringLiteral("log/level"), 4);
        }
        // Their lines are those they wrote, byte for byte.
        const QByteArray after = readAll(path);
        // Every line the other program wrote is still in the file unchanged, except the level
        // line, which this store rewrote.
        for (const QByteArray &line : before.split('\n')) {
            if (!line.startsWith("level="))
                QVERIFY2(after.contains(line + '\n'), line.constData());
        }
        // Read back by a fresh settings object on a copy: the toolkit caches by file name.
        const QString copy = path + QStringLiteral(".copy");
        // Read from a copy, since the settings class would answer for the original name from its
        // cache.
        QVERIFY(QFile::copy(path, copy));
        QSettings reread(copy, QSettings::IniFormat);
        for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
            // Each value of the other program reads back with its own type, list, map or point, as
            // it was stored.
            QCOMPARE(reread.value(it.key()), it.value());
        }
        QCOMPARE(reread.value(QStringLiteral("gui/locale")).toString(), QStringLiteral("en_US"));
        // The level that this store wrote is a text, which the settings class reads back as "4".
        QCOMPARE(reread.value(QStringLiteral("log/level")).toString(), QStringLiteral("4"));
    }

    // Each value is UTF-8 when its bytes are, else Latin-1: one byte of
    // another encoding in one value (a hand edit in another editor) must not
    // turn every other text, the password among them, into other characters,
    // neither when read nor after our save.
    void encodingIsDecidedPerValue()
    {
        const QString path = freshPath();
        // The locale holds a byte that is not valid UTF-8; the password is valid UTF-8.
        writeInPlace(path,
                     "[gui]\nlocale=caf\xe9\n[mqtt]\npassword=\xce\xb1\xce\xb2\xce\xb3 \xc3\xa9t\xc3\xa9\n");
        const QString password = QStringLiteral("αβγ été");
        Config config(path, tallyport::defaultSettings());
        // That value alone is read as Latin-1, giving café, while the other value stays UTF-8.
        QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("café"));
        QCOMPARE(config.get(QStringLiteral("mqtt/password")).toString(), password);
        // A change elsewhere forces a save of the whole file, both values included.
        config.set(QStringLiteral("gui/showCursor"), false);
        config.waitForFiles();
        // A fresh store reads the saved file and still finds both texts.
        const Config again(path, tallyport::defaultSettings());
        QCOMPARE(again.get(QStringLiteral("mqtt/password")).toString(), password);
        QCOMPARE(again.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("café"));
        // A second save, this time with the Latin-1 value itself replaced, leaves the password
        // intact.
        config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
        config.waitForFiles();
        QCOMPARE(Config(path, tallyport::defaultSettings()).get(QStringLiteral("mqtt/password")).toString(),
                 password);
    }

    void overridesAgainstSetAndFromJson()
    {
        const QString path = freshPath();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        // Overrides are given as a map, as the command line gives them, with the config path among
        // them.
        config.addOverrides({{QStringLiteral("mqtt/host"), QStringLiteral("cli-host")},
                             {QStringLiteral("mqtt/port"), 2000},
                             {QStringLiteral("config"), path}});
        // A later override of the same key replaces the earlier one, so the port reads 2001.
        config.addOverrides({{QStringLiteral("mqtt/port"), 2001}}); // the last one given wins

        QCOMPARE(config.get(QStringLiteral("mqtt/host")).toString(), QStringLiteral("cli-host"));
        QCOMPARE(config.get(QStringLiteral("mqtt/port")).toInt(), 2001);
        QCOMPARE(config.get(QStringLiteral("config")).toString(), path);
        // The config path is readable through get but is not one of the store's keys.
        QVERIFY(!config.keys().contains(QStringLiteral("config")));
        // An override is never saved: the file still holds the default host.
        QCOMPARE(iniValues(path).value(QStringLiteral("mqtt/host")), QStringLiteral("localhost"));

        // set drops the override: the new value is the one read from now on.
        config.set(QStringLiteral("mqtt/host"), QStringLiteral("ui-host"));
        // The value set locally is the one read afterwards, not the overridden host.
        QCOMPARE(config.get(QStringLiteral("mqtt/host")).toString(), QStringLiteral("ui-host"));

        // fromJson saves and reports, but the command line keeps the word.
        config.addOverrides({{QStringLiteral("log/level"), 4}});
        QSignalSpy changed(&config, &Config::configChanged);
        config.fromJson(QJsonObject {{QStringLiteral("log"), QJsonObject {{QStringLiteral("level"), 1}}}});
        QCOMPARE(changed.count(), 1);
        // Values from JSON arrive as JSON numbers, so the level is a double 1.0, compared as 1.
        QCOMPARE(changed.at(0).at(0).toMap().value(QStringLiteral("log/level")).toInt(), 1);
        config.waitForFiles();
        // The remote value is saved to the file even though it is not the one read.
        QCOMPARE(iniValues(path).value(QStringLiteral("log/level")), QStringLiteral("1"));
        // The override still wins over the value just saved.
        QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 4);

        // Keys held nowhere read as invalid.
        QVERIFY(!config.get(QStringLiteral("no/such")).isValid());
    }

    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantMap>("expected");

        // An unknown key inside a section and a top-level member that is not an object are
        // skipped; JSON numbers arrive as doubles, so 5 becomes 5.0.
        QTest::newRow("known, unknown and flat members")
            << QByteArray(R"({"gui": {"displayOffMin": 5, "nosuch": 1}, "flat": 7})")
            << QVariantMap {{QStringLiteral("gui/displayOffMin"), 5.0}};
        // Loosely equal values are no change: the number 2, true and the text "1883" match what is
        // already held.
        QTest::newRow("loosely equal values")
            << QByteArray(R"({"log": {"level": 2, "stderr": true}, "mqtt": {"port": "1883"}})")
            << QVariantMap {};
        QTest::newRow("several sections")
            << QByteArray(R"({"log": {"color": true}, "gui": {"animSwitchSec": 500}})")
            << QVariantMap {{QStringLiteral("log/color"), true},
                            {QStringLiteral("gui/animSwitchSec"), 500.0}};
        // Null, array and object values change nothing; none clears or replaces the setting.
        QTest::newRow("null, list and object values")
            << QByteArray(R"({"gui": {"locale": null, "deviceId": [1], "screenSaverBg": {"a": 1}}})")
            << QVariantMap {};
    }

    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariantMap, expected);
        const QString path = freshPath();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        // A leading comment marks the file, so any later rewrite by the store can be detected.
        writeInPlace(path, "; untouched unless something changes\n" + readAll(path));

        QSignalSpy changed(&config, &Config::configChanged);
        // What answers a change (the published configuration) waits for the
        // file: the file read at that moment must hold it.
        QMap<QString, QString> savedAtAnswer;
        bool answered = false;
        connect(&config, &Config::configChanged, this, [&] {
            // Called once the write that follows the change is done; ok tells whether it
            // succeeded.
            config.whenWritten(this, [&](bool ok) {
                answered = ok;
                savedAtAnswer = iniValues(path);
            });
        });

        // fromJson returns the store itself, so calls can be chained.
        Config &self = config.fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(&self, &config);
        if (expected.isEmpty()) {
            // Waiting first makes sure a write, if one had been queued, would have happened before
            // the checks.
            config.waitForFiles();
            QCOMPARE(changed.count(), 0);
            QVERIFY(readAll(path).startsWith("; untouched"));
            // The null locale did not clear the setting.
            QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
            // An unknown member in a known section never becomes a key.
            QVERIFY(!config.keys().contains(QStringLiteral("gui/nosuch")));
            return;
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toMap(), expected);
        // The callback runs only after the write, so it is waited for.
        QTRY_VERIFY(answered);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            // Saved before anyone hears of it.
            QCOMPARE(savedAtAnswer.value(it.key()), it.value().toString());
            QCOMPARE(config.get(it.key()), it.value());
        }
        // Still the 25 defaults: unknown members added no key.
        QCOMPARE(config.keys().size(), 25);
    }

    void fileValuesAreTexts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");

        QTest::newRow("number") << QByteArray("1884") << QStringLiteral("1884");
        QTest::newRow("comma") << QByteArray("ab,cd") << QStringLiteral("ab,cd");
        QTest::newRow("comma and blank") << QByteArray("ab, cd") << QStringLiteral("ab, cd");
        QTest::newRow("blanks on both sides of commas")
            << QByteArray("a , b ,c") << QStringLiteral("a , b ,c");
        // Blanks around an unquoted value are dropped; blanks inside it stay.
        QTest::newRow("outer blanks dropped") << QByteArray("  ab, cd  ") << QStringLiteral("ab, cd");
        // Quotes are removed and let a value hold a comma, the separator of lists.
        QTest::newRow("quoted comma") << QByteArray("\"x,y\"") << QStringLiteral("x,y");
        // Inside quotes the outer blanks are kept.
        QTest::newRow("quoted blanks kept") << QByteArray("\" ab, cd \"") << QStringLiteral(" ab, cd ");
        // Escape sequences become the characters they name, as the expected text shows.
        QTest::newRow("escapes") << QByteArray("a\\tb\\x3b\\\\c") << QStringLiteral("a\tb;\\c");
        // A ';' outside quotes starts a comment that is not part of the value.
        QTest::newRow("comment after the value") << QByteArray("ab, cd ; note") << QStringLiteral("ab, cd");
        QTest::newRow("UTF-8 as written")
            << QStringLiteral("Grüße, ✓").toUtf8() << QStringLiteral("Grüße, ✓");
    }

    // The file holds texts, each read exactly as written and written back so
    // that the next reading gives the same text.
    void fileValuesAreTexts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        const QString path = freshPath();
        writeInPlace(path, "[mqtt]\npassword=" + line + "\n");
        Config config(path, tallyport::defaultSettings());
        // Every row reads back as one text, never as a list split at its commas.
        QCOMPARE(config.get(QStringLiteral("mqtt/password")), QVariant(value));

        // Setting another key makes the store save the whole file, the password included.
        config.set(QStringLiteral("gui/locale"), QStringLiteral("en_US"));
        config.waitForFiles();
        Config again(path, tallyport::defaultSettings());
        // The saved spelling reads back as the same text, so writing keeps each value as it was
        // read.
        QCOMPARE(again.get(QStringLiteral("mqtt/password")), QVariant(value));
        QCOMPARE(again.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("en_US"));
    }

    void outOfRangeAndOverlongValuesAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("via"); // "set", "json" or "file"
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");

        const QString delay = QStringLiteral("gui/shutdownDelaySec");
        const QString displayOff = QStringLiteral("gui/displayOffMin");
        // A negative delay never fires; beyond these the milliseconds of a timer overflow.
        QTest::newRow("negative delay, remote") << delay << "json" << QVariant(-60.0) << false;
        QTest::newRow("negative delay, screen") << delay << "set" << QVariant(-60) << false;
        QTest::newRow("negative delay, file") << delay << "file" << QVariant("-60") << false;
        // 2147484 seconds are 2147484000 milliseconds, above the largest int 2147483647; 2147483
        // seconds give 2147483000, which still fits.
        QTest::newRow("delay a timer cannot hold") << delay << "json" << QVariant(2147484.0) << false;
        QTest::newRow("longest delay") << delay << "json" << QVariant(2147483.0) << true;
        QTest::newRow("no delay") << delay << "set" << QVariant(0) << true;
        // A value far beyond any int is refused, not wrapped or clipped.
        QTest::newRow("huge delay") << delay << "json" << QVariant(1e300) << false;
        // Only whole seconds are taken; 30.5 is refused, not rounded.
        QTest::newRow("fractional delay") << delay << "json" << QVariant(30.5) << false;
        QTest::newRow("delay not a number") << delay << "file" << QVariant("soon") << false;
        QTest::newRow("negative display off") << displayOff << "set" << QVariant(-1) << false;
        // 35792 minutes are 2147520000 milliseconds, beyond the largest int; 35791 give
        // 2147460000, which fits.
        QTest::newRow("display off a timer cannot hold")
            << displayOff << "json" << QVariant(35792.0) << false;
        QTest::newRow("longest display off") << displayOff << "file" << QVariant("35791") << true;
        QTest::newRow("negative animation switch")
            << QStringLiteral("gui/animSwitchSec") << "json" << QVariant(-1.0) << false;
        // Port 0 and 65536 both fall outside the ports TCP can use.
        QTest::newRow("port 0") << QStringLiteral("mqtt/port") << "set" << QVariant(0) << false;
        QTest::newRow("port beyond TCP")
            << QStringLiteral("mqtt/port") << "file" << QVariant("65536") << false;
        QTest::newRow("port as text") << QStringLiteral("mqtt/port") << "file" << QVariant("abc") << false;
        QTest::newRow("log level not a number")
            << QStringLiteral("log/level") << "file" << QVariant("x") << false;

        // Texts have a sane length for their key.
        QTest::newRow("megabyte background") << QStringLiteral("gui/screenSaverBg") << "json"
                                             << QVariant(QString(1 << 20, QLatin1Char('b'))) << false;
        QTest::newRow("long colour name") << QStringLiteral("gui/screenSaverBg") << "json"
                                          << QVariant(QString(64, QLatin1Char('b'))) << true;
        // 257 characters is too long for a password; a PIN of 33 and an unknown key's text of 1025
        // are too long for theirs.
        QTest::newRow("long password")
            << QStringLiteral("mqtt/password") << "set" << QVariant(QString(257, QLatin1Char('p'))) << false;
        QTest::newRow("long PIN, file") << QStringLiteral("gui/settingsPin") << "file"
                                        << QVariant(QString(33, QLatin1Char('7'))) << false;
        QTest::newRow("long unknown key, file")
            << QStringLiteral("extra/note") << "file" << QVariant(QString(1025, QLatin1Char('n'))) << false;
    }

    // Refused with a warning, the previous value kept, nothing saved or
    // announced; the warning never shows a secret.
    void outOfRangeAndOverlongValuesAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, via);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);

        const QString path = freshPath();
        // "gui/displayOffMin" splits into section "gui" and name "displayOffMin".
        const QString section = key.section(QLatin1Char('/'), 0, 0);
        const QString name = key.section(QLatin1Char('/'), 1);
        QByteArray content = "; untouched unless something changes\n";
        // Only the file rows put the value in the file; the others start from a file holding only
        // the comment.
        if (via == QLatin1String("file"))
            content
                += "[" + section.toUtf8() + "]\n" + name.toUtf8() + "=" + value.toString().toUtf8() + "\n";
        writeInPlace(path, content);

        QStringList lines;
        QVariantList changes;
        QVariant kept;
        {
            // The log covers the constructor as well, since a value in the file is refused while
            // the file is read.
            MessageLog log;
            Config config(path, tallyport::defaultSettings());
            QSignalSpy changed(&config, &Config::configChanged);
            if (via == QLatin1String("set")) {
                config.set(key, value);
            } else if (via == QLatin1String("json")) {
                config.fromJson(
                    QJsonObject {{section, QJsonObject {{name, QJsonValue::fromVariant(value)}}}});
            }
            kept = config.get(key);
            // The first argument of each announcement, the map of changed keys.
            for (const QList<QVariant> &signal : qAsConst(changed))
                changes << signal.at(0);
            lines = MessageLog::lines();
        }

        // Only refusals that name this key count, each with the fixed start and the key.
        const QStringList refusals = lines.filter(QStringLiteral("[Config] WARN: Refusing ") + key + " : ");
        if (accepted) {
            QCOMPARE(refusals, QStringList());
            QCOMPARE(kept.toString(), value.toString());
            return;
        }
        QCOMPARE(refusals.size(), 1);
        // Even for a megabyte value the warning stays under 300 characters.
        QVERIFY2(refusals.first().size() < 300, qPrintable(refusals.first().left(300)));
        // The refused value never replaced the default, which is the only value held for the key.
        QCOMPARE(kept, tallyport::defaultSettings().value(key));
        QCOMPARE(changes, QVariantList());
        QVERIFY(readAll(path).startsWith("; untouched"));
        if (key == QLatin1String("mqtt/password") || key == QLatin1String("gui/settingsPin"))
            QVERIFY2(!refusals.first().contains(value.toString().left(8)), qPrintable(refusals.first()));
    }

    void toJsonIsTwoLevels()
    {
        const QString path = freshPath();
        // A top-level key, a known section, and a key with a slash inside its section.
        writeInPlace(path, "loose=1\n[log]\nlevel=3\n[deep]\na/b=x\n");
        Config config(path, tallyport::defaultSettings());
        const QJsonObject json = config.toJson();

        // Only sections become members; the top-level key loose appears under none of them.
        QCOMPARE(json.keys(),
                 (QStringList {QStringLiteral("deep"), QStringLiteral("gui"), QStringLiteral("log"),
                               QStringLiteral("mqtt"), QStringLiteral("topics")}));
        const QJsonObject log = json.value(QStringLiteral("log")).toObject();
        // Read from the file as a text, published as the number it is.
        QCOMPARE(log.value(QStringLiteral("level")), QJsonValue(3));
        // Defaults not in the file are published too, with their own types.
        QCOMPARE(log.value(QStringLiteral("color")), QJsonValue(false));
        QCOMPARE(log.value(QStringLiteral("syslog")), QJsonValue(true));
        QCOMPARE(json.value(QStringLiteral("mqtt")).toObject().value(QStringLiteral("port")),
                 QJsonValue(1883));
        // All ten gui settings are published though the file held none of them.
        QCOMPARE(json.value(QStringLiteral("gui")).toObject().size(), 10);
        // No third level is made: the deeper key shows as the member a holding the text x.
        QCOMPARE(json.value(QStringLiteral("deep")).toObject(),
                 (QJsonObject {{QStringLiteral("a"), QStringLiteral("x")}}));

        // What is published can be sent back without changing anything.
        QSignalSpy changed(&config, &Config::configChanged);
        // A publish sent back unchanged announces nothing, as all values compare equal.
        config.fromJson(json);
        QCOMPARE(changed.count(), 0);
    }

    // A file path is the device's own business: the configuration file and
    // the command line set it, a broker client cannot. Nor can it change keys
    // of other programs that share the file.
    void remoteSetTakesOnlyWhatARemoteMayChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // empty when taken

        // The reason given in the refusal; the checks below compare the whole warning line.
        const QString path
            = QStringLiteral("a file path, set only in the configuration file or on the command line");
        const QString builtIn
            = QStringLiteral("only an image built into the program (qrc:/...) may be set over the broker");
        QTest::newRow("device id file") << "gui/deviceId"
                                        << "/some/other/folder/data.txt" << path;
        QTest::newRow("device id, relative") << "gui/deviceId"
                                             << "data.txt" << path;
        QTest::newRow("screen-saver image, file URL") << "gui/screenSaverImg"
                                                      << "file:///var/lib/tallyport/x.png" << builtIn;
        QTest::newRow("screen-saver image, path") << "gui/screenSaverImg"
                                                  << "/dev/zero" << builtIn;
        QTest::newRow("screen-saver image, remote host") << "gui/screenSaverImg"
                                                         << "http://10.0.0.1/x.png" << builtIn;
        // Only an image built into the program is accepted over the broker.
        QTest::newRow("screen-saver image, built in") << "gui/screenSaverImg"
                                                      << "qrc:/qml/images/Icons/other.png"
                                                      << "";
        QTest::newRow("another program's key") << "extra/logFile"
                                               << "/tmp/elsewhere"
                                               << "not a setting of this program";
        QTest::newRow("colour") << "gui/screenSaverBg"
                                << "navy"
                                << "";
        // One set to the whole fleet must not move every device off its broker.
        const QString connection = QStringLiteral(
            "a connection setting, set only on the device (the broker could not reach it again to undo it)");
        // Each connection setting gets its own row with the same reason.
        for (const char *key :
             {"mqtt/host", "mqtt/username", "mqtt/password", "mqtt/base", "topics/blm", "topics/device"})
            QTest::newRow(key) << key << "elsewhere" << connection;
        QTest::newRow("mqtt/port") << "mqtt/port"
                                   << "1884" << connection;
        // Nor lock every technician out with a PIN the PIN page cannot type.
        const QString pin = QStringLiteral("a PIN is digits only, as the PIN page types them");
        // A PIN must be digits: empty, letters or a trailing blank are refused; digits alone are
        // taken.
        QTest::newRow("empty PIN") << "gui/settingsPin"
                                   << "" << pin;
        QTest::newRow("PIN with letters") << "gui/settingsPin"
                                          << "12ab" << pin;
        QTest::newRow("PIN with a blank") << "gui/settingsPin"
                                          << "1234 " << pin;
        QTest::newRow("PIN of digits") << "gui/settingsPin"
                                       << "905512"
                                       << "";
    }

    void remoteSetTakesOnlyWhatARemoteMayChange()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, refusal);

        const QString path = freshPath();
        // The file already holds a key of another program, which a remote set must not touch.
        writeInPlace(path, "; untouched unless something changes\n[extra]\nlogFile=/var/log/extra\n");
        const QString section = key.section(QLatin1Char('/'), 0, 0);
        const QString name = key.section(QLatin1Char('/'), 1);
        QStringList lines;
        {
            MessageLog log;
            Config config(path, tallyport::defaultSettings());
            // The value before any change, which a refusal must keep.
            const QVariant before = config.get(key);
            QSignalSpy changed(&config, &Config::configChanged);
            // Sent back as published, the key changes nothing and is not refused.
            config.fromJson(config.toJson());
            QCOMPARE(changed.count(), 0);
            QCOMPARE(MessageLog::lines().filter(QStringLiteral("Refusing")), QStringList());

            // One key sent alone, in the form a broker client would send it.
            config.fromJson(QJsonObject {{section, QJsonObject {{name, value}}}});
            lines = MessageLog::lines().filter(QStringLiteral("[Config] WARN: Refusing "));
            if (refusal.isEmpty()) {
                QCOMPARE(lines, QStringList());
                QCOMPARE(changed.count(), 1);
                QCOMPARE(config.get(key).toString(), value);
                return;
            }
            // The exact warning; a secret with a value shows the placeholder instead of the kept
            // value, while an empty one shows empty.
            QCOMPARE(
                lines,
                QStringList {QStringLiteral("[Config] WARN: Refusing %1 over the broker : %2 (keeping %3)")
                                 .arg(key, refusal,
                                      manager::Logger::isSecret(key) && !before.toString().isEmpty()
                                          ? Config::secretPlaceholder()
                                          : before.toString())});
            QCOMPARE(changed.count(), 0);
            QCOMPARE(config.get(key), before);
            // Nothing was saved: the comment still opens the file.
            QVERIFY(readAll(path).startsWith("; untouched"));

            // The file and the command line keep setting it.
            config.set(key, value);
            QCOMPARE(config.get(key).toString(), value);
            config.addOverrides({{key, QStringLiteral("from-the-command-line")}});
            // A command-line override also still applies to this key.
            QCOMPARE(config.get(key).toString(), QStringLiteral("from-the-command-line"));
        }
        // Read after the store is gone: the local set was saved, the override was not.
        Config reread(path, tallyport::defaultSettings());
        QCOMPARE(reread.get(key).toString(), value);
    }

    // Every client of the broker reads the published configuration: secrets
    // go out as a placeholder, and the placeholder sent back changes nothing,
    // so a tool can read it all, edit one key and send it all back.
    void publishedSecretsAreMaskedAndComeBackUnchanged()
    {
        const QString path = freshPath();
        // The password is quoted and holds an escaped quote.
        writeInPlace(path,
                     "[gui]\nsettingsPin=739164\n[mqtt]\npassword=\"Mq \\\"pw\"\n[extra]\napiSecret=k3y\n");
        Config config(path, tallyport::defaultSettings());
        // Read back without quotes and with the escape undone.
        QCOMPARE(config.get(QStringLiteral("mqtt/password")).toString(), QStringLiteral("Mq \"pw"));

        QJsonObject published = config.toMaskedJson();
        const QByteArray text = QJsonDocument(published).toJson();
        // None of the secrets appears anywhere in the published text.
        for (const char *secret : {"739164", "Mq ", "k3y"})
            QVERIFY2(!text.contains(secret), text.constData());
        const QJsonValue placeholder(Config::secretPlaceholder());
        QCOMPARE(published.value(QStringLiteral("gui")).toObject().value(QStringLiteral("settingsPin")),
                 placeholder);
        QCOMPARE(published.value(QStringLiteral("mqtt")).toObject().value(QStringLiteral("password")),
                 placeholder);
        QCOMPARE(published.value(QStringLiteral("extra")).toObject().value(QStringLiteral("apiSecret")),
                 placeholder);
        // Nothing else differs from the full form.
        QJsonObject full = config.toJson();
        // The masked members are removed from both forms, and the extra section whole, so only the
        // rest is compared.
        for (QJsonObject *object : {&published, &full}) {
            QJsonObject gui = object->value(QStringLiteral("gui")).toObject();
            gui.remove(QStringLiteral("settingsPin"));
            object->insert(QStringLiteral("gui"), gui);
            QJsonObject mqtt = object->value(QStringLiteral("mqtt")).toObject();
            mqtt.remove(QStringLiteral("password"));
            object->insert(QStringLiteral("mqtt"), mqtt);
            object->remove(QStringLiteral("extra"));
        }
        QCOMPARE(published, full);

        QSignalSpy changed(&config, &Config::configChanged);
        QJsonObject edited = config.toMaskedJson();
        QJsonObject gui = edited.value(QStringLiteral("gui")).toObject();
        gui.insert(QStringLiteral("displayOffMin"), 7);
        edited.insert(QStringLiteral("gui"), gui);
        // The masked form is sent back with one edit; the placeholders in it leave the secrets as
        // they are.
        config.fromJson(edited);
        QCOMPARE(changed.count(), 1);
        // Only the edited key is announced, as a JSON double.
        QCOMPARE(changed.at(0).at(0).toMap(), (QVariantMap {{QStringLiteral("gui/displayOffMin"), 7.0}}));
        QCOMPARE(config.get(QStringLiteral("gui/settingsPin")).toString(), QStringLiteral("739164"));
        QCOMPARE(config.get(QStringLiteral("mqtt/password")).toString(), QStringLiteral("Mq \"pw"));

        // A real new secret is still taken; an empty one shows as empty.
        config.fromJson(
            QJsonObject {{QStringLiteral("gui"), QJsonObject {{QStringLiteral("settingsPin"), "5150"}}}});
        QCOMPARE(config.get(QStringLiteral("gui/settingsPin")).toString(), QStringLiteral("5150"));
        // An empty secret is published as empty, not as the placeholder, so a client can tell that
        // none is set.
        config.set(QStringLiteral("mqtt/password"), QString());
        QCOMPARE(
            config.toMaskedJson().value(QStringLiteral("mqtt")).toObject().value(QStringLiteral("password")),
            QJsonValue(QString()));
    }

    // Other programs keep their keys in the same file under names of their
    // own: what reads as a credential is not published.
    void credentialLikeKeysOfOthersAreMasked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("masked");
        for (const char *name : {"authToken", "token", "api_key", "apiKey", "privateKey", "clientSecret",
                                 "dbPass", "passphrase", "credentials", "pinCode", "refresh-token-id"})
            QTest::newRow(name) << name << true;
        // Names that share letters with the masked ones, such as keyboardLayout and pinned, stay
        // readable.
        for (const char *name : {"keyboardLayout", "logFile", "pinned", "url"})
            QTest::newRow(name) << name << false;
    }

    void credentialLikeKeysOfOthersAreMasked()
    {
        QFETCH(QString, name);
        QFETCH(bool, masked);
        const QString path = freshPath();
        // The other program's key is written into a section of its own.
        writeInPlace(path, "[extra]\n" + name.toLatin1() + "=v4lue\n");
        Config config(path, tallyport::defaultSettings());
        const QJsonValue published
            = config.toMaskedJson().value(QStringLiteral("extra")).toObject().value(name);
        QCOMPARE(published,
                 masked ? QJsonValue(Config::secretPlaceholder()) : QJsonValue(QStringLiteral("v4lue")));
    }

    void printMasksSecrets()
    {
        const QString path = freshPath();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        // Overrides put a secret both into the password and into the user part of an image URL.
        config.addOverrides(
            {{QStringLiteral("mqtt/password"), QStringLiteral("s3cret")},
             {QStringLiteral("gui/screenSaverImg"), QStringLiteral("http://u:s3cret x@host/x.png")}});

        QStringList lines;
        {
            MessageLog log;
            config.print();
            // The PIN is emptied between the two prints.
            config.set(QStringLiteral("gui/settingsPin"), QString());
            config.print();
            lines = MessageLog::lines();
        }

        // Each print gives 29 lines: separator, title, separator, one line for each of the 25
        // keys, separator.
        QCOMPARE(lines.size(), 2 * 29);
        const QString separator = QStringLiteral("[Config] ") + QString(60, QLatin1Char('-'));
        QCOMPARE(lines.at(0), separator);
        QCOMPARE(lines.at(1), QStringLiteral("[Config]  SETTINGS (") + path + QLatin1Char(')'));
        QCOMPARE(lines.at(2), separator);
        QCOMPARE(lines.at(28), separator);
        // Keys are printed in sorted order, so the rows of given keys sit at fixed places in the
        // table.
        QCOMPARE(lines.at(3), QStringLiteral("[Config]  gui/animSwitchSec    : 0"));
        // The user part of a URL is replaced by asterisks, not only the password.
        QCOMPARE(lines.at(8), QStringLiteral("[Config]  gui/screenSaverImg   : http://****@host/x.png"));
        QCOMPARE(lines.at(9), QStringLiteral("[Config]  gui/settingsPin      : ****"));
        QCOMPARE(lines.at(12), QStringLiteral("[Config]  gui/shutdownDelaySec : 60"));
        QCOMPARE(lines.at(19), QStringLiteral("[Config]  mqtt/password        : ****"));
        // In the second print, at 29 plus 9, the emptied PIN is shown empty rather than masked.
        QCOMPARE(lines.at(29 + 9), QStringLiteral("[Config]  gui/settingsPin      : "));
        for (int i = 3; i < 28; ++i) {
            // "[Config]  " is 10 characters and the keys are padded to 20, as long as
            // gui/shutdownDelaySec, so " : " starts at index 30.
            QCOMPARE(lines.at(i).indexOf(QLatin1String(" : ")), 30);
            QVERIFY2(!lines.at(i).contains(QLatin1String("s3cret"))
                         && !lines.at(i).contains(QLatin1String("4826")),
                     qPrintable(lines.at(i)));
        }
    }

    void garbageKeepsWorkingSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The length is given, so the bytes after the embedded zero byte are kept.
        QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe\x00zz\n\x7f=\x80\n", 12);
        QTest::newRow("broken sections and escapes")
            << QByteArray("[gui\n=\n[[]]\n\\x=\"\n@Variant(\x01)=\\\n");
        QTest::newRow("truncated mid line") << QByteArray("[log]\nlev");
        // Stored values whose counts ask for all the memory there is: a polygon, a list of texts.
        QTest::newRow("impossible counts")
            << QByteArray("[gui]\npolygon=@Variant(\\0\\0\\0G\\0\\xff\\xff\\xff\\xff)\n"
                          "list=@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xf0)\n");
        // As a fuzzer found it: a polygon whose count overflows the size of its allocation.
        QTest::newRow("overflowing count")
            << QByteArray("[%General]\nx=@ByteArray(abc@)\ny=@Variant(\\0\\0\\0\\x\xb7((((((((((f)\n");
        // A stored time that holds a list of two billion texts instead: decoded
        // in the format of a time, the count is taken at its word.
        QTest::newRow("list as a stored time")
            << QByteArray("[gui]\nlast=@DateTime(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xf0)\n");
    }

    void garbageKeepsWorkingSettings()
    {
        QFETCH(QByteArray, content);
        const QString path = freshPath();
        writeInPlace(path, content);
        {
            Config config(path, tallyport::defaultSettings());
            // Nothing usable was in the file, so the defaults hold.
            QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 2);
            QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
            // A value chosen now is saved over the garbage.
            config.set(QStringLiteral("log/level"), 4);
        }
        QCOMPARE(Config(path, tallyport::defaultSettings()).get(QStringLiteral("log/level")).toInt(), 4);

        // While running: the file turns to garbage, then back to a good file.
        QFile::remove(path);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Creating default config file")));
        Config config(path, tallyport::defaultSettings());
        config.set(QStringLiteral("log/level"), 3);
        config.waitForFiles();
        const QByteArray good = readAll(path);
        QSignalSpy changed(&config, &Config::configChanged);
        // A valid section before the garbage shows when this version has been read.
        writeInPlace(path, "[sentinel]\nn=1\n" + content);
        QTRY_COMPARE(config.get(QStringLiteral("sentinel/n")).toString(), QStringLiteral("1"));
        writeInPlace(path, withLine(good, "color=false", "color=true"));
        // The good file comes back with one change, which must be taken.
        QTRY_COMPARE(config.get(QStringLiteral("log/color")).toBool(), true);
        // The level set earlier survives both edits, even though the garbage held none.
        QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 3);
        QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("el_GR"));
        // No announcement ever carried the level, so the garbage never reset it to its default.
        for (const QList<QVariant> &signal : qAsConst(changed)) {
            QVERIFY(!signal.at(0).toMap().contains(QStringLiteral("log/level")));
        }
    }

    void unreadableFileKeepsWorkingSettings_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("directory in its place") << true;
        // Two rows: a folder in the file's place, and a file that cannot be read.
        QTest::newRow("no read permission") << false;
    }

    void unreadableFileKeepsWorkingSettings()
    {
        QFETCH(bool, directory);
        const QString path = freshPath();
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Root reads files regardless of their permissions, so this row would not test
            // anything.
            if (::geteuid() == 0) {
                QSKIP("permissions do not stop root");
            }
            writeInPlace(path, "[log]\nlevel=4\n");
            // Write permission only: the file exists but cannot be read.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot read config file")));
        Config config(path, tallyport::defaultSettings());
        // The file's level of 4 could not be read, so the default 2 holds.
        QCOMPARE(config.get(QStringLiteral("log/level")).toInt(), 2);
        config.set(QStringLiteral("gui/locale"), QStringLiteral("de_DE"));
        // A set is still held in memory even though the file cannot be read.
        QCOMPARE(config.get(QStringLiteral("gui/locale")).toString(), QStringLiteral("de_DE"));
        // The published form shows the value just set as well.
        QCOMPARE(config.toJson().value(QStringLiteral("gui")).toObject().value(QStringLiteral("locale")),
                 QJsonValue(QStringLiteral("de_DE")));
    }
};

// A core application without a GUI, whose event loop drives the file watch and the waits of QTRY.
QTEST_GUILESS_MAIN(tst_Config)
#include "tst_Config.moc"
