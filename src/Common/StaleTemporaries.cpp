/*
 * Cleans up files left beside a target. A file is taken only when its name is the target's name
 * plus c_temporaryMark plus exactly six letters or digits. It must also be older than this process
 * and held open by no process, which is checked through /proc. The folder is synced only when
 * something was actually deleted.
 */
#include "StaleTemporaries.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char c_temporaryMark[] = ".tallyport-";

// When this process began, near enough: set as the program is loaded.
const qint64 c_loadedAt = QDateTime::currentMSecsSinceEpoch();

} // namespace

bool StaleTemporaries::isTemporaryOf(const QString &name, const QString &target)
{
    // This needs exactly six ASCII letters or digits after the mark and nothing else. For target
    // "gui.conf", a suffix of "a1B2c3" matches, while "a1B2c" or "a1B2c3~" does not.
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QString prefix = target + QLatin1String(c_temporaryMark);
    return name.startsWith(prefix) && suffix.match(name.midRef(prefix.size())).hasMatch();
}

// Every open file of every process we may look at: a process of another user
// is hidden from us, but so is its right to write our folder.
bool StaleTemporaries::heldOpen(const QString &path)
{
    // Descriptor links in /proc are absolute, resolved paths, so the candidate is resolved the
    // same way before the two are compared.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString process = processes.next();
        bool numeric = false;
        // Only numeric folder names are processes; entries such as "self" are skipped.
        QFileInfo(process).fileName().toInt(&numeric);
        if (!numeric)
            continue;
        // An fd folder that cannot be listed yields no entries, and that process then counts as
        // not holding the file.
        QDirIterator descriptors(process + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (descriptors.hasNext()) {
            if (QFile::symLinkTarget(descriptors.next()) == canonical)
                return true;
        }
    }
    return false;
}

int StaleTemporaries::remove(const QString &path, const QString &logPrefix)
{
    const QFileInfo file(AtomicFile::target(path));
    const QDir directory = file.absoluteDir();
    int removed = 0;
    const QFileInfoList candidates
        = directory.entryInfoList({file.fileName() + QLatin1String(c_temporaryMark) + QLatin1Char('*')},
                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &candidate : candidates) {
        // There are three filters: the exact name form; a modification time before c_loadedAt,
        // since a file touched since then may be this process's own save; and no open descriptor
        // anywhere.
        if (!isTemporaryOf(candidate.fileName(), file.fileName())
            || candidate.lastModified().toMSecsSinceEpoch() >= c_loadedAt || heldOpen(candidate.filePath()))
            continue;
        // A removal that fails is neither logged nor counted.
        if (QFile::remove(candidate.filePath())) {
            qWarning().noquote().nospace()
                << logPrefix
                << "WARN: Removed temporary left by an interrupted save : " << candidate.filePath();
            ++removed;
        }
    }
    if (removed > 0)
        AtomicFile::syncFolder(file.filePath());
    return removed;
}
