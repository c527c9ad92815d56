#include "IniFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>
#include <QtEndian>

#include <utility>

namespace {

enum Trait : uchar
{
    Space = 0x1,
    Special = 0x2
};

uchar traits(char ch)
{
    switch (ch) {
    case '\t':
    case ' ':
        return Space;
    case '\n':
    case '\r':
        return Space | Special;
    case '"':
    case ';':
    case '=':
    case '\\':
        return Special;
    default:
        return 0;
    }
}

// A value's raw bytes are UTF-8 when they are valid UTF-8 (what an editor
// writes); otherwise each byte is one Latin-1 character, as the toolkit reads
// them. Decided per value: one byte of another encoding elsewhere in the file
// (a hand edit in another editor) must not change how every other text reads.
// Our own writes are ASCII, every other character escaped.
class Decoder
{
public:
    Decoder(const char *data, int size)
    {
        QTextCodec::ConverterState state;
        QTextCodec::codecForMib(106)->toUnicode(data, size, &state);
        m_utf8 = state.invalidChars == 0 && state.remainingChars == 0;
    }

    QString operator()(const char *data, int size) const
    {
        return m_utf8 ? QString::fromUtf8(data, size) : QString::fromLatin1(data, size);
    }

private:
    bool m_utf8 = true;
};

bool isHex(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    return (ch | 0x20) - 'a' + 10;
}

// One logical line: leading blanks and comment lines skipped, a line break
// inside quotes or after a backslash kept, a ';' outside quotes ending it.
// lineStart/lineLen give the line, equalsPos its first '=' outside quotes.
bool readLine(const QByteArray &data, int &dataPos, int &lineStart, int &lineLen, int &equalsPos,
              bool &openQuote)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLen && (traits(data.at(lineStart)) & Space))
        ++lineStart;

    int i = lineStart;
    bool done = false;
    while (i < dataLen && !done) {
        char ch = data.at(i);
        while (!(traits(ch) & Special)) {
            if (++i == dataLen)
                break;
            ch = data.at(i);
        }
        if (i == dataLen)
            break;
        ++i;
        switch (ch) {
        case '=':
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == lineStart + 1) {
                ++lineStart;
            } else {
                // Nothing we or the settings class write holds a raw line
                // break inside quotes: a quote still open here is a line cut
                // short by a power loss. Read on, it would swallow every line
                // after it; the line ends here instead.
                openQuote = openQuote || inQuotes;
                --i;
                done = true;
            }
            break;
        case '\\':
            if (i < dataLen) {
                const char escaped = data.at(i++);
                if (i < dataLen) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        default: // ';'
            if (i == lineStart + 1) {
                while (i < dataLen && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < dataLen && (traits(data.at(i)) & Space))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                done = true;
            }
            break;
        }
    }
    dataPos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// "%XX" and "%UXXXX" are characters, a backslash is the key separator.
QString unescapeKey(const QByteArray &key, int from, int to)
{
    const Decoder decode(key.constData() + from, to - from);
    QString result;
    int run = from;
    const auto flush = [&](int upTo) {
        if (upTo > run)
            result += decode(key.constData() + run, upTo - run);
    };
    int i = from;
    while (i < to) {
        const char ch = key.at(i);
        if (ch == '\\') {
            flush(i);
            result += QLatin1Char('/');
            run = ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            ++i;
            continue;
        }
        int first = i + 1;
        int digits = 2;
        if (key.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits <= to ? key.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            ++i; // the '%' stays as it is
            continue;
        }
        flush(i);
        result += QChar(ushort(code));
        i = first + digits;
        run = i;
    }
    flush(to);
    return result;
}

