#pragma once

#include "Model/User.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class Config;

// The one maintenance session: a PIN opens it, a logout or ten minutes without
// a touch close it. A minute before the end it says so, so the technician can
// stay instead of losing unsaved work.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
    Q_PROPERTY(bool expiring READ expiring NOTIFY expiringChanged)

public:
    static constexpr int c_sessionMs = 10 * 60 * 1000;
    static constexpr int c_warningMs = 60 * 1000;

    explicit SessionManager(Config &config, QObject *parent = nullptr);

    bool sessionActive() const { return m_activeUser != nullptr; }
    // True in the last minute of an active session.
    bool expiring() const { return m_expiring; }
    // Milliseconds until the session expires; -1 without a session.
    int remainingTime() const;
    const User *user() const { return m_activeUser; }
    // The last session ended because its time ran out, not by a logout.
    bool endedByExpiry() const { return m_endedByExpiry; }

    // Lets tests shorten the session; takes effect at the next login.
    void setSessionInterval(int ms) { m_sessionMs = ms; }
    int sessionInterval() const { return m_sessionMs; }
    // Lets tests shorten the warning before the end; takes effect at the next start.
    void setWarningInterval(int ms) { m_warningMs = ms; }

Q_SIGNALS:
    void sessionActiveChanged();
    void expiringChanged();
    void accessGranted();
    void accessDenied();
    // Never emitted: an expiry shows as sessionActiveChanged.
    void expired();

public Q_SLOTS:
    void loginRequest(const QString &pin);
    void logoutRequest();
    void resetTimer();

private Q_SLOTS:
    void onTimeout();

private:
    void loadUsers();
    void endSession(bool expired);
    void startTimers();
    void setExpiring(bool value);

    Config &m_config;
    QTimer m_timer;
    QTimer m_warningTimer;
    const User *m_activeUser = nullptr;
    std::vector<User> m_users;
    int m_sessionMs = c_sessionMs;
    int m_warningMs = c_warningMs;
    bool m_expiring = false;
    bool m_endedByExpiry = false;
};
