#include "Logger.h"

#include <QRegularExpression>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <syslog.h>

namespace {
const char *const c_plainPattern
    = "%{if-fatal}%{function} at %{file}:%{line} (%{pid}:%{threadid}:%{qthreadptr}) - %{endif}%{message}";
const char *const c_colorPattern = "%{if-category}[%{category}] %{endif}"
                                   "%{if-info}%{message}%{endif}"
                                   "%{if-warning}\33[33m%{message}\33[39m%{endif}"
                                   "%{if-debug}\33[35m%{message}\33[39m%{endif}"
                                   "%{if-critical}\33[31m%{message}\33[39m%{endif}"
                                   "%{if-fatal}%{function} at %{file}:%{line} "
                                   "(%{pid}:%{threadid}:%{qthreadptr}) - \33[31m%{message}\33[39m%{endif}";

const QString c_mask = QStringLiteral("****");

// Characters that would end a line, move the cursor or recolour a terminal in
// a log viewer: the C0 and C1 controls, DEL and the Unicode line and paragraph
// separators. Also the bidirectional marks, embeddings, overrides and
// isolates: a value holding one makes the rest of its line read in another
// order in a viewer that honours them.
bool needsEscape(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || u == 0x200e || u == 0x200f
        || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x061c;
}

// Every message stays one line: whatever a remote value holds, it cannot start
// a line of its own (without stamp or prefix) in the system log.
QString oneLine(const QString &message)
{
    QString line;
    int done = 0;
    for (int i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        if (!needsEscape(c))
            continue;
        if (line.isNull())
            line.reserve(message.size() + 16);
        line += message.midRef(done, i - done);
        done = i + 1;
        switch (c.unicode()) {
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            line += c.unicode() <= 0xff ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                        : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        }
    }
    if (line.isNull())
        line = message;
    else
        line += message.midRef(done);
    if (line.size() > manager::Logger::c_maxMessage) {
        const int size = line.size();
        line.truncate(manager::Logger::c_maxMessage);
        line += QStringLiteral(" ... [cut, %1 characters in all]").arg(size);
    }
    return line;
}

bool isJsonSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

// Index just past the string whose opening quote is at from; the end of the
// text when it is not closed (a payload cut short).
int stringEnd(const QString &text, int from)
{
    for (int i = from + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('"'))
            return i + 1;
    }
    return text.size();
}

// Index just past the value that starts at from: a string, an object or an
// array (with what it nests), or a bare word up to the next delimiter.
int valueEnd(const QString &text, int from)
{
    const QChar first = text.at(from);
    if (first == QLatin1Char('"'))
        return stringEnd(text, from);
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        int depth = 0;
        for (int i = from; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                i = stringEnd(text, i) - 1;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    int i = from;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char('}') || c == QLatin1Char(']') || isJsonSpace(c))
            break;
        ++i;
    }
    return i;
}

// The name held by a quoted token, escapes decoded ("pass\u0077ord" is a
// password too).
QString tokenText(const QString &token)
{
    if (!token.contains(QLatin1Char('\\'))) {
        const int closing = token.size() > 1 && token.endsWith(QLatin1Char('"')) ? 1 : 0;
        return token.mid(1, token.size() - 1 - closing);
    }
    const QJsonDocument document = QJsonDocument::fromJson('[' + token.toUtf8() + ']');
    return document.array().at(0).toString();
}

// Where a URL scheme and its "://" are, as [start, end): the scheme is a
// letter followed by letters, digits, "+", "." or "-".
struct Scheme
{
    int start = -1;
    int end = -1;
    bool found() const { return start >= 0; }
};

// The first scheme at or after from. A plain scan: a regular expression costs
// a match object per URL, and a hostile payload holds hundreds.
Scheme findScheme(const QString &text, int from)
{
    const auto letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    const auto schemeChar = [&letter](QChar c) {
        return letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
            || c == QLatin1Char('.') || c == QLatin1Char('-');
    };
    for (int k = text.indexOf(QLatin1String("://"), from); k >= 0;
         k = text.indexOf(QLatin1String("://"), k + 1)) {
        int start = k;
        while (start > from && schemeChar(text.at(start - 1)))
            --start;
        while (start < k && !letter(text.at(start)))
            ++start;
        if (start < k)
            return {start, k + 3};
    }
    return {};
}

