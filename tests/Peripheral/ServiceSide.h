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

    // What the peer heard, one "topic [payload]" a message: one comparison
    // shows the topics, their order and the exact payloads.
    QStringList heard() const
    {
        QStringList lines;
        for (const TestPeer::Message &m : peer.messages())
            lines.append(QStringLiteral("%1 [%2]").arg(m.topic, QString::fromUtf8(m.payload)));
        return lines;
    }

    // The topics under base the broker keeps for later subscribers. A peer
    // already subscribed is handed a message without its retain flag, so a
    // late one asks: the broker sends what it keeps right after the
    // subscription, before the marker the late peer then publishes itself.
    QStringList retained(const QString &base)
    {
        const QString marker = QStringLiteral("test/retained-marker");
        TestPeer late;
        if (!late.connectTo(broker.port()) || !late.subscribe(base + QStringLiteral("/#"))
            || !late.subscribe(marker) || !late.publish(marker, "x") || !late.waitFor(marker))
            return {QStringLiteral("(the late peer did not get through)")};
        QStringList topics;
        for (const TestPeer::Message &m : late.messages())
            if (m.retain)
                topics.append(m.topic);
        return topics;
    }
};
