#pragma once

#include <QString>
#include <QTimer>

#include <functional>

namespace manager {

// The monitoring a proxy offers its maintenance page: started with an
// interval, it asks the service for its state at once and then once per
// interval; 0 stops it.
class RefreshMonitor
{
public:
    // prefix: the proxy's log prefix ("[Board] "); refresh: its state requests.
    RefreshMonitor(QString prefix, std::function<void()> refresh);

    void monitor(int msec);

private:
    const QString m_prefix;
    const std::function<void()> m_refresh;
    QTimer m_timer;
};

} // namespace manager
