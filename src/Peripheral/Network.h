/*
 * Declares the network mirror: read-only properties over strings kept from the status topic, the
 * primary connection held by value and the wired proxy held as a QObject child. Members are
 * initialised in declaration order, so the refresh monitor exists before the frame is built.
 */
#pragma once

#include "Common/MessageFrame.h"
#include "Common/RefreshMonitor.h"
#include "Peripheral/Connection.h"
#include "Peripheral/Ethernet.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

namespace manager {

class MqttClient;

// Mirror of the network service: overall state, connectivity, host name and
// the primary connection. The wired interface has its own proxy, a child.
class Network : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectivity READ connectivity NOTIFY connectivityChanged)
    Q_PROPERTY(QString hostname READ hostname NOTIFY hostnameChanged)
    Q_PROPERTY(manager::Connection *primaryConnection READ primaryConnection NOTIFY primaryConnectionChanged)
    Q_PROPERTY(manager::Ethernet *ethernet READ ethernet NOTIFY ethernetChanged)

public:
    explicit Network(MqttClient &mqtt, const QString &base, QObject *parent = nullptr);

    QString connectionState() const { return m_connectionState; }
    QString connectivity() const { return m_connectivity; }
    QString hostname() const { return m_hostname; }
    // Returns the address of a member, so the object stays the same for the life of this Network
    // and only its contents change.
    Connection *primaryConnection() { return &m_primary; }
    Ethernet *ethernet() const { return m_ethernet; }

Q_SIGNALS:
    void connectionStateChanged();
    void connectivityChanged();
    void hostnameChanged();
    void primaryConnectionChanged();
    void ethernetChanged();

public Q_SLOTS:
    void refresh();
    void monitor(int msec);

private:
    void onInfoReceived(const QJsonObject &object, const QString &topic);
    void onStatusReceived(const QJsonObject &object, const QString &topic);

    MqttClient &m_mqtt;
    QString m_base;
    RefreshMonitor m_monitor;
    QString m_connectionState;
    QString m_connectivity;
    QString m_hostname;
    Connection m_primary;
    // Created in the constructor with this Network as its parent, so Qt deletes it along with the
    // Network.
    Ethernet *m_ethernet = nullptr;
    MessageFrame m_frame;
};

} // namespace manager
