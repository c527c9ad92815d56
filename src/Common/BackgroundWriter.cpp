/*
 * Runs file replaces and other work one job at a time on a thread of its own, started by the first
 * enqueue(); callers only touch the queue, under m_mutex. loop() takes jobs in order and reports
 * each replace through replaced(). A marker gets whether any file's latest attempt failed. The
 * destructor sets m_stop and joins once the queue is empty.
 */
#include "BackgroundWriter.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <future>

BackgroundWriter::BackgroundWriter(QObject *parent) : QObject(parent)
{
    // The signal's Outcome argument crosses threads queued, which needs the type registered.
    qRegisterMetaType<BackgroundWriter::Outcome>("BackgroundWriter::Outcome");
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that loop()'s wait predicate sees it.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::replace(const QString &path, const QByteArray &content, AtomicFile::Options options,
                               quint64 ticket, const QByteArrayList &madeFrom)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a plain replace still queued is merged, and it keeps its place; one loop() has
        // already taken is no longer queued, so the new one goes behind it.
        const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job &job) {
            return !job.work && !job.marker && job.path == path;
        });
        if (waiting != m_queue.end()) {
            waiting->content = content;
            waiting->options = options;
            waiting->ticket = ticket;
            // An empty madeFrom in the newer call drops the check; otherwise both calls' bases are
            // accepted, e.g. {X} then {Y} gives {X, Y}.
            waiting->madeFrom = madeFrom.isEmpty() ? QByteArrayList() : waiting->madeFrom + madeFrom;
            return;
        }
    }
    Job job;
    job.path = path;
    job.content = content;
    job.options = options;
    job.ticket = ticket;
    job.madeFrom = madeFrom;
    enqueue(std::move(job));
}

void BackgroundWriter::run(const QString &name, std::function<bool()> work)
{
    Job job;
    job.path = name;
    job.work = std::move(work);
    enqueue(std::move(job));
}

void BackgroundWriter::whenWritten(QObject *context, std::function<void(bool)> done)
{
    QPointer<QObject> receiver(context);
    Job job;
    // Checked on the writer's thread; done is then posted to the receiver's thread and skipped if
    // the receiver is gone.
    job.marker = [receiver, done = std::move(done)](bool ok) {
        if (receiver)
            QMetaObject::invokeMethod(
                receiver.data(), [done, ok] { done(ok); }, Qt::QueuedConnection);
    };
    enqueue(std::move(job));
}

bool BackgroundWriter::waitForFiles()
{
    std::promise<bool> result;
    Job job;
    // The promise lives on the caller's stack until get() returns, which is after the marker sets
    // it.
    job.marker = [&result](bool ok) {
        result.set_value(ok);
    };
    enqueue(std::move(job));
    return result.get_future().get();
}

void BackgroundWriter::enqueue(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
        // Started under the lock, so at most one thread is created.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_all();
}

void BackgroundWriter::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // What is queued is still written on the way out: the last setting
        // chosen before the program stops must be in the file.
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_stop; });
        // The predicate lets an empty queue through only once m_stop is set.
        if (m_queue.empty())
            return;
        const Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (job.marker) {
            const bool ok = m_failing.isEmpty();
            // Released while calling out: a callback that enqueues would block on this mutex.
            lock.unlock();
            job.marker(ok);
            lock.lock();
            continue;
        }
        lock.unlock();
        QString error;
        Outcome outcome = Failed;
        if (job.work)
            outcome = job.work() ? Written : Failed;
        else
            outcome = write(job, &error);
        lock.lock();
        // Changed leaves m_failing as it was.
        if (outcome == Written)
            m_failing.remove(job.path);
        else if (outcome == Failed)
            m_failing.insert(job.path);
        // Lets a later job replace content this writer wrote even when madeFrom lacks it.
        if (outcome == Written && !job.work)
            m_lastWritten.insert(job.path, job.content);
        if (!job.work) {
            lock.unlock();
            emit replaced(job.path, job.ticket, outcome, error);
            lock.lock();
        }
    }
}

BackgroundWriter::Outcome BackgroundWriter::write(const Job &job, QString *error)
{
    if (!job.madeFrom.isEmpty()) {
        // A file that cannot be opened, such as a missing one, skips the check and is written.
        QFile file(AtomicFile::target(job.path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray now = file.readAll();
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!job.madeFrom.contains(now) && m_lastWritten.value(job.path) != now)
                return Changed;
        }
    }
    return AtomicFile::replace(job.path, job.content, job.options, error) ? Written : Failed;
}

#include "moc_BackgroundWriter.cpp"