// The value text: blanks around it dropped unless quoted, quotes removed,
// C-style escapes decoded, a comma kept as it stands.
QString unescapeValue(const QByteArray &str, int from, int to)
{
    const Decoder decode(str.constData() + from, to - from);
    static const char escapeCodes[][2]
        = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
           {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QString result;
    bool inQuotes = false;
    bool quoted = false;
    bool chop = true;
    int i = from;
    const auto skipBlanks = [&] {
        while (i < to && (str.at(i) == ' ' || str.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    int chopLimit = 0;
    while (i < to) {
        const char ch = str.at(i);
        if (ch == '\\') {
            if (++i >= to) {
                chop = false;
                break;
            }
            const char code = str.at(i++);
            bool simple = false;
            for (const auto &escape : escapeCodes) {
                if (code == escape[0]) {
                    result += QLatin1Char(escape[1]);
                    simple = true;
                    break;
                }
            }
            if (!simple && (code == 'x' || (code >= '0' && code <= '7'))) {
                const bool hex = code == 'x';
                if (!hex || (i < to && isHex(str.at(i)))) {
                    ushort value = hex ? 0 : ushort(code - '0');
                    while (i < to) {
                        const char digit = str.at(i);
                        if (hex && isHex(digit))
                            value = ushort((value << 4) + hexValue(digit));
                        else if (!hex && digit >= '0' && digit <= '7')
                            value = ushort((value << 3) + (digit - '0'));
                        else
                            break;
                        ++i;
                    }
                    result += QChar(value);
                }
            } else if (!simple && (code == '\n' || code == '\r') && i < to) {
                // A value continued on the next line.
                const char next = str.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = result.size();
            continue;
        }
        if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = result.size();
            }
            continue;
        }
        int j = i + 1;
        while (j < to && str.at(j) != '\\' && str.at(j) != '"')
            ++j;
        result += decode(str.constData() + i, j - i);
        i = j;
    }
    if (chop && !quoted) {
        int n = result.size();
        while (n > chopLimit
               && (result.at(n - 1) == QLatin1Char(' ') || result.at(n - 1) == QLatin1Char('\t')))
            --n;
        result.truncate(n);
    }
    return result;
}

// Whether a stored value may be read back: only values of a fixed size or read
// in bounded pieces. A list, map or polygon starts with a count the toolkit
// allocates for at once, so one damaged byte in a file could ask for more
// memory than there is and end the program. The numbers are those of the
// stream format the files are written in (the older one: the small number
// types of its extension range included).
bool decodable(const QByteArray &bytes)
{
    QDataStream peek(bytes);
    quint32 type = 0;
    peek >> type;
    if (peek.status() != QDataStream::Ok)
        return true; // too short to hold anything: reads as no value
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QColor:
        return true;
    case QMetaType::QStringList: {
        // What escapeValue() writes for a list of texts. Each text takes at
        // least its four-byte length: a count beyond what the bytes can hold
        // is damage, refused before anything is allocated for it.
        quint32 count = 0;
        peek >> count;
        return peek.status() == QDataStream::Ok && count <= quint32(bytes.size() - 8) / 4;
    }
    default:
        return type >= 129 && type <= 135; // long, short, char, their unsigned kinds, float
    }
}

// The toolkit's markers for values that are not plain texts.
QVariant toVariant(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
            QByteArray bytes = text.toLatin1().mid(text.at(1) == QLatin1Char('D') ? 10 : 9);
            if (!decodable(bytes)) {
                qWarning().noquote().nospace()
                    << "[IniFile] WARN: Ignoring a stored value of a kind not read back : type "
                    << qFromBigEndian<quint32>(bytes.constData());
                return QVariant();
            }
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            // The toolkit writes a time in the later stream format (dates of
            // eight bytes, the time zone kept), everything else in the first.
            stream.setVersion(text.at(1) == QLatin1Char('D') ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// Repeated, leading and trailing slashes go. Most keys have none: they are
// taken as they are, without the list and the texts a split would make.
QString normalizedKey(const QString &key)
{
    if (!key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/'))
        && !key.contains(QLatin1String("//")))
        return key;
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

IniFile::Result IniFile::read(const QByteArray &content, bool keepSpelling)
{
    Result result;
    int dataPos = content.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString section;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    while (readLine(content, dataPos, lineStart, lineLen, equalsPos, result.openQuote)) {
        const char first = content.at(lineStart);
        if (first == '[') {
            const int close = content.indexOf(']', lineStart);
            QByteArray name;
            if (close == -1 || close >= lineStart + lineLen) {
                result.malformed = true;
                name = content.mid(lineStart + 1, lineLen - 1);
            } else {
                name = content.mid(lineStart + 1, close - lineStart - 1);
            }
            name = name.trimmed();
            if (qstricmp(name.constData(), "general") == 0) {
                section.clear();
            } else {
                section = qstricmp(name.constData(), "%general") == 0
                    ? QString::fromLatin1(name.constData() + 1)
                    : unescapeKey(name, 0, name.size());
                section += QLatin1Char('/');
            }
            continue;
        }
        if (equalsPos == -1) {
            if (first != ';')
                result.malformed = true;
            continue;
        }
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (content.at(keyEnd - 1) == ' ' || content.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = normalizedKey(section + unescapeKey(content, lineStart, keyEnd));
        if (key.isEmpty()) {
            result.malformed = true;
            continue;
        }
        result.values.insert(key, toVariant(unescapeValue(content, equalsPos + 1, lineStart + lineLen)));
        if (keepSpelling)
            result.spelled.insert(key, content.mid(equalsPos + 1, lineStart + lineLen - equalsPos - 1));
    }
    return result;
}

namespace {

void appendHex(QByteArray &out, ushort ch)
{
    out += "\\x";
    out += QByteArray::number(ch, 16);
}

// The settings class's escaping of a value's text, but for quotes: where it
// would quote, the separators and the outer blanks are hex escapes. A hex
// digit after a hex escape is escaped too, or it would read as part of it.
QByteArray escapeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    bool escapeNextIfDigit = false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort ch = text.at(i).unicode();
        const bool hexDigit
            = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (escapeNextIfDigit && hexDigit) {
            appendHex(out, ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        case ';':
        case ',':
        case '=':
            appendHex(out, ch);
            escapeNextIfDigit = true;
            break;
        case ' ':
            if (i == 0 || i == text.size() - 1) {
                appendHex(out, ch);
                escapeNextIfDigit = true;
            } else {
                out += ' ';
            }
            break;
        default:
            if (ch <= 0x1f || ch >= 0x7f) {
                appendHex(out, ch);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    return out;
}

QString storedForm(const char *marker, const QVariant &value, QDataStream::Version version)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(version);
        stream << value;
    }
    return QLatin1String(marker) + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

} // namespace

QByteArray IniFile::escapeKey(const QString &key)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(key.size() + 8);
    for (const QChar c : key) {
        ushort ch = c.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xff) {
            result += '%';
            result += hexDigits[ch / 16];
            result += hexDigits[ch % 16];
        } else {
            result += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i, ch >>= 4)
                code[i] = hexDigits[ch % 16];
            result += QByteArray(code, 4);
        }
    }
    return result;
}

QByteArray IniFile::escapeValue(const QVariant &value)
{
    QString text;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        text = QStringLiteral("@Invalid()");
        break;
    case QMetaType::QString:
        text = value.toString();
        if (text.contains(QChar::Null))
            text = QStringLiteral("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        text = QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size())
            + QLatin1Char(')');
        break;
    }
    case QMetaType::QDateTime:
        return escapeValue(value.toDateTime());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        text = value.toString();
        break;
    default:
        text = storedForm("@Variant(", value, QDataStream::Qt_4_0);
    }
    return escapeText(text);
}

QByteArray IniFile::escapeValue(const QDateTime &value)
{
    // The settings class writes a time in the later stream format (dates of
    // eight bytes, the time zone kept).
    return escapeText(storedForm("@DateTime(", QVariant(value), QDataStream::Qt_5_6));
}

QByteArray IniFile::format(const QVariantMap &values, const QHash<QString, QByteArray> &spelled)
{
    // Bare keys first, in the settings class's "General" section; then one
    // section per first key part, in key order.
    QMap<QString, QByteArray> sections;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const auto kept = spelled.constFind(it.key());
        QByteArray &lines = sections[section];
        lines += escapeKey(it.key().mid(slash + 1));
        lines += '=';
        lines += kept != spelled.constEnd() ? *kept : escapeValue(it.value());
        lines += '\n';
    }
    QByteArray out;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!out.isEmpty())
            out += '\n';
        if (it.key().isEmpty())
            out += "[General]\n";
        else if (it.key().compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += "[%" + it.key().toLatin1() + "]\n";
        else
            out += '[' + escapeKey(it.key()) + "]\n";
        out += it.value();
    }
    return out;
}
