#include "EventFile.h"

#include "Common/AtomicFile.h"
#include "Common/IniFile.h"

#include <QDebug>
#include <QFile>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// A file declaring more entries than this was not written by this class (or
// was cut short before its last rewrite): it is rewritten before anything is
// appended, so no index runs past what the reader can count. It is also the
// size a file that cannot be compacted stops growing at.
constexpr int c_implausibleFactor = 4;

const char c_prefix[] = "[EventFile] ";

void appendKey(QByteArray &out, qint64 index, const char *key)
{
    out += QByteArray::number(index);
    out += '\\';
    out += key;
    out += '=';
}

// Appends content in one write to the end of path (created when missing).
// A write the card took only in part (full, failing) is taken back, so the
// file ends where its last whole entry does.
bool appendToFile(const QString &path, const QByteArray &content, QString *error)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    const char *data = content.constData();
    qint64 left = content.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    const int saved = errno;
    if (!ok && sized && ::ftruncate(fd, before.st_size) != 0) {
        // Left as it is: the next start takes the part written for an entry cut short.
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok && error)
        *error = QStringLiteral("cannot append: ") + QString::fromLocal8Bit(std::strerror(saved));
    return ok;
}

} // namespace

EventFile::EventFile(QString path, QVector<Record> records, int fileEntries, int keepEntries, bool rewriteNow,
                     ProblemHandler onProblem)
    : m_path(std::move(path))
    , m_keepEntries(keepEntries)
    , m_onProblem(std::move(onProblem))
    , m_records(std::move(records))
    , m_fileEntries(std::max(0, fileEntries))
{
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(c_syncWithinMs);
    QObject::connect(&m_syncTimer, &QTimer::timeout, [this] { requestSync(); });
    if (m_fileEntries > qint64(c_implausibleFactor) * m_keepEntries) {
        m_compacting = true;
        requestRewrite();
    } else if (rewriteNow || m_fileEntries >= 2 * qint64(m_keepEntries)) {
        requestRewrite();
    }
}

// The writer finishes its queue first (a pending rewrite included: a cleared
// log must not come back at the next start); appends not yet synced get theirs.
EventFile::~EventFile()
{
    m_syncTimer.stop();
    requestSync();
}

QByteArray EventFile::encodeEntry(qint64 index, const Record &record)
{
    QByteArray out;
    out.reserve(160 + record.description.size());
    appendKey(out, index, "category");
    out += IniFile::escapeValue(record.category) + '\n';
    appendKey(out, index, "desc");
    out += IniFile::escapeValue(record.description) + '\n';
    appendKey(out, index, "name");
    out += IniFile::escapeValue(record.name) + '\n';
    appendKey(out, index, "timestamp");
    out += IniFile::escapeValue(record.timestamp) + '\n';
    return out;
}

QByteArray EventFile::encodeFile(const QVector<Record> &records)
{
    QByteArray out("[events]\n");
    for (int i = 0; i < records.size(); ++i)
        out += encodeEntry(i + 1, records.at(i));
    out += "size=" + QByteArray::number(records.size()) + '\n';
    return out;
}

void EventFile::append(const Record &record, bool dropFirst)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (dropFirst && !m_records.isEmpty())
        m_records.removeFirst();
    m_records.append(record);
    if (m_rewriting)
        m_appendedMeanwhile.append(record);

    if (m_compacting) {
        // The rewrite under way carries it; until then it is in memory only.
        ++m_unwritten;
    } else if (m_fileEntries >= qint64(c_implausibleFactor) * m_keepEntries) {
        // Rewrites keep failing: the file stops growing here.
        appendFailed(QStringLiteral("the file is full and cannot be compacted"));
    } else {
        // A section line of its own, after a blank line: the entry lands in the
        // array whatever the file ended with, even a line cut short by an
        // earlier crash and ending in a backslash that joins it to the next.
        const qint64 index = m_fileEntries + 1;
        QByteArray block("\n\n[events]\n");
        block += encodeEntry(index, record);
        block += "size=" + QByteArray::number(index) + '\n';
        QString error;
        if (appendToFile(m_path, block, &error)) {
            m_fileEntries = index;
            m_unsynced = true;
            if (m_appendFailing || m_unwritten > 0) {
                qInfo().noquote().nospace()
                    << c_prefix << "Event log takes writes again : " << m_path << " (" << m_unwritten
                    << " event(s) were not written; rewriting it whole)";
                m_appendFailing = false;
                // The events that missed the file reach it with the whole log.
                m_wanted = true;
            }
            if (!m_rewriteFailing)
                report(QString());
        } else {
            appendFailed(error);
        }
    }
    const bool rewrite = (m_wanted || m_fileEntries >= 2 * qint64(m_keepEntries)) && !m_rewriting;
    const bool unsynced = m_unsynced;
    lock.unlock();
    if (rewrite)
        requestRewrite();
    if (unsynced && !m_syncTimer.isActive())
        m_syncTimer.start();
}

