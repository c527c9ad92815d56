#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Config;
class EventFile;
class Event;

// The device's short event history, kept in "events.ini" beside the
// executable, and the filtered newest-first view the event-log page shows.
class EventManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant data READ data NOTIFY dataChanged)
    // What keeps the file from holding the log (a full or read-only card),
    // empty while it does; the event-log page shows it.
    Q_PROPERTY(QString fileError READ fileError NOTIFY fileErrorChanged)

public:
    static constexpr int c_loadWindow = 1000;
    static constexpr int c_retentionDays = 30;

    explicit EventManager(Config &config, QObject *parent = nullptr);
    // filePath replaces the file beside the executable (tests, tools).
    EventManager(Config &config, QString filePath, QObject *parent = nullptr);
    ~EventManager() override;

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    QVariant data() const;
    QString fileError() const { return m_fileError; }
    // Every held event, oldest first.
    const QList<Event *> &events() const { return m_data; }
    // done(ok) runs once the file holds everything done so far, on the card
    // (appends are synced now rather than within their bound), ok when it
    // holds the whole log.
    void whenWritten(QObject *context, std::function<void(bool ok)> done);
    // The same, waiting here.
    bool waitForFiles();

Q_SIGNALS:
    void dataChanged();
    void fileErrorChanged();

public Q_SLOTS:
    void push(Event *event);
    void clear(const QDateTime &before);
    // False when the file could not be emptied: the events would be back
    // at the next start.
    bool clear();
    void applyFilter(const QString &name);
    void applyFilter(int severity);
    void applyFilter(const QDateTime &from, const QDateTime &to = QDateTime::currentDateTime());
    void applyFilterPeriod(const QString &period);

private:
    // Returns the array size the file declares; repair is set when the file
    // holds more or other than was loaded.
    int load(bool *repair);
    void setFileError(const QString &error);
    void save();
    void update();
    void discard(Event *event);

    Config &m_config;
    QString m_filePath;
    QList<Event *> m_data;
    QList<QObject *> m_visible;
    int m_filterSeverity = 0;
    QString m_filterName;
    QDateTime m_filterFrom;
    QDateTime m_filterTo;
    QString m_fileError;
    std::unique_ptr<EventFile> m_file;
};
