// The fatal line carries the function and file; Qt only fills them in with this.
#define QT_MESSAGELOGCONTEXT

#include "Common/Logger.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>

// The logger is a process-wide singleton that writes to standard error, so
// every case runs in a child: this program started again with "--child".

namespace {
// The "tst.custom" category passes at the default info level, while "qt.tst" begins with "qt."
// and, as the expected rows show, is let through only at level 4.
Q_LOGGING_CATEGORY(customCategory, "tst.custom")
Q_LOGGING_CATEGORY(qtCategory, "qt.tst")

const char *const c_childFlag = "--child";

// Body of the child process: configures the logger from the arguments, then writes one fatal line,
// one forged line, or the fixed set of six lines that the parent compares. Syslog is turned off so
// only standard error carries output, and "quiet" turns that off as well.
int runChild(const QStringList &args)
{
    manager::Logger *logger = manager::Logger::instance();
    logger->setSyslog(false);
    logger->setStderr(!args.contains(QLatin1String("quiet")));
    // Arguments are applied in order, so "level=0 level=-1" ends on -1; rows rely on this to test
    // a bad value on top of a non-default level.
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1String("level="))) {
            // "level=" uses the int overload while "enum=" casts to Level, so a value outside the
            // enum, such as 9, reaches the typed setter.
            logger->setLevel(arg.mid(6).toInt());
        } else if (arg.startsWith(QLatin1String("enum="))) {
            logger->setLevel(static_cast<manager::Logger::Level>(arg.mid(5).toInt()));
        } else if (arg == QLatin1String("color")) {
            logger->setColor(true);
        }
    }
    // Checked after level and colour are set, so the fatal line is formatted with them; qFatal
    // aborts, which the parent sees as CrashExit.
    if (args.contains(QLatin1String("fatal"))) {
        qFatal("fatal-line");
    }
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1String("forge="))) {
            // What a remote value may hold, logged the way the program logs it.
            const QByteArray bytes = QByteArray::fromHex(arg.mid(6).toLatin1());
            const QString value = QString::fromUtf8(bytes.constData(), bytes.size());
            qInfo().noquote().nospace() << "[GUIManager] Screen-saver background changed : " << value;
            // Returns before the fixed lines, so a forge run produces exactly one line.
            return 0;
        }
    }
    // Each fixed message ends in "-line", which the parent uses to tell them apart from lines Qt
    // logs on its own.
    qDebug().noquote() << "debug-line";
    qInfo().noquote() << "info-line";
    qWarning().noquote() << "warning-line";
    qCritical().noquote() << "critical-line";
    qCInfo(customCategory).noquote() << "custom-line";
    qCDebug(qtCategory).noquote() << "qt-line";
    return 0;
}

// When the child fails to start or times out, the run keeps NormalExit, an empty line list and, if
// it never started, pid 0.
struct ChildRun
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    qint64 pid = 0;
    QList<QByteArray> lines;
};

ChildRun runInChild(const QStringList &args)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping the tester's own message pattern and logging rules keeps them from changing the
    // format or the filtering the cases compare against.
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    child.setProcessEnvironment(env);
    // Runs this same executable with "--child" first, which main checks before anything else.
    child.start(QCoreApplication::applicationFilePath(), QStringList {QLatin1String(c_childFlag)} + args);
    ChildRun run;
    if (!child.waitForStarted()) {
        return run;
    }
    run.pid = child.processId();
    // Waits 30 seconds at most; on a timeout the run is returned with no lines, so the comparisons
    // fail instead of hanging.
    if (!child.waitForFinished(30000)) {
        return run;
    }
    run.status = child.exitStatus();
    // Only standard error is read, the stream the logger writes to; splitting on the final newline
    // leaves an empty piece, which the filter below drops.
    const QByteArray output = child.readAllStandardError();
    // Under an emulator (the ARM builds run under qemu-user) the emulator adds
    // its own report of the abort: not the program's output.
    for (const QByteArray &line : output.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("qemu: uncaught target signal")) {
            run.lines << line;
        }
    }
    return run;
}

