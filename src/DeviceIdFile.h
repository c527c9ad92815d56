#pragma once

#include "Common/BackgroundWriter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Config;

// The device's serial-number file, at the path of "gui/deviceId" (read each
// time, so a new path takes effect at the next load or save).
class DeviceIdFile : public QObject
{
    Q_OBJECT

public:
    explicit DeviceIdFile(Config &config, QObject *parent = nullptr);

    // The first line that is not empty, without the white space around it;
    // nothing when the file holds none or cannot be read.
    std::optional<QString> load() const;
    // Replaces the file's content with the id, without a line end. Done off
    // the GUI thread; a failure comes back as saveFailed.
    void save(const QString &id);
    // What an earlier version's save cut short left beside the file.
    void removeTemporaries();
    // done(ok) runs once every save asked for so far has reached the card or failed.
    void whenWritten(QObject *context, std::function<void(bool ok)> done);
    // The same, waiting here.
    bool waitForFiles();

Q_SIGNALS:
    void saveFailed(const QString &error);

private:
    QString path() const;
    void onWritten(const QString &path, quint64 ticket, BackgroundWriter::Outcome outcome,
                   const QString &error);

    Config &m_config;
    // A slow card must not hold up the screens.
    BackgroundWriter m_writer;
};
