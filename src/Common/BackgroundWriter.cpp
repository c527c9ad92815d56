#include "BackgroundWriter.h"

#include "IniFile.h"

#include <algorithm>

BackgroundWriter::BackgroundWriter(QObject *parent) : QObject(parent) { }

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::replace(const QString &path, const QByteArray &content, bool directFallback)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto waiting
            = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job &job) { return job.path == path; });
        if (waiting != m_queue.end()) {
            waiting->content = content;
            waiting->directFallback = directFallback;
        } else {
            m_queue.append({path, content, directFallback});
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void BackgroundWriter::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.isEmpty() && !m_busy; });
}

void BackgroundWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // What is queued is still written on the way out: the last setting
        // chosen before the program stops must be in the file.
        m_wake.wait(lock, [this] { return !m_queue.isEmpty() || m_stop; });
        if (m_queue.isEmpty())
            return;
        const Job job = m_queue.takeFirst();
        m_busy = true;
        lock.unlock();
        QString error;
        const bool ok = IniFile::replace(job.path, job.content, &error, job.directFallback);
        emit finished(job.path, ok, error);
        lock.lock();
        m_busy = false;
        if (m_queue.isEmpty())
            m_idle.notify_all();
    }
}

#include "moc_BackgroundWriter.cpp"