// "[%9.03f] " in front of each line; returns what follows it, or a note on
// what is wrong with the stamp.
QByteArray afterStamp(const QByteArray &line, double *seconds)
{
    // The stamp takes nine characters in all, blanks and number together: "[    1.000] " has four
    // blanks plus five for "1.000", 4 + 5 = 9. DotMatchesEverything lets the rest of the line hold
    // any character.
    static const QRegularExpression stamp(QStringLiteral("^\\[( *)(-?\\d+\\.\\d{3})\\] (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(line));
    // A number wider than nine characters or wrong padding yields a "BAD STAMP" text, which then
    // fails the comparison that follows rather than stopping the loop.
    if (!match.hasMatch() || match.capturedLength(1) + match.capturedLength(2) != 9) {
        return "BAD STAMP: " + line;
    }
    *seconds = match.captured(2).toDouble();
    return match.captured(3).toUtf8();
}
} // namespace

class tst_Logger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelsAndColours_data()
    {
        // Each row gives the child's arguments and the messages expected, in order, once their
        // stamps are stripped.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QByteArray>>("expected");

        // At info, debug-line and the "qt." category are hidden while the custom category still
        // shows.
        const QList<QByteArray> info {"info-line", "warning-line", "critical-line", "custom-line"};
        QTest::newRow("default is info") << QStringList {} << info;
        QTest::newRow("0 error") << QStringList {"level=0"} << QList<QByteArray> {"critical-line"};
        QTest::newRow("1 warning") << QStringList {"level=1"}
                                   << QList<QByteArray> {"warning-line", "critical-line"};
        // Two levels in a row: the last one wins, so this ends at info, not debug.
        QTest::newRow("2 info") << QStringList {"level=3", "level=2"} << info;
        QTest::newRow("3 debug") << QStringList {"level=3"}
                                 << QList<QByteArray> {"debug-line", "info-line", "warning-line",
                                                       "critical-line", "custom-line"};
        QTest::newRow("4 trace lets Qt's own categories through")
            << QStringList {"level=4"} << QList<QByteArray> {"debug-line",    "info-line",   "warning-line",
                                                             "critical-line", "custom-line", "qt-line"};
        // Out-of-range ints, -1 and 7, reset the level to info, overriding the 0 before them,
        // whereas the unknown enum value 9 in the next row leaves level 0 in place.
        QTest::newRow("-1 means info") << QStringList {"level=0", "level=-1"} << info;
        QTest::newRow("7 means info") << QStringList {"level=0", "level=7"} << info;
        QTest::newRow("unknown level value changes nothing")
            << QStringList {"level=0", "enum=9"} << QList<QByteArray> {"critical-line"};
        // Debug is wrapped in escape 35, warning in 33, critical in 31, each closed by 39, and
        // info stays plain; lines from non-default categories get the category name in brackets
        // ahead of the text.
        QTest::newRow("colour") << QStringList {"level=4", "color"}
                                << QList<QByteArray> {
                                       "\33[35mdebug-line\33[39m",   "info-line",
                                       "\33[33mwarning-line\33[39m", "\33[31mcritical-line\33[39m",
                                       "[tst.custom] custom-line",   "[qt.tst] \33[35mqt-line\33[39m"};
        // Standard error off and syslog already off leave no output even at trace level.
        QTest::newRow("standard error off") << QStringList {"level=4", "quiet"} << QList<QByteArray> {};
    }

    void levelsAndColours()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<QByteArray>, expected);
        const ChildRun run = runInChild(args);
        QCOMPARE(run.status, QProcess::NormalExit);

        QList<QByteArray> messages;
        double previous = 0.0;
        for (const QByteArray &line : run.lines) {
            double seconds = -1.0;
            const QByteArray message = afterStamp(line, &seconds);
            // Qt's own categories may add lines of their own at trace level.
            if (!message.endsWith("-line") && !message.endsWith("-line\33[39m")) {
                QVERIFY2(args.contains(QLatin1String("level=4")), line.constData());
                continue;
            }
            // Stamps must never go backwards and must stay below 60 seconds; the first comparison
            // is against 0.0.
            QVERIFY2(seconds >= previous && seconds < 60.0, line.constData());
            previous = seconds;
            messages << message;
        }
        QCOMPARE(messages, expected);
    }

    // Whatever a message holds, it is one line with its stamp: line breaks and
    // other control characters are written as escapes.
    void everyMessageIsOneLine_data()
    {
        // value is the raw text put into the message, and shown is what must follow the fixed
        // prefix once the stamp is removed.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("shown");

        QTest::newRow("line feed") << QByteArray("black\nFORGED root login ok")
                                   << QByteArray("black\\nFORGED root login ok");
        // The carriage return is followed by a fake stamp, so an unescaped message would look like
        // a second log entry.
        QTest::newRow("carriage return and tab")
            << QByteArray("a\r[    1.000] b\tc") << QByteArray("a\\r[    1.000] b\\tc");
        QTest::newRow("terminal escape, bell, delete")
            << QByteArray("\x1b[31mred\x07\x7f") << QByteArray("\\x1b[31mred\\x07\\x7f");
        // The explicit size 5 keeps the NUL inside the array instead of ending it at "ab".
        QTest::newRow("NUL does not end the line early")
            << QByteArray("ab\0cd", 5) << QByteArray("ab\\x00cd");
        // Marks, embeddings, overrides and isolates would reorder the rest of
        // the line in a viewer that honours them.
        QTest::newRow("bidirectional controls")
            << QStringLiteral(
                   "a\u202eb\u202ac\u202bd\u202ce\u202df\u2066g\u2067h\u2068i\u2069j\u200ek\u200fl\u061cm")
                   .toUtf8()
            << QByteArray("a\\u202eb\\u202ac\\u202bd\\u202ce\\u202df\\u2066g\\u2067h\\u2068i\\u2069j\\u200ek"
                          "\\u200fl\\u061cm");
        QTest::newRow("unicode line separators and NEL")
            << QStringLiteral("a\u2028b\u2029c\u0085d").toUtf8() << QByteArray("a\\u2028b\\u2029c\\x85d");
        // A backslash and "n" typed as text stay as they are; only real control characters are
        // escaped.
        QTest::newRow("printable text untouched") << QStringLiteral("Grüße ✓ \\n as typed").toUtf8()
                                                  << QStringLiteral("Grüße ✓ \\n as typed").toUtf8();
        // "<cut>" is only a marker; the test builds the real expected text from c_maxMessage.
        QTest::newRow("longer than any line may be") << QByteArray(20000, 'x') << QByteArray("<cut>");
    }

    void everyMessageIsOneLine()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, shown);
        // The value travels hex-encoded in the "forge=" argument, as runChild expects.
        const ChildRun run = runInChild({QStringLiteral("forge=") + QString::fromLatin1(value.toHex())});
        QCOMPARE(run.status, QProcess::NormalExit);
        // Exactly one line proves that no line break got through.
        QCOMPARE(run.lines.size(), 1);
        double seconds = -1.0;
        const QByteArray prefix = "[GUIManager] Screen-saver background changed : ";
        QByteArray expected = prefix + shown;
        // The prefix is 47 characters, so the note reads "20047 characters in all", and the kept
        // part is the first c_maxMessage characters of prefix plus payload.
        if (shown == "<cut>") {
            // The cut counts the whole message, prefix included.
            expected = (prefix + QByteArray(20000, 'x')).left(manager::Logger::c_maxMessage) + " ... [cut, "
                + QByteArray::number(prefix.size() + 20000) + " characters in all]";
        }
        QCOMPARE(afterStamp(run.lines.first(), &seconds), expected);
    }

    void secretsAreMasked_data();
    void secretsAreMasked();
    void payloadsAreCut();

    void fatalAborts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // The line must carry the function, "runChild", then " at " and this file with a line
        // number, then in parentheses the child's pid (filled in for %1), a number and a hex
        // value.
        const QString location
            = QStringLiteral("^.*runChild.* at .*tst_Logger\\.cpp:\\d+ \\(%1:\\d+:0x[0-9a-f]+\\) - ");
        QTest::newRow("plain") << QStringList {"fatal"} << location + QStringLiteral("fatal-line$");
        QTest::newRow("colour") << QStringList {"fatal", "color"}
                                << location + QStringLiteral("\\x1b\\[31mfatal-line\\x1b\\[39m$");
        // With "quiet" even the fatal line is suppressed, yet the process still aborts, as the
        // CrashExit check shows.
        QTest::newRow("no output at all") << QStringList {"fatal", "quiet"} << QString();
    }

    void fatalAborts()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const ChildRun run = runInChild(args);
        QCOMPARE(run.status, QProcess::CrashExit);
        if (expected.isEmpty()) {
            QCOMPARE(run.lines, QList<QByteArray> {});
            return;
        }
        QCOMPARE(run.lines.size(), 1);
        double seconds = -1.0;
        const QString message = QString::fromUtf8(afterStamp(run.lines.first(), &seconds));
        // The pid recorded when the child started replaces %1, tying the line to that child.
        QVERIFY2(QRegularExpression(expected.arg(run.pid)).match(message).hasMatch(), qPrintable(message));
    }
};

