#pragma once

#include "BackgroundWriter.h"

#include <QByteArrayList>
#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// Every setting of the process: built-in defaults, the configuration file
// (native INI form) and command-line overrides. Reads give the effective
// value; writes go to the file at once, on a thread of their own so a slow
// card never holds up the screens; edits of the file by other programs are
// followed and reported.
class Config : public QObject
{
    Q_OBJECT

public:
    Config(const QString &filename, const QVariantMap &defaults, QObject *parent = nullptr);
    ~Config() override;

    QString filename() const { return m_filename; }
    QVariantMap defaults() const { return m_defaults; }
    QStringList keys() const { return m_settings.keys(); }

    QVariant get(const QString &key) const;
    void set(const QString &key, const QVariant &value);

    void addDefaults(const QVariantMap &map);
    void addOverrides(const QVariantMap &map);

    void print() const;

    // The whole numbers a key takes ({0, 0} for a key that is not a number),
    // so a screen offers the range the store accepts.
    static QPair<qint64, qint64> numberRange(const QString &key);

    QJsonObject toJson() const;
    // toJson with every secret that is not empty shown as secretPlaceholder():
    // what the broker's clients may read.
    QJsonObject toMaskedJson() const;
    // Applies a configuration sent over the broker. Only keys a remote client
    // may change are taken (no file paths, no connection settings, nothing
    // this program does not know); a secret given as the placeholder stays as
    // it is. refused, if given, receives each key not taken with the reason,
    // before anyone hears of the change.
    Config &fromJson(const QJsonObject &json, QMap<QString, QString> *refused = nullptr);
    static QString secretPlaceholder();

    // Why the last save did not reach the file (which then keeps what it
    // held), empty once one did.
    QString saveError() const { return m_saveError; }
    // done(ok) runs once every save asked for so far has reached the card or
    // failed (at once when none waits): what answers a change waits for it.
    void whenWritten(QObject *context, std::function<void(bool ok)> done);
    // The same, waiting here: true when the file holds every setting.
    bool waitForFiles();

Q_SIGNALS:
    void configChanged(QVariantMap changes);
    void configFileChanged();
    void saveErrorChanged();

private Q_SLOTS:
    void onFileChanged(const QString &path);
    void onDirectoryChanged(const QString &path);
    void onSaved(const QString &path, quint64 ticket, BackgroundWriter::Outcome outcome,
                 const QString &error);

private:
    // spelled, if given, receives each value as the file spells it; content
    // the bytes read.
    QVariantMap readFile(QHash<QString, QByteArray> *spelled = nullptr, QByteArray *content = nullptr) const;
    QVariantMap takeIn(const QVariantMap &values);
    void takeInEdit(const QVariantMap &values);
    // False, with a warning, for a value out of the key's range or too long.
    bool accepts(const QString &key, const QVariant &value) const;
    void load();
    void save();
    void watchFile();

    QString m_filename;
    QVariantMap m_settings;
    QVariantMap m_defaults;
    QVariantMap m_overrides;
    QFileSystemWatcher m_watch;
    BackgroundWriter m_writer;
    // What our latest saves wrote: the file holding one of them is no edit.
    QByteArrayList m_ownWrites;
    QString m_saveError;
    // What the file is known to hold: an outside edit is what differs from it.
    QVariantMap m_fileValues;
    quint64 m_saveTicket = 0; // the latest save asked for
    quint64 m_savedTicket = 0; // the latest one that reached the card or failed
    QMap<quint64, QByteArray> m_saving; // content of the saves on their way
    struct Waiting
    {
        quint64 ticket;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    QList<Waiting> m_waiting;
};
