/*
 * Exercises MessageFrame, which takes an MQTT payload and topic, filters the topic against a base,
 * parses JSON and gives the object to the first matching route, while exact raw routes receive the
 * bytes unparsed. A message handler collects critical lines into s_lines, so each case can check
 * the parse-failure text, which varies with the per-proxy Options that options() builds. Other
 * cases cover listen(), which stops delivery once its owner is destroyed, and the rounding helpers
 * toInt and toInt64.
 */
#include "Common/MessageFrame.h"
#include "Common/MqttClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <climits>

using manager::MessageFrame;

namespace {

// Filled only by captureMessage and cleared in init, so each data row starts with an empty list.
QStringList s_lines;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only critical messages are kept; other types are dropped and not passed on to the previous
    // handler.
    if (type == QtCriticalMsg)
        s_lines.append(message);
}

// The per-proxy variations, as the proxies set them.
MessageFrame::Options options(const QString &style)
{
    // Default options apply to any other style; "board" only adds a prefix, "validator" also drops
    // the base filter and reads an empty payload as {}, and "clock" fails on empty and logs the
    // raw payload instead of the parser's message.
    MessageFrame::Options o;
    if (style == QLatin1String("board")) {
        o.prefix = QStringLiteral("[Board] ");
    } else if (style == QLatin1String("validator")) {
        o.prefix = QStringLiteral("[Validator] ");
        o.baseFilter = false;
        o.emptyPayload = MessageFrame::EmptyPayload::EmptyObject;
    } else if (style == QLatin1String("clock")) {
        o.emptyPayload = MessageFrame::EmptyPayload::ParseError;
        o.rawPayloadInError = true;
    }
    return o;
}

// The expected error text comes from Qt's own parser, so the rows never spell out its wording.
QString parserError(const QByteArray &payload)
{
    QJsonParseError error;
    QJsonDocument::fromJson(payload, &error);
    return error.errorString();
}

// Records which handler ran, by its route name, with the object and topic it was given.
struct Call
{
    QString route;
    QJsonObject object;
    QString topic;
};

} // namespace

class tst_MessageFrame : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        s_lines.clear();
        // The previous handler is kept so cleanup can restore it; init and cleanup run around
        // every data row.
        m_previous = qInstallMessageHandler(&captureMessage);
    }
    void cleanup() { qInstallMessageHandler(m_previous); }

    void payloadHandling_data();
    void payloadHandling();
    void topicFilterAndRoutes_data();
    void topicFilterAndRoutes();
    void rawRoutesTakeBytesUnparsed();
    void listensWhileItsOwnerLives();
    void numbersAreRounded_data();
    void numbersAreRounded();

private:
    QtMessageHandler m_previous = nullptr;
};

void tst_MessageFrame::payloadHandling_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QStringList>("lines");

    const QJsonObject empty;
    const QByteArray junk = "not json {";
    QTest::newRow("object") << "board" << QByteArray(R"({"a": 1, "b": "x"})") << true
                            << QJsonObject {{"a", 1}, {"b", "x"}} << QStringList();
    // A JSON array parses but is delivered as an empty object.
    QTest::newRow("array reads as empty object")
        << "board" << QByteArray("[1, 2]") << true << empty << QStringList();
    // For "board" an empty payload counts as {} and reaches the route.
    QTest::newRow("empty as braces") << "board" << QByteArray() << true << empty << QStringList();
    QTest::newRow("empty as object, no error")
        << "validator" << QByteArray() << true << empty << QStringList();
    // "clock" fails on empty and logs the raw payload instead of parser text, so the line ends
    // right after the colon.
    QTest::newRow("empty fails and is logged raw")
        << "clock" << QByteArray() << false << empty << QStringList {"Failed to parse JSON message: "};
    // "board" logs its prefix, then Qt's parser message rather than the payload.
    QTest::newRow("junk with prefix and parser text")
        << "board" << junk << false << empty
        << QStringList {"[Board] Failed to parse JSON message: " + parserError(junk)};
    QTest::newRow("truncated object")
        << "validator" << QByteArray(R"({"a": )") << false << empty
        << QStringList {"[Validator] Failed to parse JSON message: " + parserError(R"({"a": )")};
    QTest::newRow("junk logged raw without prefix")
        << "clock" << junk << false << empty << QStringList {"Failed to parse JSON message: not json {"};
    // A raw payload in a log line is cut, with its size noted, and shows no secret.
    const QByteArray huge = QByteArray(8 * 1024 * 1024, 'x');
    // The raw payload is cut to 4096 characters and the note gives the full size, 8 × 1024 × 1024
    // = 8388608 bytes.
    QTest::newRow("8 MiB junk logged raw, cut")
        << "clock" << huge << false << empty
        << QStringList {"Failed to parse JSON message: " + QString(4096, QLatin1Char('x'))
                        + " ... [cut, 8388608 bytes in all]"};
    // The secret in the raw payload is masked before the line is logged.
    QTest::newRow("junk with a secret logged raw")
        << "clock" << QByteArray(R"({"obu_password": "pw", )") << false << empty
        << QStringList {R"(Failed to parse JSON message: {"obu_password": "****", )"};
}