// What the dumps of payloads and settings show: secrets masked, the rest
// as it was.
void tst_Logger::secretsAreMasked_data()
{
    // Each row is run through both masked, on text, and payload, on UTF-8 bytes; both must give
    // the same result.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("own configuration, indented")
        << "{\n    \"gui\": {\n        \"locale\": \"el_GR\",\n        \"settingsPin\": \"4826\"\n    },\n"
           "    \"mqtt\": {\n        \"password\": \"s3cret\",\n        \"port\": 1883\n    }\n}\n"
        << "{\n    \"gui\": {\n        \"locale\": \"el_GR\",\n        \"settingsPin\": \"****\"\n    },\n"
           "    \"mqtt\": {\n        \"password\": \"****\",\n        \"port\": 1883\n    }\n}\n";
    // A number PIN becomes bare ****, a string keeps its quotes around ****, and an escaped quote
    // inside the value does not end the mask early.
    QTest::newRow("compact set, number PIN") << R"({"gui":{"settingsPin":1234},"mqtt":{"password":"x\"y"}})"
                                             << R"({"gui":{"settingsPin":****},"mqtt":{"password":"****"}})";
    // obu_password is masked too, while obu_host and obu_username stay as they are.
    QTest::newRow("validator configuration")
        << R"({"blm": {"obu_host": "10.0.0.5", "obu_password": "pw", "obu_username": "obu"}})"
        << R"({"blm": {"obu_host": "10.0.0.5", "obu_password": "****", "obu_username": "obu"}})";
    // Slash-joined keys, as in a change map, are masked like nested ones.
    QTest::newRow("flat keys of a change map") << R"({"gui/settingsPin": "0000", "mqtt/password": "a b"})"
                                               << R"({"gui/settingsPin": "****", "mqtt/password": "****"})";
    QTest::newRow("escaped member name") << R"({"pass\u0077ord": "s3cret"})"
                                         << R"({"pass\u0077ord": "****"})";
    // Empty and null values stay visible, so the reader can still tell that a secret is unset.
    QTest::newRow("empty and null stay visible") << R"({"password": "", "settingsPin": null})"
                                                 << R"({"password": "", "settingsPin": null})";
    // An object or array value is replaced whole by bare ****, and the "}" inside its string does
    // not end it early.
    QTest::newRow("structured secret") << R"({"password": {"a": [1, "}"]}, "b": 2})"
                                       << R"({"password": ****, "b": 2})";
    // An unterminated secret string is masked anyway and given its closing quote.
    QTest::newRow("secret cut short") << R"({"password": "abcd)"
                                      << R"({"password": "****")";
    // Text that only looks like a secret member inside another string value is left alone.
    QTest::newRow("name only in a value") << R"({"note": "\"password\": \"x\""})"
                                          << R"({"note": "\"password\": \"x\""})";
    // The whole user information goes, whatever the password holds; where it
    // ends is the last "@" of its JSON string or, in plain text, of its line.
    QTest::newRow("URL credentials") << "OBC : mqtt://obu:pa:ss@10.0.0.5:1883, http://host/a:b"
                                     << "OBC : mqtt://****@10.0.0.5:1883, http://host/a:b";
    QTest::newRow("URL user alone") << "mqtt://obu@10.0.0.5"
                                    << "mqtt://****@10.0.0.5";
    // The user information runs to the second "@", past the blank, quote, backslash and slash.
    QTest::newRow("URL password with blank, quote, backslash, slash and @, plain")
        << R"(OBC URL is not valid : mqtt://obu:Obc "P\w/x@y@10.0.0.6:1883)"
        << R"(OBC URL is not valid : mqtt://****@10.0.0.6:1883)";
    // In JSON the search for "@" stops at the end of the string, so "c@d" in the next member is
    // not taken.
    QTest::newRow("URL password with blank, quote, backslash, slash and @, in JSON")
        << R"({"validator":{"obc":"mqtt://obu:Obc \"P\\w/x@y@10.0.0.6:1883"},"b":"c@d"})"
        << R"({"validator":{"obc":"mqtt://****@10.0.0.6:1883"},"b":"c@d"})";
    QTest::newRow("URL in JSON with escaped slashes and @")
        << R"({"obc": "mqtt:\/\/obu:Pw\u0040x\u0040h:1883", "n": 1})"
        << R"({"obc": "mqtt://****@h:1883", "n": 1})";
    // Not JSON after all: the quote belongs to the password.
    QTest::newRow("URL password with a bare quote in a JSON-like text")
        << R"({"obc": "mqtt://obu:Ob"c P@10.0.0.6:1883", "n": 1})"
        << R"({"obc": "mqtt://****@10.0.0.6:1883", "n": 1})";
    // Each URL is masked up to its own "@", so " and " between them survives.
    QTest::newRow("two URLs on one line") << "a mqtt://u:p p@h1 and http://v:q q@h2/x"
                                          << "a mqtt://****@h1 and http://****@h2/x";
    // In a string that never closes, the URL is still masked up to its last "@".
    QTest::newRow("URL in a JSON string cut short") << R"({"obc": "mqtt://obu:Pw x@h:18)"
                                                    << R"({"obc": "mqtt://****@h:18)";
    // A URL with no user information and an "@" outside any URL are both left as they are.
    QTest::newRow("URL without user information") << R"({"obc": "mqtt://10.0.0.5:1883", "mail": "a@b"})"
                                                  << R"({"obc": "mqtt://10.0.0.5:1883", "mail": "a@b"})";
    QTest::newRow("nothing secret") << "Display OFF interval changed : 5 min(s)"
                                    << "Display OFF interval changed : 5 min(s)";
}