// The user information of every URL in a text that is not JSON (or a JSON
// string, decoded) replaced by c_mask: everything from "://" to the last "@"
// before the end of the line or the next URL. A password may hold blanks,
// quotes, backslashes, "/" or "@", whatever a URL allows: a path holding an
// "@" is masked with it rather than a password shown.
QString maskedPlainUrls(const QString &text)
{
    QString out;
    int done = 0;
    Scheme next = findScheme(text, 0);
    while (next.found()) {
        const int from = next.end;
        next = findScheme(text, from);
        int end = next.found() ? next.start : text.size();
        const int lineEnd = text.indexOf(QLatin1Char('\n'), from);
        if (lineEnd >= 0 && lineEnd < end)
            end = lineEnd;
        const int at = end > from ? text.midRef(from, end - from).lastIndexOf(QLatin1Char('@')) + from : from;
        if (at <= from)
            continue;
        out += text.midRef(done, from - done) + c_mask;
        done = at;
    }
    if (done == 0)
        return text;
    return out + text.midRef(done);
}

// A quoted JSON string token with the user information of its URLs masked.
// Decoded first, so that escapes ("\/", "\u0040", "\"") hide nothing; a token
// that does not decode (cut short, damaged) is masked as it stands.
QString maskedTokenUrls(const QString &token)
{
    if (!token.contains(QLatin1String("://")) && !token.contains(QLatin1Char('\\')))
        return token;
    const bool closed = token.size() > 1 && token.endsWith(QLatin1Char('"'));
    const QJsonDocument document
        = closed ? QJsonDocument::fromJson('[' + token.toUtf8() + ']') : QJsonDocument();
    if (!document.isArray() || !document.array().at(0).isString())
        return QLatin1Char('"') + maskedPlainUrls(token.mid(1));
    const QString text = document.array().at(0).toString();
    const QString shown = maskedPlainUrls(text);
    if (shown == text)
        return token;
    const QByteArray encoded = QJsonDocument(QJsonArray {shown}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
}

// Whether what follows a closing quote at end can follow a JSON string.
bool endsJsonString(const QString &text, int end)
{
    while (end < text.size() && isJsonSpace(text.at(end)))
        ++end;
    return end == text.size() || QStringLiteral(",:}]").contains(text.at(end));
}

// URLs in JSON strings are masked within their string; elsewhere up to the
// line's end, across any quote the password holds.
QString maskedUrls(const QString &text)
{
    if (!text.contains(QLatin1String("://")) && !text.contains(QLatin1String(":\\/\\/"))
        && !text.contains(QLatin1String("\\u")))
        return text;
    QString out;
    out.reserve(text.size());
    int i = 0;
    Scheme url = findScheme(text, 0);
    while (i < text.size()) {
        const int quote = text.indexOf(QLatin1Char('"'), i);
        if (url.found() && url.start < i)
            url = findScheme(text, i);
        const int tokenEnd = quote < 0 ? -1 : stringEnd(text, quote);
        // A quote that does not end a JSON string (nothing of JSON follows it)
        // is the password's own: the URL is masked as plain text.
        const bool bareQuote = url.found() && url.start < tokenEnd && !endsJsonString(text, tokenEnd);
        if (url.found() && (quote < 0 || url.start < quote || bareQuote)) {
            int end = text.indexOf(QLatin1Char('\n'), url.end);
            if (end < 0)
                end = text.size();
            out += maskedPlainUrls(text.mid(i, end - i));
            i = end;
            continue;
        }
        if (quote < 0) {
            out += text.midRef(i);
            break;
        }
        out += text.midRef(i, quote - i) + maskedTokenUrls(text.mid(quote, tokenEnd - quote));
        i = tokenEnd;
    }
    return out;
}

// Wall-clock milliseconds: a clock step (NTP) shows as a jump in the stamps.
double realTimeMs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1000000.0;
}
} // namespace

namespace manager {

// By the name's last part: its end, or one of its words ("apiKey",
// "token_id"). Other programs keep their keys in the same file, under names
// of their own; a false alarm costs a masked value, a miss a published key.
bool Logger::isSecret(const QString &name)
{
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const QString lower = last.toLower();
    for (const char *suffix :
         {"password", "passwd", "pass", "pin", "secret", "token", "key", "credential", "credentials"}) {
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    }
    static const QRegularExpression boundary(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])|[^A-Za-z0-9]+"));
    static const QStringList words {
        QStringLiteral("password"),   QStringLiteral("passwd"),     QStringLiteral("pass"),
        QStringLiteral("passphrase"), QStringLiteral("pin"),        QStringLiteral("secret"),
        QStringLiteral("token"),      QStringLiteral("key"),        QStringLiteral("apikey"),
        QStringLiteral("credential"), QStringLiteral("credentials")};
    const QStringList parts = last.split(boundary, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (words.contains(part.toLower()))
            return true;
    }
    return false;
}

QString Logger::secretMask()
{
    return c_mask;
}