void EventFile::replace(const QVector<Record> &records)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records = records;
        // A rewrite under way started from the old content; the next one
        // carries the new content alone.
        m_appendedMeanwhile.clear();
    }
    requestRewrite();
}

void EventFile::whenWritten(QObject *context, std::function<void(bool)> done)
{
    m_syncTimer.stop();
    requestSync();
    m_writer.whenWritten(context, [this, done = std::move(done)](bool) { done(holdsLog()); });
}

bool EventFile::waitForFiles()
{
    m_syncTimer.stop();
    requestSync();
    m_writer.waitForFiles();
    return holdsLog();
}

bool EventFile::holdsLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_rewriteFailing && !m_syncFailing && m_unwritten == 0 && !m_wanted;
}

void EventFile::requestRewrite()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted = true;
    if (m_queued)
        return;
    m_queued = true;
    m_writer.run(m_path, [this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queued = false;
        if (m_wanted)
            rewrite(lock);
        return !m_rewriteFailing;
    });
}

void EventFile::requestSync()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_unsynced)
            return;
        m_unsynced = false;
    }
    m_writer.run(m_path, [this] { return sync(); });
}

// Runs on the writer's thread.
bool EventFile::sync()
{
    // A rewrite in between synced its own file; syncing the one in place now
    // costs little and covers appends made after it.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fdatasync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ok && !m_syncFailing) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Cannot sync the event log : " << m_path << " ("
                                        << QString::fromLocal8Bit(std::strerror(error)) << ")";
        report(QString::fromLocal8Bit(std::strerror(error)));
    } else if (ok && m_syncFailing && !m_appendFailing && !m_rewriteFailing) {
        report(QString());
    }
    m_syncFailing = !ok;
    return ok;
}

// Called with the lock held and m_wanted set; returns with the lock held.
void EventFile::rewrite(std::unique_lock<std::mutex> &lock)
{
    m_wanted = false;
    m_rewriting = true;
    m_appendedMeanwhile.clear();
    const QVector<Record> snapshot = m_records;
    lock.unlock();

    // The long part, encoding and syncing, runs without the lock, so appends
    // go on meanwhile; they are copied into the new file just before it
    // replaces the old one, which is all the lock covers.
    QString error;
    AtomicFile file(m_path);
    bool ok = file.open(&error) && file.write(encodeFile(snapshot), &error);

    lock.lock();
    const qint64 entries = snapshot.size() + m_appendedMeanwhile.size();
    if (ok && !m_appendedMeanwhile.isEmpty()) {
        QByteArray tail("\n\n[events]\n");
        for (int i = 0; i < m_appendedMeanwhile.size(); ++i)
            tail += encodeEntry(snapshot.size() + i + 1, m_appendedMeanwhile.at(i));
        tail += "size=" + QByteArray::number(entries) + '\n';
        ok = file.write(tail, &error);
    }
    ok = ok && file.commit(&error);
    m_appendedMeanwhile.clear();
    m_rewriting = false;
    m_compacting = false;
    if (ok) {
        m_fileEntries = entries;
        if (m_rewriteFailing || m_unwritten > 0)
            qInfo().noquote().nospace() << c_prefix << "Event log rewritten : " << m_path;
        m_rewriteFailing = false;
        m_appendFailing = false;
        m_unwritten = 0;
        // Synced whole, with every entry appended meanwhile.
        m_unsynced = false;
        report(QString());
    } else {
        rewriteFailed(error);
    }
}

void EventFile::appendFailed(const QString &error)
{
    ++m_unwritten;
    if (!m_appendFailing) {
        qCritical().noquote().nospace() << c_prefix << "ERROR: Cannot add to the event log : " << m_path
                                        << " (" << error << "); new events are kept in memory only";
        m_appendFailing = true;
        report(error);
    }
}

void EventFile::rewriteFailed(const QString &error)
{
    if (!m_rewriteFailing) {
        qCritical().noquote().nospace()
            << c_prefix << "ERROR: Cannot rewrite the event log : " << m_path << " (" << error << ")";
        m_rewriteFailing = true;
        report(error);
    }
}

void EventFile::report(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    if (m_onProblem)
        m_onProblem(problem);
}