void tst_MessageFrame::payloadHandling()
{
    QFETCH(QString, style);
    QFETCH(QByteArray, payload);
    QFETCH(bool, handled);
    QFETCH(QJsonObject, object);
    QFETCH(QStringList, lines);

    MessageFrame frame(QStringLiteral("vorn/svc"), options(style));
    QVector<Call> calls;
    frame.route(QStringLiteral("vorn/svc/status"), [&](const QJsonObject &o, const QString &t) {
        calls.append({QString(), o, t});
    });

    // dispatch returns true only when a handler ran; a parse failure returns false without calling
    // one.
    QCOMPARE(frame.dispatch(payload, QStringLiteral("vorn/svc/status")), handled);
    QCOMPARE(calls.size(), handled ? 1 : 0);
    if (handled) {
        QCOMPARE(calls.at(0).object, object);
        QCOMPARE(calls.at(0).topic, QStringLiteral("vorn/svc/status"));
    }
    QCOMPARE(s_lines, lines);
}

void tst_MessageFrame::topicFilterAndRoutes_data()
{
    QTest::addColumn<bool>("baseFilter");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("route"); // empty: no handler runs

    // Routes are registered in this order: exact status, exact x/stats, substring /stats, and the
    // absolute card topic outside the base.
    QTest::newRow("exact") << true << "vorn/insp/status"
                           << "status";
    // Both exact x/stats and substring /stats match; the one registered first wins.
    QTest::newRow("exact route wins by order over substring") << true << "vorn/insp/x/stats"
                                                              << "x-stats";
    QTest::newRow("substring route") << true << "vorn/insp/cpu/stats"
                                     << "stats";
    // The filter passes a topic that contains the base anywhere, not only at its start.
    QTest::newRow("base in the middle passes the filter") << true << "site/vorn/insp/stats"
                                                          << "stats";
    QTest::newRow("foreign topic is filtered out") << true << "vorn/board/stats"
                                                   << "";
    QTest::newRow("without filter it reaches the route") << false << "vorn/board/stats"
                                                         << "stats";
    // Under the base but matching no exact or substring route, the message is not handled and
    // nothing is logged.
    QTest::newRow("under the base, no route") << true << "vorn/insp/status/get"
                                              << "";
    QTest::newRow("absolute topic without filter") << false << "vorn/rfid/card/found"
                                                   << "card";
    // With the filter on, this exact JSON route outside the base is never reached, unlike the raw
    // route in the next case.
    QTest::newRow("absolute topic with filter") << true << "vorn/rfid/card/found"
                                                << "";
}

void tst_MessageFrame::topicFilterAndRoutes()
{
    QFETCH(bool, baseFilter);
    QFETCH(QString, topic);
    QFETCH(QString, route);

    MessageFrame::Options o = options(QStringLiteral("board"));
    o.baseFilter = baseFilter;
    MessageFrame frame(QStringLiteral("vorn/insp"), o);
    QVector<Call> calls;
    const auto handler = [&](const QString &name) {
        return [&calls, name](const QJsonObject &obj, const QString &t) {
            calls.append({name, obj, t});
        };
    };
    frame.route(QStringLiteral("vorn/insp/status"), handler(QStringLiteral("status")));
    frame.route(QStringLiteral("vorn/insp/x/stats"), handler(QStringLiteral("x-stats")));
    frame.route(QStringLiteral("/stats"), handler(QStringLiteral("stats")), MessageFrame::Match::Substring);
    frame.route(QStringLiteral("vorn/rfid/card/found"), handler(QStringLiteral("card")));

    // Junk payload: a topic that is filtered out must not even be parsed.
    if (route.isEmpty() && !topic.contains(QLatin1String("vorn/insp")) && baseFilter) {
        // Only rows with the filter on and a topic outside the base reach this branch; a false
        // result with no logged line shows the junk was never parsed.
        QVERIFY(!frame.dispatch("junk", topic));
        QCOMPARE(s_lines, QStringList());
    }
    // The result is true exactly when the row names a route.
    QCOMPARE(frame.dispatch(R"({"n": 3})", topic), !route.isEmpty());
    QCOMPARE(calls.size(), route.isEmpty() ? 0 : 1);
    if (!route.isEmpty()) {
        QCOMPARE(calls.at(0).route, route);
        QCOMPARE(calls.at(0).topic, topic);
        QCOMPARE(calls.at(0).object.value(QStringLiteral("n")).toInt(), 3);
    }
    QCOMPARE(s_lines, QStringList()); // an unmatched topic is ignored silently
}

