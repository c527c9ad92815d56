#include "Config.h"

#include "IniFile.h"
#include "Logger.h"
#include "StaleTemporaries.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonValue>
#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace {
const QString c_separator = QStringLiteral("------------------------------------------------------------");
const QString c_logPrefix = QStringLiteral("[Config] ");
const QStringList c_booleanKeys {QStringLiteral("log/syslog"), QStringLiteral("log/stderr"),
                                 QStringLiteral("log/color"), QStringLiteral("gui/showCursor"),
                                 QStringLiteral("gui/showErrorDesc")};
// Saves remembered as ours: enough for those queued behind a slow card.
constexpr int c_ownWritesKept = 8;

// What a value of a key may be. Numbers are whole and within [min, max]; a
// text (any value, as text) is at most maxLength characters long.
struct Limit
{
    int maxLength = 1024;
    bool number = false;
    qint64 min = 0;
    qint64 max = 0;
};

Limit text(int maxLength)
{
    return Limit {maxLength, false, 0, 0};
}

Limit number(qint64 min, qint64 max)
{
    return Limit {32, true, min, max};
}

// Timers hold an int of milliseconds: the delays stay within what they can
// count, so no reader has to guard an overflow of its own.
const QHash<QString, Limit> &limits()
{
    static const QHash<QString, Limit> table {
        {QStringLiteral("log/level"), number(INT_MIN, INT_MAX)},
        {QStringLiteral("log/syslog"), text(16)},
        {QStringLiteral("log/stderr"), text(16)},
        {QStringLiteral("log/color"), text(16)},
        {QStringLiteral("mqtt/host"), text(255)},
        {QStringLiteral("mqtt/port"), number(1, 65535)},
        {QStringLiteral("mqtt/username"), text(256)},
        {QStringLiteral("mqtt/password"), text(256)},
        {QStringLiteral("mqtt/base"), text(256)},
        {QStringLiteral("gui/settingsPin"), text(32)},
        {QStringLiteral("gui/showCursor"), text(16)},
        {QStringLiteral("gui/deviceId"), text(4096)},
        {QStringLiteral("gui/locale"), text(64)},
        {QStringLiteral("gui/displayOffMin"), number(0, INT_MAX / 60000)},
        {QStringLiteral("gui/shutdownDelaySec"), number(0, INT_MAX / 1000)},
        {QStringLiteral("gui/showErrorDesc"), text(16)},
        {QStringLiteral("gui/screenSaverBg"), text(64)},
        {QStringLiteral("gui/screenSaverImg"), text(2048)},
        {QStringLiteral("gui/animSwitchSec"), number(0, INT_MAX)},
        {QStringLiteral("topics/barcode"), text(256)},
        {QStringLiteral("topics/blm"), text(256)},
        {QStringLiteral("topics/board"), text(256)},
        {QStringLiteral("topics/inspector"), text(256)},
        {QStringLiteral("topics/network"), text(256)},
        {QStringLiteral("topics/device"), text(256)},
    };
    return table;
}

// Why a broker client may not give a key this value; empty when it may. A
// file path is the device's own business (the device id is written to its
// path, and the start-up cleanup deletes files beside it): the configuration
// file and the command line set those. Keys this program does not know may be
// another program's, paths for all we can tell.
//
// The connection keys are refused too: one set sent to the whole fleet would
// move every device off the broker it is reached through, and nothing could
// reach it again to undo that. A PIN must be one the PIN page can type, or
// one set would lock every technician out.
QString remoteRefusal(const QString &key, const QVariant &value)
{
    if (!limits().contains(key))
        return QStringLiteral("not a setting of this program");
    if (key == QLatin1String("gui/deviceId"))
        return QStringLiteral("a file path, set only in the configuration file or on the command line");
    if (key == QLatin1String("gui/screenSaverImg") && !value.toString().startsWith(QLatin1String("qrc:/")))
        return QStringLiteral("only an image built into the program (qrc:/...) may be set over the broker");
    if (key.startsWith(QLatin1String("mqtt/")) || key.startsWith(QLatin1String("topics/")))
        return QStringLiteral("a connection setting, set only on the device (the broker could not reach it "
                              "again to undo it)");
    if (key == QLatin1String("gui/settingsPin")) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (value.userType() != QMetaType::QString || !digits.match(value.toString()).hasMatch())
            return QStringLiteral("a PIN is digits only, as the PIN page types them");
    }
    return {};
}

