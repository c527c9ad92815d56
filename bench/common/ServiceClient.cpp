/*
 * Wraps a libmosquitto client whose callbacks run on the library's network thread and reach the
 * object through the userdata pointer given to mosquitto_new. The callbacks only touch atomics or
 * the received function. connect and subscribe poll those atomics on the calling thread while
 * turning the Qt event loop, so that thread's queued work keeps running during the wait.
 */
#include "ServiceClient.h"

#include <QCoreApplication>

#include <mosquitto.h>

#include <chrono>

namespace bench {

namespace {

bool turnUntil(const std::function<bool()> &done)
{
    // One deadline for the whole wait; done() is checked again after it, so a late answer still
    // counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

ServiceClient::ServiceClient(const char *id)
{
    // this is passed as userdata, which the static callbacks cast back.
    m_mosq = mosquitto_new(id, true, this);
    mosquitto_message_callback_set(m_mosq, &ServiceClient::onMessage);
    mosquitto_connect_callback_set(m_mosq, &ServiceClient::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &ServiceClient::onSubscribe);
}

ServiceClient::~ServiceClient()
{
    mosquitto_disconnect(m_mosq);
    // The network thread is stopped before destroy, so no callback reaches a freed client.
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

bool ServiceClient::connect(quint16 port)
{
    if (mosquitto_connect(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    // The network thread starts only after a successful connect call; the broker's answer then
    // arrives on it.
    mosquitto_loop_start(m_mosq);
    return turnUntil([this] { return m_connected.load(); });
}

bool ServiceClient::subscribe(const char *topic)
{
    // Counts acknowledgements instead of matching message ids, so any acknowledgement arriving
    // after this call ends the wait.
    const int before = m_subscribed.load();
    mosquitto_subscribe(m_mosq, nullptr, topic, 0);
    return turnUntil([this, before] { return m_subscribed.load() > before; });
}

void ServiceClient::publish(const char *topic, const QByteArray &payload)
{
    mosquitto_publish(m_mosq, nullptr, topic, payload.size(), payload.constData(), 0, false);
}

void ServiceClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<ServiceClient *>(self);
    if (client->received)
        client->received(message->topic);
}

void ServiceClient::onConnect(mosquitto *, void *self, int rc)
{
    // Only rc 0 sets it; any other code leaves connect waiting until its 5 s run out.
    static_cast<ServiceClient *>(self)->m_connected = rc == 0;
}

void ServiceClient::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    ++static_cast<ServiceClient *>(self)->m_subscribed;
}

} // namespace bench