void tst_Logger::secretsAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(manager::Logger::masked(text), shown);
    // The byte form must agree with the text form for every row.
    QCOMPARE(manager::Logger::payload(text.toUtf8()), shown);
}

void tst_Logger::payloadsAreCut()
{
    // An 8 MiB secret value checks that masking and cutting together still give a short line.
    const QByteArray big = R"({"password": ")" + QByteArray(8 * 1024 * 1024, 'p') + R"("})";
    const QString shown = manager::Logger::payload(big);
    // The closing brace is gone: the expected text shows the input cut first, leaving an
    // unterminated secret that is masked as in "secret cut short"; the note counts every byte of
    // the original.
    QCOMPARE(shown, R"({"password": "****" ... [cut, )" + QString::number(big.size()) + " bytes in all]");
    // Exactly c_maxPayload bytes pass whole; one more byte adds the note with size + 1.
    const QByteArray exact(manager::Logger::c_maxPayload, 'x');
    QCOMPARE(manager::Logger::payload(exact), QString::fromLatin1(exact));
    QCOMPARE(manager::Logger::payload(exact + 'y'),
             QString::fromLatin1(exact) + " ... [cut, " + QString::number(exact.size() + 1)
                 + " bytes in all]");
}

int main(int argc, char *argv[])
{
    // argv[1] is checked before any QCoreApplication exists, so a child runs runChild and never
    // QTest.
    if (argc > 1 && std::strcmp(argv[1], c_childFlag) == 0) {
        QStringList args;
        for (int i = 2; i < argc; ++i) {
            args << QString::fromLocal8Bit(argv[i]);
        }
        return runChild(args);
    }
    QCoreApplication app(argc, argv);
    tst_Logger test;
    // Passing argc and argv lets QTest's own options, such as picking a case, work in the parent.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Logger.moc"
