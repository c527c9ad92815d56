/*
 * Turns MQTT messages into JSON objects and hands each to the first route that matches its topic.
 * listen() feeds the client's messages into dispatch(), which tries raw routes first, then applies
 * the base filter, the empty-payload option and parsing, then the JSON routes in the order they
 * were added.
 */
#include "MessageFrame.h"

#include "Logger.h"
#include "MqttClient.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <climits>
#include <cmath>

namespace manager {

namespace {
constexpr double c_exactLimit = 9007199254740992.0; // 2^53
} // namespace

qint64 MessageFrame::toInt64(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::isnan(number))
        return 0;
    // Clamping before rounding keeps llround in range: 1e20 becomes 2^53, and 55.5 becomes 56.
    return std::llround(qBound(-c_exactLimit, number, c_exactLimit));
}

int MessageFrame::toInt(const QJsonValue &value)
{
    // A value beyond int is held at its end: 3e9 reads as INT_MAX.
    return int(qBound<qint64>(INT_MIN, toInt64(value), INT_MAX));
}

MessageFrame::MessageFrame(QString base, Options options)
    : m_base(std::move(base)), m_options(std::move(options))
{
}

void MessageFrame::route(const QString &topic, Handler handler, Match match)
{
    m_routes.append({topic, match, std::move(handler)});
}

void MessageFrame::routeRaw(const QString &topic, RawHandler handler)
{
    m_rawRoutes.append({topic, std::move(handler)});
}

void MessageFrame::listen(MqttClient &mqtt, QObject *owner, std::initializer_list<const char *> suffixes)
{
    // The owner is the connection's context, so the lambda, which captures this frame, stops being
    // called once the owner is destroyed.
    QObject::connect(&mqtt, &MqttClient::received, owner,
                     [this](const QByteArray &data, const QByteArray &topic) {
                         dispatch(data, QString::fromUtf8(topic));
                     });
    qInfo().noquote().nospace() << m_options.prefix << "Subscribing to topics";
    for (const char *suffix : suffixes)
        mqtt.subscribe(m_base + QLatin1String(suffix), 0);
}

bool MessageFrame::dispatch(const QByteArray &data, const QString &topic) const
{
    // Raw routes run before the base filter, so they may match topics outside the base.
    for (const RawRoute &raw : m_rawRoutes) {
        if (topic == raw.topic) {
            raw.handler(data, topic);
            return true;
        }
    }

    if (m_options.baseFilter && !topic.contains(m_base))
        return false;

    QJsonObject object;
    if (data.isEmpty() && m_options.emptyPayload == EmptyPayload::EmptyObject) {
        // an empty payload reads as an empty object, without an error line
    } else {
        // Options::emptyPayload chooses among three cases here; with ParseError an empty payload
        // is parsed as it is and fails.
        const QByteArray payload = (data.isEmpty() && m_options.emptyPayload == EmptyPayload::Braces)
            ? QByteArrayLiteral("{ }")
            : data;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
        if (error.error != QJsonParseError::NoError) {
            if (m_options.rawPayloadInError)
                qCritical().noquote().nospace()
                    << m_options.prefix << "Failed to parse JSON message: " << Logger::payload(payload);
            else
                qCritical().noquote().nospace()
                    << m_options.prefix << "Failed to parse JSON message: " << error.errorString();
            // Nothing is dispatched when the payload is not valid JSON.
            return false;
        }
        object = document.object(); // an array reads as an empty object
    }

    for (const Route &r : m_routes) {
        // Substring routes match anywhere in the topic, so a short route can shadow later routes.
        const bool hit = r.match == Match::Exact ? topic == r.topic : topic.contains(r.topic);
        if (hit) {
            r.handler(object, topic);
            return true;
        }
    }
    return false;
}

} // namespace manager