QString Logger::masked(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const int quote = text.indexOf(QLatin1Char('"'), i);
        if (quote < 0) {
            out += text.midRef(i);
            break;
        }
        const int end = stringEnd(text, quote);
        out += text.midRef(i, end - i);
        i = end;
        int j = end;
        while (j < text.size() && isJsonSpace(text.at(j)))
            ++j;
        if (j >= text.size() || text.at(j) != QLatin1Char(':')
            || !isSecret(tokenText(text.mid(quote, end - quote))))
            continue;
        ++j;
        while (j < text.size() && isJsonSpace(text.at(j)))
            ++j;
        out += text.midRef(end, j - end);
        i = j;
        if (j >= text.size())
            break;
        const int valueStop = valueEnd(text, j);
        const QStringRef value = text.midRef(j, valueStop - j);
        if (value == QLatin1String("null") || value == QLatin1String("\"\""))
            out += value;
        else if (text.at(j) == QLatin1Char('"'))
            out += QLatin1Char('"') + c_mask + QLatin1Char('"');
        else
            out += c_mask;
        i = valueStop;
    }
    return maskedUrls(out);
}

QString Logger::payload(const QByteArray &data)
{
    // Every byte counts, a NUL included: the logger shows it as an escape.
    const int shown = qMin(data.size(), c_maxPayload);
    const QString text = masked(QString::fromUtf8(data.constData(), shown));
    if (shown == data.size())
        return text;
    return text + QStringLiteral(" ... [cut, %1 bytes in all]").arg(data.size());
}

QString Logger::payload(const QString &text)
{
    if (text.size() <= c_maxPayload)
        return masked(text);
    return masked(text.left(c_maxPayload))
        + QStringLiteral(" ... [cut, %1 characters in all]").arg(text.size());
}

Logger *Logger::instance()
{
    static Logger *const logger = new Logger;
    return logger;
}

Logger::Logger() : mStartTime(realTimeMs())
{
    setColor(false);
    setLevel(INFO);
    qInstallMessageHandler(&Logger::handleMessage);
}

void Logger::setLevel(Level level)
{
    QMutexLocker lock(&mMutex);
    switch (level) {
    case ERROR:
        QLoggingCategory::setFilterRules(
            QStringLiteral("*=true\n*.warning=false\n*.info=false\n*.debug=false\nqt.*=false"));
        break;
    case WARNING:
        QLoggingCategory::setFilterRules(QStringLiteral("*=true\n*.info=false\n*.debug=false\nqt.*=false"));
        break;
    case INFO:
        QLoggingCategory::setFilterRules(QStringLiteral("*=true\n*.debug=false\nqt.*=false"));
        break;
    case DEBUG:
        QLoggingCategory::setFilterRules(QStringLiteral("*=true\nqt.*=false"));
        break;
    case TRACE:
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        break;
    }
}

void Logger::setLevel(int level)
{
    switch (level) {
    case ERROR:
        setLevel(ERROR);
        break;
    case WARNING:
        setLevel(WARNING);
        break;
    case DEBUG:
        setLevel(DEBUG);
        break;
    case TRACE:
        setLevel(TRACE);
        break;
    default:
        setLevel(INFO);
        break;
    }
}

void Logger::setSyslog(bool enabled)
{
    QMutexLocker lock(&mMutex);
    mSyslog = enabled;
}

void Logger::setStderr(bool enabled)
{
    QMutexLocker lock(&mMutex);
    mStderr = enabled;
}

void Logger::setColor(bool enabled)
{
    QMutexLocker lock(&mMutex);
    qSetMessagePattern(QString::fromLatin1(enabled ? c_colorPattern : c_plainPattern));
}

void Logger::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Logger *logger = instance();
    QMutexLocker lock(&logger->getMutex());

    const QByteArray text = qFormatLogMessage(type, context, oneLine(message)).toUtf8();
    const double elapsed = (realTimeMs() - logger->getStartTime()) / 1000.0;

    if (logger->getSyslog()) {
        switch (type) {
        case QtDebugMsg:
            syslog(LOG_DEBUG, "[%9.03f] [debug] %s", elapsed, text.constData());
            break;
        case QtInfoMsg:
            syslog(LOG_INFO, "[%9.03f] %s", elapsed, text.constData());
            break;
        case QtWarningMsg:
            syslog(LOG_WARNING, "[%9.03f] [warning] %s", elapsed, text.constData());
            break;
        case QtCriticalMsg:
            syslog(LOG_CRIT, "[%9.03f] [error] %s", elapsed, text.constData());
            break;
        case QtFatalMsg:
            syslog(LOG_ERR, "[%9.03f] [fatal] %s", elapsed, text.constData());
            break;
        }
    }
    if (logger->getStderr()) {
        std::fprintf(stderr, "[%9.03f] %s\n", elapsed, text.constData());
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace manager
