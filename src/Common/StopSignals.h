#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// SIGTERM, SIGINT and SIGHUP (what systemctl stop and restart, a package
// upgrade, a reboot and Ctrl-C send) turned into a signal on the GUI thread,
// so that the program stops in order: nothing but a write to a pipe happens
// in the handler itself. A second one while the stop is under way ends the
// process at once, as the signal would have without us.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    // name: "SIGTERM", "SIGINT" or "SIGHUP".
    void received(const QString &name);

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