// A whole number, as the readers will see it. A fraction is refused whatever
// its source: saved, it would come back from the file as a text no reader
// takes for a number.
bool wholeNumber(const QVariant &value, qint64 *result)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18 || d != std::floor(d))
            return false;
        *result = qint64(d);
        return true;
    }
    case QMetaType::Bool:
        *result = value.toBool() ? 1 : 0;
        return true;
    default: {
        bool ok = false;
        *result = value.toString().toLongLong(&ok);
        return ok;
    }
    }
}

// A value read from the file is a text: a number or a boolean of our own
// goes out as one all the same, so a reader of the published configuration
// finds the port a number whichever way it was last set.
QJsonValue jsonValue(const QString &key, const QVariant &value)
{
    qint64 number = 0;
    if (limits().value(key).number && value.userType() == QMetaType::QString && wholeNumber(value, &number))
        return QJsonValue(number);
    if (value.userType() == QMetaType::QString && c_booleanKeys.contains(key)) {
        const QString text = value.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return QJsonValue(text == QLatin1String("true"));
    }
    return QJsonValue::fromVariant(value);
}

// Whether a value's spelling, moved to a line of its own, still reads as the
// same value there: one line, its quotes closed, no backslash joining it to
// the next line (a damaged file can hold a quote that is never closed, which
// elsewhere would swallow the lines after it).
bool readsTheSameAlone(const QByteArray &spelling)
{
    bool quoted = false;
    for (int i = 0; i < spelling.size(); ++i) {
        char ch = spelling.at(i);
        if (ch == '\\') {
            if (++i == spelling.size()) {
                return false;
            }
            ch = spelling.at(i);
        } else if (ch == '"') {
            quoted = !quoted;
        }
        if (ch == '\n' || ch == '\r') {
            return false;
        }
    }
    return !quoted;
}
} // namespace

Config::Config(const QString &filename, const QVariantMap &defaults, QObject *parent)
    : QObject(parent), m_filename(filename), m_settings(defaults), m_defaults(defaults)
{
    connect(&m_writer, &BackgroundWriter::replaced, this, &Config::onSaved);
    // Leftovers of a save cut short by a power loss.
    StaleTemporaries::remove(m_filename, c_logPrefix);
    if (!QFileInfo::exists(m_filename)) {
        qWarning().noquote().nospace() << "[Config] Creating default config file : " << m_filename;
        save();
        // Watched from the start, so there before the watch begins.
        waitForFiles();
    }
    load();
    connect(&m_watch, &QFileSystemWatcher::fileChanged, this, &Config::onFileChanged);
    connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, &Config::onDirectoryChanged);
    watchFile();
}

Config::~Config() = default;

QVariant Config::get(const QString &key) const
{
    const auto override = m_overrides.constFind(key);
    if (override != m_overrides.constEnd()) {
        return *override;
    }
    const auto fallback = m_defaults.constFind(key);
    if (fallback != m_defaults.constEnd()) {
        return m_settings.value(key, *fallback);
    }
    return m_settings.value(key);
}

void Config::set(const QString &key, const QVariant &value)
{
    const auto current = m_settings.constFind(key);
    if (current != m_settings.constEnd() && *current == value) {
        return;
    }
    if (!accepts(key, value)) {
        return;
    }
    // A value chosen while running beats the one given on the command line.
    m_overrides.remove(key);
    m_settings.insert(key, value);
    // Saved first: whoever hears of the change and tells others (the
    // published configuration) waits for this save, not the one before it.
    save();
    emit configChanged(QVariantMap {{key, value}});
}

void Config::addDefaults(const QVariantMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        m_defaults.insert(it.key(), it.value());
    }
}

void Config::addOverrides(const QVariantMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        m_overrides.insert(it.key(), it.value());
    }
}

void Config::print() const
{
    const QStringList names = keys();
    int width = 0;
    for (const QString &key : names) {
        width = qMax(width, key.size());
    }

    qInfo().noquote().nospace() << "[Config] " << c_separator;
    qInfo().noquote().nospace() << "[Config]  SETTINGS (" << m_filename << ")";
    qInfo().noquote().nospace() << "[Config] " << c_separator;
    for (const QString &key : names) {
        QString value = get(key).toString();
        if (manager::Logger::isSecret(key) && !value.isEmpty()) {
            value = manager::Logger::secretMask();
        }
        value = manager::Logger::masked(value);
        qInfo().noquote().nospace()
            << QStringLiteral("[Config]  %1 : %2").arg(key.leftJustified(width), value);
    }
    qInfo().noquote().nospace() << "[Config] " << c_separator;
}

