#pragma once

#include "Common/BackgroundWriter.h"

#include <QObject>
#include <QString>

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
    // A save cut short between writing its temporary and renaming it leaves
    // the temporary beside the file for good.
    void removeTemporaries();
    // Returns once every save asked for so far is written or has failed.
    void waitForIdle();

Q_SIGNALS:
    void saveFailed(const QString &error);

private:
    QString path() const;
    void onWritten(const QString &path, bool ok, const QString &error);

    Config &m_config;
    // A slow card must not hold up the screens.
    BackgroundWriter m_writer;
};
