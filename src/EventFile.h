#pragma once

#include "Common/BackgroundWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <mutex>

// The event log's file, "events.ini", in the INI form the settings class reads
// as the array "events". One event costs one small append on the calling
// thread: the new entry and the array's new size go to the end of the file,
// where the reader takes the last value of a key. Values are written without
// quotes and each append starts on a section line of its own, so a kill at
// any byte loses at most the entry being appended, never one after it.
//
// Appends reach the card with a sync on the writer's thread at most
// c_syncWithinMs after the first one that waits (every append of that time in
// one sync: an SD card wears with each), and at once when someone must know
// they are there (a power action, an orderly stop). A power cut can so lose
// the events of the last c_syncWithinMs before it, plus the time the sync
// itself takes. Whole rewrites (dropping aged or capped entries, bounding
// the file's growth, an oversized file found at start) run on the writer's
// thread too and replace the file in one rename, carrying every entry
// appended meanwhile.
//
// A write that fails is logged once per kind (append, rewrite) until one
// succeeds again; events that could not be appended stay in memory and the
// file is rewritten whole once it takes writes again. A file that cannot be
// compacted stops growing at a fixed size.
class EventFile
{
public:
    struct Record
    {
        QString category;
        QString name;
        QString description;
        QDateTime timestamp;
    };

    // Told, from either thread, what keeps the file from holding the log;
    // empty once it does again.
    using ProblemHandler = std::function<void(const QString &problem)>;

    // fileEntries: the array size the file declares now (what the load found).
    // rewriteNow: the file holds more or other than records (a start that
    // loaded a window of it, a cut-short tail): rewritten in the background.
    EventFile(QString path, QVector<Record> records, int fileEntries, int keepEntries, bool rewriteNow,
              ProblemHandler onProblem = {});
    ~EventFile();
    EventFile(const EventFile &) = delete;
    EventFile &operator=(const EventFile &) = delete;

    // The log's new last entry; dropFirst when the log let its oldest go.
    void append(const Record &record, bool dropFirst);
    // The log's whole content changed (aged entries, cleared): rewritten in the background.
    void replace(const QVector<Record> &records);
    // done(ok) runs on context's thread once everything appended or asked
    // for so far is on the card (appends synced now), ok when the file then
    // holds the whole log.
    void whenWritten(QObject *context, std::function<void(bool ok)> done);
    // The same, waiting here.
    bool waitForFiles();

    static constexpr int c_syncWithinMs = 1000;

    static QByteArray encodeEntry(qint64 index, const Record &record);
    static QByteArray encodeFile(const QVector<Record> &records);

private:
    void rewrite(std::unique_lock<std::mutex> &lock);
    void requestRewrite();
    void requestSync();
    bool sync();
    bool holdsLog();
    // Called with the lock held.
    void appendFailed(const QString &error);
    void rewriteFailed(const QString &error);
    void report(const QString &problem);

    const QString m_path;
    const int m_keepEntries;
    const ProblemHandler m_onProblem;
    std::mutex m_mutex;
    QVector<Record> m_records; // what the file should hold, oldest first
    qint64 m_fileEntries = 0; // the array size the file declares
    bool m_wanted = false; // a rewrite is asked for
    bool m_queued = false; // and on the writer's queue
    bool m_rewriting = false;
    // An oversized file found at start: appends wait in memory for its
    // rewrite rather than run its indexes on past what a reader counts.
    bool m_compacting = false;
    bool m_unsynced = false; // appended since the last sync
    bool m_syncFailing = false;
    QVector<Record> m_appendedMeanwhile; // while rewriting: entries the new file must carry too
    int m_unwritten = 0; // events held but not in the file
    bool m_appendFailing = false;
    bool m_rewriteFailing = false;
    QString m_problem; // last told to the handler
    QTimer m_syncTimer;
    // Last: gone first, finishing its queue while the rest is still here.
    BackgroundWriter m_writer;
};