void tst_MessageFrame::rawRoutesTakeBytesUnparsed()
{
    MessageFrame frame(QStringLiteral("vorn/svc"), options(QStringLiteral("board")));
    QVector<QByteArray> raw;
    int parsed = 0;
    frame.routeRaw(QStringLiteral("vorn/svc/blob"),
                   [&](const QByteArray &d, const QString &) { raw.append(d); });
    frame.routeRaw(QStringLiteral("vorn/abs/blob"),
                   [&](const QByteArray &d, const QString &) { raw.append(d); });
    frame.route(
        QStringLiteral("/blob"), [&](const QJsonObject &, const QString &) { ++parsed; },
        MessageFrame::Match::Substring);

    // The size 11 is given so the leading NUL does not end the data.
    const QByteArray binary("\x00\xff{not json", 11);
    QVERIFY(frame.dispatch(binary, QStringLiteral("vorn/svc/blob")));
    // An empty payload reaches the raw route as it is, not turned into {} as the board style does
    // on the JSON path.
    QVERIFY(frame.dispatch(QByteArray(), QStringLiteral("vorn/svc/blob")));
    QVERIFY(frame.dispatch("x", QStringLiteral("vorn/abs/blob"))); // exact, so not subject to the base filter
    QCOMPARE(raw, (QVector<QByteArray> {binary, QByteArray(), "x"}));
    QCOMPARE(parsed, 0);
    QCOMPARE(s_lines, QStringList());

    // Only equality selects a raw route; anything else takes the JSON path.
    QVERIFY(frame.dispatch("{}", QStringLiteral("vorn/svc/blob/more")));
    QCOMPARE(parsed, 1);
    QCOMPARE(raw.size(), 3);
}

// The frame lives inside its proxy and hands messages to the proxy's
// handlers: once the proxy is gone, what the client still receives must not
// reach them.
void tst_MessageFrame::listensWhileItsOwnerLives()
{
    manager::MqttClient client;
    MessageFrame frame(QStringLiteral("vorn/svc"), options(QStringLiteral("board")));
    int calls = 0;
    frame.route(QStringLiteral("vorn/svc/status"), [&](const QJsonObject &, const QString &) { ++calls; });
    auto owner = std::make_unique<QObject>();
    // The owner is handed to listen, tying delivery from the client to the owner's lifetime.
    frame.listen(client, owner.get(), {"/status"});

    emit client.received("{}", "vorn/svc/status");
    // This topic lies outside the base, so only the first emit counts.
    emit client.received("{}", "vorn/other/status");
    QCOMPARE(calls, 1);

    // After the owner is destroyed, further signals from the client no longer reach the route, so
    // calls stays at 1.
    owner.reset();
    emit client.received("{}", "vorn/svc/status");
    QCOMPARE(calls, 1);
}

void tst_MessageFrame::numbersAreRounded_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asInt64");

    QTest::newRow("whole") << QJsonValue(55) << 55 << qint64(55);
    // Halves round away from zero: 55.5 gives 56 and -55.5 gives -56, while 80.9 gives 81.
    QTest::newRow("half up") << QJsonValue(55.5) << 56 << qint64(56);
    QTest::newRow("just below") << QJsonValue(80.9) << 81 << qint64(81);
    QTest::newRow("negative half") << QJsonValue(-55.5) << -56 << qint64(-56);
    // 3e9 does not fit an int, so toInt clamps to INT_MAX, while toInt64 keeps the full value.
    QTest::newRow("beyond int") << QJsonValue(3e9) << INT_MAX << qint64(3000000000);
    QTest::newRow("below int") << QJsonValue(-3e9) << INT_MIN << qint64(-3000000000);
    // For 1e300, toInt64 clamps to 2^53, 9007199254740992, rather than to the largest qint64.
    QTest::newRow("beyond what a double holds exactly")
        << QJsonValue(1e300) << INT_MAX << qint64(9007199254740992);
    // Anything that is not a number, numeric text included, gives 0.
    QTest::newRow("text") << QJsonValue(QStringLiteral("55")) << 0 << qint64(0);
    QTest::newRow("boolean") << QJsonValue(true) << 0 << qint64(0);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0 << qint64(0);
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0 << qint64(0);
    QTest::newRow("array") << QJsonValue(QJsonArray {1}) << 0 << qint64(0);
}

void tst_MessageFrame::numbersAreRounded()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, asInt);
    QFETCH(qint64, asInt64);
    QCOMPARE(MessageFrame::toInt(value), asInt);
    QCOMPARE(MessageFrame::toInt64(value), asInt64);
}

QTEST_GUILESS_MAIN(tst_MessageFrame)
#include "tst_MessageFrame.moc"
