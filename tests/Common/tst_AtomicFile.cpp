#include "Common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Restores the process's umask when a case ends, passed or not.
struct UmaskScope
{
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) { }
    ~UmaskScope() { ::umask(m_old); }
    mode_t m_old;
};
} // namespace

// How a file of the device is replaced: whole, through its links, with the
// permissions a reader of its secrets expects.
class tst_AtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The installed program reaches files of its state folder through links
    // (events.ini beside the program): a save must write the target, not put
    // a plain file in the link's place and leave the target stale.
    void aLinkStaysALinkAndItsTargetIsWritten()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("state/gui.conf"));
        const QString link = dir.filePath(QStringLiteral("gui.conf"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state"))));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[gui]\nlocale=el_GR\n");
        old.close();
        QVERIFY(QFile::link(target, link));

        QString error;
        QVERIFY2(AtomicFile::replace(link, "[gui]\nlocale=en_US\n", AtomicFile::Secret, &error),
                 qPrintable(error));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), QByteArray("[gui]\nlocale=en_US\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList {link.section('/', -1)});
    }

    void permissions_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("existing"); // 0: a new file
        QTest::addColumn<bool>("secret");
        QTest::addColumn<int>("expected");
        QTest::newRow("new file, umask 022") << 022 << 0 << false << 0644;
        QTest::newRow("new file, umask 077") << 077 << 0 << false << 0600;
        // The configuration holds the broker's password and the PIN.
        QTest::newRow("new secret, umask 022") << 022 << 0 << true << 0640;
        QTest::newRow("new secret, the unit's umask 027") << 027 << 0 << true << 0640;
        // What an operator chose for an existing file stays.
        QTest::newRow("existing 0600") << 022 << 0600 << true << 0600;
        QTest::newRow("existing 0664") << 077 << 0664 << false << 0664;
    }

    void permissions()
    {
        QFETCH(int, mask);
        QFETCH(int, existing);
        QFETCH(bool, secret);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.conf"));
        if (existing != 0) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existing)), 0);
        }
        const UmaskScope scope {mode_t(mask)};
        QString error;
        QVERIFY2(
            AtomicFile::replace(path, "x=1\n", secret ? AtomicFile::Secret : AtomicFile::NoOption, &error),
            qPrintable(error));
        QCOMPARE(int(modeOf(path)), expected);
    }

    // A replace that cannot finish leaves the old file as it was and nothing
    // beside it.
    void aFailedReplaceKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.conf"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QString error;
        QVERIFY(!AtomicFile::replace(path, "x=1\n", AtomicFile::NoOption, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("gui.conf")});
    }

    // A card that takes only part of the new text (full, or here a limit on
    // the size of a file): the replace fails and the old file stays whole,
    // never cut short or emptied.
    void aWriteTheCardRefusesKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.conf"));
        const QByteArray old = "[gui]\nsettingsPin=4826\n";
        QVERIFY(AtomicFile::replace(path, old, AtomicFile::Secret, nullptr));

        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool replaced = AtomicFile::replace(path, QByteArray(4096, 'x'), AtomicFile::Secret, &error);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!replaced);
        QVERIFY2(error.contains(QLatin1String("cannot write")), qPrintable(error));
        QCOMPARE(readAll(path), old);
    }
};

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_AtomicFile.moc"
