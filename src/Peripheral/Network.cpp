/*
 * Keeps a local copy of the network service's state and owns the wired-interface proxy as a child.
 * Messages on the info and status topics reach their handlers through the message frame. A status
 * message updates the connection state, connectivity and host name, and signals each one only when
 * its text differs. It also refills the primary connection every time. Refreshing requests nothing
 * from the service, so the monitor and the broker's connected signal both end in the log line of
 * refresh().
 */
#include "Network.h"

#include "Common/MqttClient.h"
#include "Peripheral/Ethernet.h"

#include <QtDebug>

namespace manager {

namespace {

const char *const c_prefix = "[Network] ";

} // namespace

Network::Network(MqttClient &mqtt, const QString &base, QObject *parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_base(base)
    , m_monitor(c_prefix, [this] { refresh(); })
    , m_frame(base, {QString::fromLatin1(c_prefix)})
{
    // Created first, so that on every connection its reset() runs before our refresh().
    m_ethernet = new Ethernet(m_mqtt, m_base, this);

    m_frame.route(m_base + QStringLiteral("/info"), this, &Network::onInfoReceived);
    m_frame.route(m_base + QStringLiteral("/status"), this, &Network::onStatusReceived);

    connect(&m_mqtt, &MqttClient::connected, this, &Network::refresh);

    m_frame.listen(m_mqtt, this, {"/info", "/status"});
}

void Network::refresh()
{
    // The service publishes its info and status unasked; there is nothing to request.
    qInfo().noquote().nospace() << c_prefix << "Refreshing data";
}

void Network::monitor(int msec)
{
    // Passes the period to the refresh monitor, whose callback, set in the constructor, calls
    // refresh().
    m_monitor.monitor(msec);
}

void Network::onInfoReceived(const QJsonObject &, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing info topic " << topic;
}

void Network::onStatusReceived(const QJsonObject &object, const QString &topic)
{
    qInfo().noquote().nospace() << c_prefix << "Processing status topic " << topic;

    const QString state = object.value(QStringLiteral("stateStr")).toString();
    if (state != m_connectionState) {
        m_connectionState = state;
        emit connectionStateChanged();
    }
    const QString connectivity = object.value(QStringLiteral("connectivityStr")).toString();
    if (connectivity != m_connectivity) {
        m_connectivity = connectivity;
        emit connectivityChanged();
    }
    const QString hostname = object.value(QStringLiteral("hostname")).toString();
    if (hostname != m_hostname) {
        m_hostname = hostname;
        emit hostnameChanged();
    }
    // The primary connection is refilled and signalled on every status message, changed or not; a
    // missing member gives it an empty map.
    m_primary.fromMap(object.value(QStringLiteral("primaryConnection")).toObject().toVariantMap());
    emit primaryConnectionChanged();
}

} // namespace manager
