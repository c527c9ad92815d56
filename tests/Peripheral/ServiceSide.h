#pragma once

#include "BrokerFixture.h"
#include "Common/MqttClient.h"
#include "TestPeer.h"

#include <QStringList>

// The far end of a proxy test through a real broker: the broker, a peer that
// hears everything under the service's base topic, and the client to build
// the proxy on, pointed at the broker but not yet connected.
struct ServiceSide
{
    BrokerFixture broker;
    TestPeer peer;
    manager::MqttClient client;

    // False when the broker did not start or the peer could not subscribe.
    bool start(const QString &base)
    {
        if (!broker.start() || !peer.connectTo(broker.port()) || !peer.subscribe(base + QStringLiteral("/#")))
            return false;
        client.setHostname(broker.host());
        client.setPort(broker.port());
        return true;
    }

    // What the peer heard, one "topic [payload]" a message, " retained" added
    // where the broker was asked to keep it: one comparison shows the topics,
    // their order, the exact payloads and the flags.
    QStringList heard() const
    {
        QStringList lines;
        for (const TestPeer::Message &m : peer.messages())
            lines.append(QStringLiteral("%1 [%2]%3")
                             .arg(m.topic, QString::fromUtf8(m.payload),
                                  m.retain ? QStringLiteral(" retained") : QString()));
        return lines;
    }
};