QJsonObject Config::toJson() const
{
    QJsonObject result;
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        // A key outside any section has no place in the two-level form.
        if (parts.size() < 2) {
            continue;
        }
        QJsonObject section = result.value(parts.at(0)).toObject();
        section.insert(parts.at(1), jsonValue(it.key(), it.value()));
        result.insert(parts.at(0), section);
    }
    return result;
}

QJsonObject Config::toMaskedJson() const
{
    QJsonObject result = toJson();
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        if (parts.size() < 2 || !manager::Logger::isSecret(it.key()) || it.value().toString().isEmpty())
            continue;
        QJsonObject section = result.value(parts.at(0)).toObject();
        section.insert(parts.at(1), manager::Logger::secretMask());
        result.insert(parts.at(0), section);
    }
    return result;
}

QString Config::secretPlaceholder()
{
    return manager::Logger::secretMask();
}

Config &Config::fromJson(const QJsonObject &json, QMap<QString, QString> *refused)
{
    QVariantMap changes;
    QVariantMap flat;
    for (auto section = json.constBegin(); section != json.constEnd(); ++section) {
        if (!section.value().isObject()) {
            continue;
        }
        const QJsonObject members = section.value().toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            const QString key = section.key() + QLatin1Char('/') + member.key();
            // Remote configuration may change keys, never add them.
            if (!m_settings.contains(key)) {
                continue;
            }
            const QJsonValue value = member.value();
            // Every setting is a number, a boolean or a text; a null, list or
            // object would land in the file as an unreadable blob.
            if (!value.isBool() && !value.isDouble() && !value.isString()) {
                qWarning().noquote().nospace()
                    << "[Config] WARN: Ignoring value that is not a number, boolean or "
                       "text for : "
                    << key;
                continue;
            }
            flat.insert(key, value.toVariant());
        }
    }
    for (auto it = flat.constBegin(); it != flat.constEnd(); ++it) {
        // What was read from the published configuration and sent back as it
        // was changes nothing, the masked secrets included.
        if (m_settings.value(it.key()) == it.value()
            || (manager::Logger::isSecret(it.key()) && it.value().userType() == QMetaType::QString
                && it.value().toString() == manager::Logger::secretMask())) {
            continue;
        }
        const QString refusal = remoteRefusal(it.key(), it.value());
        if (!refusal.isEmpty()) {
            QString kept = get(it.key()).toString();
            if (manager::Logger::isSecret(it.key()) && !kept.isEmpty()) {
                kept = manager::Logger::secretMask();
            }
            qWarning().noquote().nospace()
                << "[Config] WARN: Refusing " << manager::Logger::payload(it.key())
                << " over the broker : " << refusal << " (keeping " << manager::Logger::payload(kept) << ")";
            if (refused)
                refused->insert(it.key(), refusal);
            continue;
        }
        if (!accepts(it.key(), it.value())) {
            if (refused)
                refused->insert(it.key(), QStringLiteral("not a value this setting takes"));
            continue;
        }
        m_settings.insert(it.key(), it.value());
        changes.insert(it.key(), it.value());
    }
    if (!changes.isEmpty()) {
        save();
        emit configChanged(changes);
    }
    return *this;
}

void Config::onFileChanged(const QString &path)
{
    Q_UNUSED(path)
    QByteArray content;
    const QVariantMap values = readFile(nullptr, &content);
    // Our own save landing is no edit; and while a later save of ours waits
    // for the disk, the file still holds an earlier one whose values are not
    // to be taken back in.
    if (m_ownWrites.contains(content)) {
        watchFile();
        return;
    }
    m_ownWrites.clear();
    takeInEdit(values);
    // An editor that saves by writing a new file and renaming it over the old
    // one leaves the watch on the old, deleted file.
    watchFile();
}

