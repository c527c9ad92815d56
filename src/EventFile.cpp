#include "EventFile.h"

#include "Common/IniFile.h"

#include <QDebug>
#include <QVariant>

#include <algorithm>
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

} // namespace

EventFile::EventFile(QString path, QVector<Record> records, int fileEntries, int keepEntries, bool rewriteNow,
                     ProblemHandler onProblem)
    : m_path(std::move(path))
    , m_keepEntries(keepEntries)
    , m_onProblem(std::move(onProblem))
    , m_records(std::move(records))
    , m_fileEntries(std::max(0, fileEntries))
{
    if (m_fileEntries > qint64(c_implausibleFactor) * m_keepEntries) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wanted = true;
        rewrite(lock);
    } else if (rewriteNow || m_fileEntries >= 2 * qint64(m_keepEntries)) {
        requestRewrite();
    }
}

EventFile::~EventFile()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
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

    if (m_fileEntries >= qint64(c_implausibleFactor) * m_keepEntries) {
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
        if (IniFile::append(m_path, block, &error)) {
            m_fileEntries = index;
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
    if ((m_wanted || m_fileEntries >= 2 * qint64(m_keepEntries)) && !m_rewriting) {
        lock.unlock();
        requestRewrite();
    }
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

bool EventFile::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_wanted && !m_rewriting; });
    return !m_rewriteFailing && m_unwritten == 0;
}

void EventFile::requestRewrite()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void EventFile::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_wanted || m_stop; });
        // A pending rewrite is still done on the way out: a cleared log must
        // not come back at the next start.
        if (m_wanted)
            rewrite(lock);
        else if (m_stop)
            return;
    }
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
    IniFile::Temporary temp;
    bool ok
        = IniFile::create(m_path, &temp, &error) && IniFile::write(temp, encodeFile(snapshot), true, &error);

    lock.lock();
    const qint64 entries = snapshot.size() + m_appendedMeanwhile.size();
    if (ok && !m_appendedMeanwhile.isEmpty()) {
        QByteArray tail("\n\n[events]\n");
        for (int i = 0; i < m_appendedMeanwhile.size(); ++i)
            tail += encodeEntry(snapshot.size() + i + 1, m_appendedMeanwhile.at(i));
        tail += "size=" + QByteArray::number(entries) + '\n';
        ok = IniFile::write(temp, tail, false, &error);
    }
    ok = ok && IniFile::commit(temp, m_path, &error);
    IniFile::discard(temp);
    m_appendedMeanwhile.clear();
    m_rewriting = false;
    if (ok) {
        m_fileEntries = entries;
        if (m_rewriteFailing || m_unwritten > 0)
            qInfo().noquote().nospace() << c_prefix << "Event log rewritten : " << m_path;
        m_rewriteFailing = false;
        m_appendFailing = false;
        m_unwritten = 0;
        report(QString());
        lock.unlock();
        IniFile::syncFolder(m_path);
        lock.lock();
    } else {
        rewriteFailed(error);
    }
    if (!m_wanted)
        m_idle.notify_all();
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
