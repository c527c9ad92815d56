#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantMap>

// The text of the device's INI files (the configuration and the event log):
// the one place that parses and spells it; AtomicFile puts it on the card.
// The files keep the settings class's INI
// rules, so that class and any tool built on it read them as we do: sections,
// "%XX" escaped keys with "\" between their parts, C-style escaped values,
// "@"-marked stored values. Beyond that the files are plain ASCII text lines
// that any text tool may read.
//
// Reading is done straight from the bytes: the toolkit's own reader keeps a
// process-wide copy per file that it re-reads only when size or time stamp
// differ, so a quick edit of the same length could go unseen.
//
// Writing departs from the settings class in one way that keeps its readers
// reading the same values: a value is never put in quotes. Where that class
// quotes (separators, outer blanks) each such character is written as a hex
// escape instead, so a line cut short at any byte leaves no quote open that
// would swallow the lines after it.
class IniFile
{
public:
    struct Result
    {
        QVariantMap values; // key "section/name" (or the bare name) to value
        // Each key's value as the file spells it (escapes, quotes and blanks
        // kept, a trailing comment not), for writing back what was not
        // changed; filled only when asked for.
        QHash<QString, QByteArray> spelled;
        bool malformed = false; // some lines could not be read and were skipped
        // A quote left open at the end (a line cut short): that line was
        // taken up to its line break and the lines after it read on their own.
        bool openQuote = false;
    };

    // A comma outside quotes is an ordinary character: the settings hold texts
    // only, and "password=ab, cd" is the text "ab, cd" exactly as written.
    // Each value's bytes are UTF-8 when they are valid UTF-8 (what an editor
    // writes), else Latin-1, decided for that value alone.
    static Result read(const QByteArray &content, bool keepSpelling = false);

    static QByteArray escapeKey(const QString &key);
    // Texts, numbers and booleans as the settings class stores them as text.
    static QByteArray escapeValue(const QVariant &value);
    // A stored time, in the settings class's own encoding.
    static QByteArray escapeValue(const QDateTime &value);
    // Whole file text: a section per first key part, keys in order. A value
    // found in spelled is written as spelled (values we did not change keep
    // the file's own spelling, other programs' stored lists included).
    static QByteArray format(const QVariantMap &values, const QHash<QString, QByteArray> &spelled = {});
};
