#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <thread>

// Replaces files whole (IniFile::replace) on a thread of its own: on an SD
// card one sync can take hundreds of milliseconds, and the GUI thread must go
// on drawing result screens meanwhile. Files are written in the order asked;
// a write still waiting gives way to a newer one of the same file. The thread
// starts with the first write; the destructor finishes what is queued.
class BackgroundWriter : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundWriter(QObject *parent = nullptr);
    ~BackgroundWriter() override;

    // directFallback as for IniFile::replace.
    void replace(const QString &path, const QByteArray &content, bool directFallback = false);
    // Returns once everything asked for so far is written or has failed.
    void waitForIdle();

Q_SIGNALS:
    // Emitted from the writer's thread: a receiver on another thread gets it
    // queued. error is empty when ok.
    void finished(const QString &path, bool ok, const QString &error);

private:
    struct Job
    {
        QString path;
        QByteArray content;
        bool directFallback = false;
    };

    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QVector<Job> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
