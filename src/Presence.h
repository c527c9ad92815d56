#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class Config;
class SessionManager;

namespace manager {
class MqttClient;
}

// The process as a participant on the broker: connects under a client id of
// its own with a last will, publishes its information, status and
// configuration under "mqtt/base", answers requests for them and takes
// configuration sent to it.
class Presence : public QObject
{
    Q_OBJECT

public:
    Presence(manager::MqttClient &mqtt, Config &config, const SessionManager &session,
             QObject *parent = nullptr);

    // (Re)connects with the broker settings of the store as they are now.
    void start();

    void publishInfo();
    void publishStatus();
    // Sent once the configuration file holds what it says.
    void publishConfig();
    // The status of a program that has stopped, for an orderly stop.
    void publishStopped();

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    QString baseTopic() const;
    void subscribeToTopics();
    void publish(const QJsonObject &object, const QString &suffix);
    void onConnected();
    void onDisconnected();
    void onError(const QString &error);
    void onReceived(const QByteArray &data, const QByteArray &topic);
    void applyRemoteConfig(const QJsonObject &json);

    manager::MqttClient &m_mqtt;
    Config &m_config;
    const SessionManager &m_session;
    // Request topics already handed to the client, which renews them itself on
    // every connection; asking again would only pile up duplicates.
    QSet<QString> m_requestTopics;
    // What the set being handled asked for and was refused: told in its answer.
    QMap<QString, QString> m_refused;
};
