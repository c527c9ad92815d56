#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>

struct mosquitto;
struct mosquitto_message;

namespace bench {

// A device service's stand-in: a plain libmosquitto client on its own network
// thread. Time stamps taken in `received` are free of the GUI thread's
// scheduling, so they do not blur the figures. Call mosquitto_lib_init() first.
class ServiceClient
{
public:
    explicit ServiceClient(const char *id);
    ~ServiceClient();
    ServiceClient(const ServiceClient &) = delete;
    ServiceClient &operator=(const ServiceClient &) = delete;

    // Each waits up to 5 s for the broker's answer, turning the event loop.
    bool connect(quint16 port);
    bool subscribe(const char *topic);
    void publish(const char *topic, const QByteArray &payload);

    std::function<void(const char *topic)> received; // runs on the network thread

private:
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void onConnect(mosquitto *, void *self, int rc);
    static void onSubscribe(mosquitto *, void *self, int, int, const int *);

    mosquitto *m_mosq = nullptr;
    std::atomic<bool> m_connected {false};
    std::atomic<int> m_subscribed {0};
};

} // namespace bench