// Only what the edit changed in the file is taken: a value set here whose
// save still waits for the card is not in the file yet, and an editor that
// started from the file as it was must not take it back. The save that
// waits finds the file changed, and is made again with both.
void Config::takeInEdit(const QVariantMap &values)
{
    QVariantMap edited;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto before = m_fileValues.constFind(it.key());
        if (before == m_fileValues.constEnd() || *before != it.value())
            edited.insert(it.key(), it.value());
    }
    m_fileValues = values;
    const QVariantMap changes = takeIn(edited);
    if (changes.isEmpty())
        return;
    // A save of ours already on its way was made without the edit, and
    // would put the file back as it was: one more, after it, holds both.
    if (m_savedTicket < m_saveTicket)
        save();
    emit configFileChanged();
    emit configChanged(changes);
}

void Config::onDirectoryChanged(const QString &path)
{
    Q_UNUSED(path)
    if (QFileInfo::exists(m_filename)) {
        onFileChanged(m_filename);
    }
}

QVariantMap Config::readFile(QHash<QString, QByteArray> *spelled, QByteArray *raw) const
{
    QFile file(m_filename);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote().nospace()
            << "[Config] WARN: Cannot read config file : " << m_filename << " (" << file.errorString() << ")";
        return {};
    }
    const QByteArray content = file.readAll();
    file.close();
    if (raw) {
        *raw = content;
    }

    // Parsed from the bytes just read, in place: the toolkit's reader would
    // answer from a cache it renews only when size or time stamp change, and
    // no copy of the file (secrets included) is made anywhere else.
    const IniFile::Result result = IniFile::read(content, spelled != nullptr);
    if (result.malformed) {
        qWarning().noquote().nospace()
            << "[Config] WARN: Skipped malformed lines of config file : " << m_filename;
    }
    if (spelled) {
        *spelled = result.spelled;
    }
    return result.values;
}

QVariantMap Config::takeIn(const QVariantMap &values)
{
    QVariantMap changes;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto current = m_settings.constFind(it.key());
        if (current != m_settings.constEnd() && *current == it.value()) {
            continue;
        }
        if (!accepts(it.key(), it.value())) {
            continue;
        }
        m_settings.insert(it.key(), it.value());
        changes.insert(it.key(), it.value());
    }
    return changes;
}

QPair<qint64, qint64> Config::numberRange(const QString &key)
{
    const Limit limit = limits().value(key);
    return limit.number ? qMakePair(limit.min, limit.max) : qMakePair(qint64(0), qint64(0));
}

bool Config::accepts(const QString &key, const QVariant &value) const
{
    const Limit limit = limits().value(key);
    const QString text = value.toString();
    QString reason;
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList || type == QMetaType::QVariantMap
        || type == QMetaType::QVariantHash || type == QMetaType::QByteArrayList) {
        // A setting is a number, a boolean or a text: a list would be stored
        // in a form no reader of ours takes back.
        reason = QStringLiteral("a list, not a number, boolean or text");
    } else if (text.size() > limit.maxLength) {
        reason = QStringLiteral("%1 characters, more than %2").arg(text.size()).arg(limit.maxLength);
    } else if (limit.number) {
        qint64 number = 0;
        if (!wholeNumber(value, &number)) {
            reason = QStringLiteral("not a whole number : ") + manager::Logger::payload(text);
        } else if (number < limit.min || number > limit.max) {
            reason = QStringLiteral("%1 is out of range %2..%3").arg(number).arg(limit.min).arg(limit.max);
        }
    }
    if (reason.isEmpty()) {
        return true;
    }
    QString kept = get(key).toString();
    if (manager::Logger::isSecret(key) && !kept.isEmpty()) {
        kept = manager::Logger::secretMask();
    }
    qWarning().noquote().nospace() << "[Config] WARN: Refusing " << manager::Logger::payload(key) << " : "
                                   << reason << " (keeping " << manager::Logger::payload(kept) << ")";
    return false;
}

void Config::load()
{
    m_fileValues = readFile();
    const QVariantMap changes = takeIn(m_fileValues);
    if (!changes.isEmpty()) {
        emit configChanged(changes);
    }
}

