#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes files on a thread of its own: on an SD card one sync can take
// hundreds of milliseconds, and the GUI thread must go on drawing result
// screens meanwhile. Work is done in the order asked; a replace still waiting
// gives way to a newer one of the same file. The thread starts with the first
// piece of work; the destructor finishes what is queued.
//
// Whoever answers for a file (a set answered over the broker, a power action
// about to cut the power) waits with whenWritten(), which calls back on the
// GUI thread once everything asked for before it has been tried, and says
// whether it all reached the card.
class BackgroundWriter : public QObject
{
    Q_OBJECT

public:
    enum Outcome
    {
        Written,
        Failed,
        // The file no longer held what the new content was made from (an
        // outside edit came in between): left as it was, for the caller to
        // merge and write again.
        Changed,
    };
    Q_ENUM(Outcome)

    explicit BackgroundWriter(QObject *parent = nullptr);
    ~BackgroundWriter() override;

    // ticket comes back with replaced(), the newest one where a waiting
    // replace gave way. madeFrom, when not empty: the contents the new one may
    // replace (besides what this writer last wrote there); a file holding
    // anything else is Changed.
    void replace(const QString &path, const QByteArray &content, AtomicFile::Options options = {},
                 quint64 ticket = 0, const QByteArrayList &madeFrom = {});
    // Other work on the writer's thread, in order with the replaces; false
    // when it did not reach the card. name stands for it in whenWritten().
    void run(const QString &name, std::function<bool()> work);

    // done(ok) runs on context's thread once everything asked for so far has
    // been tried; ok when the last attempt of every file reached the card.
    void whenWritten(QObject *context, std::function<void(bool ok)> done);
    // The same, waiting on the calling thread.
    bool waitForFiles();

Q_SIGNALS:
    // Emitted from the writer's thread: a receiver on another thread gets it
    // queued. error is empty unless the outcome is Failed.
    void replaced(const QString &path, quint64 ticket, BackgroundWriter::Outcome outcome,
                  const QString &error);

private:
    struct Job
    {
        QString path; // the file replaced, or the name of other work
        QByteArray content;
        AtomicFile::Options options;
        quint64 ticket = 0;
        QByteArrayList madeFrom;
        std::function<bool()> work; // set for other work
        std::function<void(bool)> marker; // set for a whenWritten()
    };

    void enqueue(Job job);
    void loop();
    Outcome write(const Job &job, QString *error);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    QSet<QString> m_failing; // files whose last attempt did not reach the card
    QHash<QString, QByteArray> m_lastWritten;
    bool m_stop = false;
    std::thread m_thread;
};
