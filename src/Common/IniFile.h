#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantMap>

// The one place that reads and writes the device's INI files (the
// configuration and the event log). The files keep the settings class's INI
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

    // Replaces path with content in one rename: written to a temporary of our
    // own beside it, synced, given the old file's permissions, renamed over
    // it, and the folder synced. On failure the old file is left as it was.
    // directFallback: where the folder refuses a new file but the file itself
    // is writable, write it in place rather than not at all.
    static bool replace(const QString &path, const QByteArray &content, QString *error,
                        bool directFallback = false);
    // The pieces replace() is made of, for a writer that must add to the new
    // file at the last moment before it takes the old one's place.
    struct Temporary
    {
        int fd = -1;
        QByteArray name;
    };
    static bool create(const QString &path, Temporary *temp, QString *error);
    // sync: flushed to the disk before returning.
    static bool write(Temporary &temp, const QByteArray &content, bool sync, QString *error);
    // Closes it and renames it over path; on failure it is removed.
    static bool commit(Temporary &temp, const QString &path, QString *error);
    static void discard(Temporary &temp);
    // A rename reaches the disk with its folder's next sync.
    static void syncFolder(const QString &path);

    // Appends content in one write to the end of path (created when missing).
    static bool append(const QString &path, const QByteArray &content, QString *error);

    // Whether name (a file name without folder) is one of our temporaries of
    // the file named target.
    static bool isTemporaryOf(const QString &name, const QString &target);
    // Removes our temporaries of path that are older than this process: what
    // a save cut short by a power loss leaves. Returns how many went.
    static int removeTemporaries(const QString &path, const QString &logPrefix);
};
