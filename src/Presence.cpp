#include "Presence.h"

#include "Common/Config.h"
#include "Common/Logger.h"
#include "Common/MqttClient.h"
#include "SessionManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

namespace {
// The controller's own lines: they keep its prefix.
const QString c_prefix = QStringLiteral("[GUIManager] ");
const QByteArray c_will = QByteArrayLiteral("{\"service\": false}");
} // namespace

Presence::Presence(manager::MqttClient &mqtt, Config &config, const SessionManager &session, QObject *parent)
    : QObject(parent), m_mqtt(mqtt), m_config(config), m_session(session)
{
    connect(&m_mqtt, &manager::MqttClient::connected, this, &Presence::onConnected);
    connect(&m_mqtt, &manager::MqttClient::disconnected, this, &Presence::onDisconnected);
    connect(&m_mqtt, &manager::MqttClient::error, this, &Presence::onError);
    connect(&m_mqtt, &manager::MqttClient::received, this, &Presence::onReceived);
}

QString Presence::baseTopic() const
{
    return m_config.get(QStringLiteral("mqtt/base")).toString();
}

void Presence::start()
{
    m_mqtt.setClientId(QCoreApplication::applicationName() + QLatin1Char('_')
                       + QString::number(QCoreApplication::applicationPid()));
    m_mqtt.setWillTopic(baseTopic() + QStringLiteral("/status"));
    m_mqtt.setWillMessage(c_will);
    m_mqtt.setHostname(m_config.get(QStringLiteral("mqtt/host")).toString());
    m_mqtt.setPort(m_config.get(QStringLiteral("mqtt/port")).toUInt());
    m_mqtt.setUsername(m_config.get(QStringLiteral("mqtt/username")).toString());
    m_mqtt.setPassword(m_config.get(QStringLiteral("mqtt/password")).toString());
    // Remembered by the client before the connection, so every connection
    // carries each request topic exactly once.
    subscribeToTopics();
    // The client applies new settings only from its next attempt: drop a live
    // (or pending) connection so that they take effect now.
    if (m_mqtt.state() != manager::MqttClient::Disconnected)
        m_mqtt.disconnect();
    m_mqtt.connect();
}

void Presence::subscribeToTopics()
{
    const QString base = baseTopic();
    for (const char *suffix : {"/info/get", "/status/get", "/config/get", "/config/set"}) {
        const QString topic = base + QLatin1String(suffix);
        if (m_requestTopics.contains(topic))
            continue;
        m_requestTopics.insert(topic);
        m_mqtt.subscribe(topic, 0);
    }
}

void Presence::publish(const QJsonObject &object, const QString &suffix)
{
    m_mqtt.publish(QJsonDocument(object).toJson(QJsonDocument::Indented), baseTopic() + suffix, 0, false);
}

void Presence::publishInfo()
{
    publish(QJsonObject {{QStringLiteral("version"), QCoreApplication::applicationVersion()}},
            QStringLiteral("/info"));
}

void Presence::publishStatus()
{
    publish(QJsonObject {{QStringLiteral("technician"), m_session.sessionActive()},
                         {QStringLiteral("service"), true}},
            QStringLiteral("/status"));
}

void Presence::publishConfig()
{
    // Every client of the broker, and of any broker bridged to it, reads this:
    // the PIN and the passwords go out masked. It answers a change, and a
    // back office that reads it will not send that change again: it leaves
    // once the file holds what it says (or its save has failed, which the
    // device shows), never while a power cut could still take it back.
    QJsonObject config = m_config.toMaskedJson();
    // The answer to a set that asked for what may not be set says what was
    // refused and why, beside the configuration that holds; a member of no
    // setting, so the whole answer sent back changes nothing.
    if (!m_refused.isEmpty()) {
        QJsonObject refused;
        for (auto it = m_refused.constBegin(); it != m_refused.constEnd(); ++it)
            refused.insert(it.key(), it.value());
        config.insert(QStringLiteral("refused"), refused);
        m_refused.clear();
    }
    m_config.whenWritten(this, [this, config](bool) { publish(config, QStringLiteral("/config")); });
}

void Presence::publishStopped()
{
    // The will's own text, retained as the will is, so that peers learn of an
    // orderly stop as they learn of a crash. Sent ahead of the DISCONNECT on
    // the same connection, it is taken by the broker before the disconnection
    // is: no acknowledgement to wait for.
    m_mqtt.publish(c_will, baseTopic() + QStringLiteral("/status"), 0, true);
}

void Presence::onConnected()
{
    qInfo().noquote().nospace() << c_prefix << "Connected to MQTT broker";
    emit connected();
    publishInfo();
    publishStatus();
    publishConfig();
}

void Presence::onDisconnected()
{
    qWarning().noquote().nospace() << c_prefix << "WARN: Disconnected from MQTT broker";
    emit disconnected();
}

void Presence::onError(const QString &error)
{
    qCritical().noquote().nospace() << c_prefix << "ERROR: " << error;
}

void Presence::onReceived(const QByteArray &data, const QByteArray &topic)
{
    if (!topic.contains(baseTopic().toUtf8()))
        return;
    qInfo().noquote().nospace() << c_prefix << "Message received : " << QString::fromUtf8(topic);
    qDebug().noquote().nospace() << c_prefix << "Data : " << manager::Logger::payload(data);

    if (topic.contains("/info/get"))
        publishInfo();
    else if (topic.contains("/status/get"))
        publishStatus();
    else if (topic.contains("/config/get"))
        publishConfig();
    else if (topic.contains("/config/set"))
        applyRemoteConfig(QJsonDocument::fromJson(data).object());
}

void Presence::applyRemoteConfig(const QJsonObject &json)
{
    // A change is answered by the publication that ends its handling; a set
    // that changed nothing (refused, or equal to what holds) is answered too,
    // so that the sender sees what holds without reading the device's log.
    bool answered = false;
    const QMetaObject::Connection answer
        = connect(&m_config, &Config::configChanged, this, [&answered] { answered = true; });
    m_refused.clear();
    m_config.fromJson(json, &m_refused);
    disconnect(answer);
    if (!answered)
        publishConfig();
    m_refused.clear();
}
