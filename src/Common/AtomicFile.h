#pragma once

#include <QByteArray>
#include <QFlags>
#include <QSaveFile>
#include <QString>

// Replaces a file whole, so that a power cut at any moment leaves either the
// old content or the new one: the toolkit's save file writes an unnamed file
// beside the old one, syncs it and puts it in its place in one rename; the
// folder is then synced too, or the rename itself could be lost. A link is
// followed (its target is replaced and the link stays), the old file's
// permissions are kept, and a new file gets the process's umask, less any
// access for others where it holds secrets.
class AtomicFile
{
public:
    enum Option
    {
        NoOption = 0x0,
        // A new file gets no access for others, whatever the umask.
        Secret = 0x1,
        // Where the folder takes no new file but the file itself may be
        // written, write it in place. Only for a file read by its first line:
        // a cut in the middle leaves the new line first and the old one's
        // rest after it, never a mix of the two on one line.
        InPlaceFallback = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit AtomicFile(const QString &path, Options options = NoOption);

    bool open(QString *error);
    bool write(const QByteArray &content, QString *error);
    // Puts what was written in the file's place; on failure the old file stays.
    bool commit(QString *error);

    static bool replace(const QString &path, const QByteArray &content, Options options, QString *error);
    // The file a path names, its links followed.
    static QString target(const QString &path);
    // A rename, a new or a removed file reaches the card with its folder's next sync.
    static bool syncFolder(const QString &path);

private:
    bool writeInPlace(const QByteArray &content, QString *error);

    QString m_path;
    Options m_options;
    QSaveFile m_file;
    bool m_inPlace = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AtomicFile::Options)