// What the file holds is read once, so that keys of other programs stay and
// every value we did not change goes back as the file spells it, where that
// spelling reads the same on a line of its own: the reader gives no value for
// stored lists, maps and the like (their counts are not to be trusted), and a
// list another program stored as "a, b" reads as one text, so written from
// what was read they would change. The rest is written from our settings; the
// new text replaces the file in the background.
void Config::save()
{
    QHash<QString, QByteArray> spelled;
    QByteArray before;
    QVariantMap values = readFile(&spelled, &before);
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        const auto stored = values.constFind(it.key());
        const bool unchanged = stored != values.constEnd() && stored->userType() == it.value().userType()
            && *stored == it.value();
        if (!unchanged) {
            values.insert(it.key(), it.value());
            spelled.remove(it.key());
        }
    }
    for (auto it = spelled.begin(); it != spelled.end();) {
        it = readsTheSameAlone(it.value()) ? std::next(it) : spelled.erase(it);
    }
    const QByteArray content = IniFile::format(values, spelled);
    m_ownWrites.append(content);
    while (m_ownWrites.size() > c_ownWritesKept) {
        m_ownWrites.removeFirst();
    }
    m_saving.insert(++m_saveTicket, content);
    // It holds the broker's password and the PIN. What the file held when
    // this was made is all it may replace: an edit that came in between is
    // merged, not overwritten.
    m_writer.replace(m_filename, content, AtomicFile::Secret, m_saveTicket,
                     QByteArrayList {before.isNull() ? QByteArray("") : before});
}

void Config::whenWritten(QObject *context, std::function<void(bool ok)> done)
{
    if (m_savedTicket >= m_saveTicket) {
        done(m_saveError.isEmpty());
        return;
    }
    m_waiting.append({m_saveTicket, QPointer<QObject>(context), std::move(done)});
}

bool Config::waitForFiles()
{
    while (m_savedTicket < m_saveTicket) {
        m_writer.waitForFiles();
        // The outcome arrives as a queued signal: handle it now (a changed
        // file is merged and written again, so wait on).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    return m_saveError.isEmpty();
}

void Config::onSaved(const QString &path, quint64 ticket, BackgroundWriter::Outcome outcome,
                     const QString &error)
{
    Q_UNUSED(path)
    const QByteArray content = m_saving.value(ticket);
    for (auto it = m_saving.begin(); it != m_saving.end();)
        it = it.key() <= ticket ? m_saving.erase(it) : std::next(it);
    if (outcome == BackgroundWriter::Changed) {
        qWarning().noquote().nospace()
            << "[Config] WARN: Config file changed while a save waited : " << m_filename
            << "; merging the edit and saving again";
        QByteArray now;
        const QVariantMap values = readFile(nullptr, &now);
        if (!m_ownWrites.contains(now))
            takeInEdit(values);
        save();
        watchFile();
        return;
    }
    const bool ok = outcome == BackgroundWriter::Written;
    if (ok)
        m_fileValues = IniFile::read(content).values;
    if (ok && !m_saveError.isEmpty()) {
        qInfo().noquote().nospace() << "[Config] Config file saved again : " << m_filename;
    } else if (!ok && m_saveError.isEmpty()) {
        qCritical().noquote().nospace() << "[Config] ERROR: Cannot save config file : " << m_filename << " ("
                                        << error << "); it keeps what it held before";
    }
    const QString saveError = ok ? QString() : error;
    if (saveError != m_saveError) {
        m_saveError = saveError;
        emit saveErrorChanged();
    }
    m_savedTicket = qMax(m_savedTicket, ticket);
    // Answers wait for the save of what they answer, and go in the order asked.
    while (!m_waiting.isEmpty() && m_waiting.first().ticket <= m_savedTicket) {
        const Waiting waiting = m_waiting.takeFirst();
        if (waiting.context)
            waiting.done(m_saveError.isEmpty());
    }
    // A file replaced by a rename drops out of the watch.
    watchFile();
}

void Config::watchFile()
{
    const QFileInfo info(m_filename);
    if (info.exists()) {
        if (!info.isDir() && !m_watch.files().contains(m_filename)) {
            m_watch.addPath(m_filename);
        }
        const QStringList directories = m_watch.directories();
        if (!directories.isEmpty()) {
            m_watch.removePaths(directories);
        }
        return;
    }
    // Some editors delete the file before writing the new one: wait in its
    // folder until it is back.
    const QString directory = QFileInfo(m_filename).absolutePath();
    if (!m_watch.directories().contains(directory) && QFileInfo(directory).isDir()) {
        qWarning().noquote().nospace()
            << "[Config] WARN: Config file missing, waiting for it : " << m_filename;
        m_watch.addPath(directory);
    }
}

#include "moc_Config.cpp"
