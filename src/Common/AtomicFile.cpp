#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString describe(const char *step, const QString &reason)
{
    return QLatin1String(step) + QStringLiteral(": ") + reason;
}

QString describe(const char *step, int error)
{
    return describe(step, QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Why the folder refuses a new file: a permission, or a card mounted
// read-only; 0 when it does not.
int folderRefusal(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) == 0)
        return 0;
    return errno;
}

} // namespace

AtomicFile::AtomicFile(const QString &path, Options options)
    : m_path(target(path)), m_options(options), m_file(m_path)
{
}

QString AtomicFile::target(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 8 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

bool AtomicFile::open(QString *error)
{
    const bool existed = QFileInfo::exists(m_path);
    // Unbuffered: the save file's commit does not see a write that fails as
    // its buffer is flushed (a full card), and would put an empty file in
    // the old one's place.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int refused = folderRefusal(m_path);
        if ((m_options & InPlaceFallback) && (refused == EACCES || refused == EPERM || refused == EROFS)
            && QFileInfo(m_path).isFile() && ::access(QFile::encodeName(m_path).constData(), W_OK) == 0) {
            m_inPlace = true;
            return true;
        }
        if (error)
            *error = refused != 0 ? describe("cannot create a file beside it", refused)
                                  : describe("cannot create a file beside it", m_file.errorString());
        return false;
    }
    struct stat st;
    if (!existed && (m_options & Secret) && ::fstat(m_file.handle(), &st) == 0)
        ::fchmod(m_file.handle(), st.st_mode & 0770);
    return true;
}

bool AtomicFile::write(const QByteArray &content, QString *error)
{
    if (m_inPlace)
        return writeInPlace(content, error);
    if (m_file.write(content) != content.size()) {
        if (error)
            *error = describe("cannot write", m_file.errorString());
        m_file.cancelWriting();
        return false;
    }
    return true;
}

bool AtomicFile::commit(QString *error)
{
    if (m_inPlace)
        return true;
    if (!m_file.isOpen())
        return false;
    // The save file syncs before its rename but ignores a sync that fails (a
    // card that lost the data): synced here first, a failure keeps the old file.
    if (::fdatasync(m_file.handle()) != 0 && errno != EINVAL) {
        if (error)
            *error = describe("cannot write", errno);
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        if (error)
            *error = describe("cannot replace the file", m_file.errorString());
        return false;
    }
    syncFolder(m_path);
    return true;
}

// The new text and a line end go over the start of the old one, then the
// file is cut to the new length: synced after each step, so that a cut
// leaves the new first line, or the old file whole.
bool AtomicFile::writeInPlace(const QByteArray &content, QString *error)
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    const QByteArray line = content.endsWith('\n') ? content : content + '\n';
    bool ok = fd >= 0 && writeAll(fd, line.constData(), line.size()) && ::fdatasync(fd) == 0
        && ::ftruncate(fd, content.size()) == 0 && ::fdatasync(fd) == 0;
    const int saved = errno;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    if (!ok && error)
        *error = describe("cannot write the file in place", saved);
    return ok;
}

bool AtomicFile::replace(const QString &path, const QByteArray &content, Options options, QString *error)
{
    AtomicFile file(path, options);
    return file.open(error) && file.write(content, error) && file.commit(error);
}

bool AtomicFile::syncFolder(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(target(path)).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}
