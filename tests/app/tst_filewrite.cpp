// Writing a data file keeps the file itself: owner, group, mode, symlink and
// hard links, also where the writer may not touch the folder or the owner.
// The permission cases run in a forked child as the user nobody, since root
// passes every permission check.
#include "app/DataFiles.h"
#include "app/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

Account nobody()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? Account{pw->pw_uid, pw->pw_gid} : Account{};
}

struct ChildResult {
    bool ran = false;
    bool ok = false;
    QString error;
};

// work in a forked child, optionally as nobody and with a limit on the size of
// files it may write (a write past it fails as a full disk would). work returns
// whether it succeeded and the text it would show.
template <typename Work>
ChildResult runInChild(Work work, bool asNobody, rlim_t sizeLimit = RLIM_INFINITY)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const Account account = nobody();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{sizeLimit, sizeLimit};
        if (sizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(101);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(102);
        QString error;
        const bool ok = work(&error);
        const QByteArray bytes = error.toUtf8();
        if (::write(channel[1], bytes.constData(), size_t(bytes.size())) < 0)
            ::_exit(103);
        ::_exit(ok ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray reply;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        reply.append(buffer, qsizetype(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildResult result;
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    result.ok = result.ran && WEXITSTATUS(status) == 0;
    result.error = QString::fromUtf8(reply);
    return result;
}

ChildResult writeInChild(const QString &path, const QByteArray &data, bool asNobody, rlim_t sizeLimit = RLIM_INFINITY)
{
    return runInChild([&](QString *error) { return TextFile::writeAll(path, data, error); }, asNobody, sizeLimit);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

class TestFileWrite : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void keepsOwnerGroupAndMode();
    void symlinkStaysALink();
    void hardLinksShareTheContent();
    void unwritableFolderAsNobody();
    void foreignOwnerAsNobody();
    void unwritableFileIsNotReplaced();
    void failedWriteKeepsOldContent_data();
    void failedWriteKeepsOldContent();
    void failedBackupKeepsOldCopy();

private:
    // A folder under a fresh temporary directory that nobody can reach.
    QString folder(mode_t mode);

    QScopedPointer<QTemporaryDir> m_root;
};

void TestFileWrite::init()
{
    if (::geteuid() != 0 || nobody().uid == 0)
        QSKIP("needs root and a user nobody to try other users' rights");
    m_root.reset(new QTemporaryDir);
    QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
}

QString TestFileWrite::folder(mode_t mode)
{
    const QString path = m_root->filePath(QStringLiteral("conf"));
    QDir().mkdir(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

void TestFileWrite::keepsOwnerGroupAndMode()
{
    const QString dir = folder(0755);
    const QString file = dir + QStringLiteral("/sip.conf");
    TestFiles::write(file, "old\r\n");
    const Account other = nobody();
    QVERIFY(::chown(QFile::encodeName(file).constData(), other.uid, other.gid) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);

    QString error;
    QVERIFY2(TextFile::writeAll(file, "new\r\n", &error), qPrintable(error));
    const struct stat st = statOf(file);
    QCOMPARE(st.st_uid, other.uid);
    QCOMPARE(st.st_gid, other.gid);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(TestFiles::read(file), QByteArray("new\r\n"));
    // Nothing left behind next to it.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sip.conf")});
}

void TestFileWrite::symlinkStaysALink()
{
    const QString dir = folder(0755);
    QDir(dir).mkdir(QStringLiteral("managed"));
    TestFiles::write(dir + QStringLiteral("/managed/sip.conf"), "old\r\n");
    ::chmod(QFile::encodeName(dir + QStringLiteral("/managed/sip.conf")).constData(), 0600);
    const QString link = dir + QStringLiteral("/sip.conf");
    QVERIFY(::symlink("managed/sip.conf", QFile::encodeName(link).constData()) == 0);
    const QString dangling = dir + QStringLiteral("/extensions.conf");
    QVERIFY(::symlink("managed/extensions.conf", QFile::encodeName(dangling).constData()) == 0);

    QVERIFY(TextFile::writeAll(link, "new\r\n"));
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(QFile::symLinkTarget(link), dir + QStringLiteral("/managed/sip.conf"));
    QCOMPARE(TestFiles::read(dir + QStringLiteral("/managed/sip.conf")), QByteArray("new\r\n"));
    QCOMPARE(statOf(dir + QStringLiteral("/managed/sip.conf")).st_mode & 07777, mode_t(0600));

    // A link to a file not there yet creates the target, not a file in the link's place.
    QVERIFY(TextFile::writeAll(dangling, "[office]\r\n"));
    QVERIFY(S_ISLNK(statOf(dangling).st_mode));
    QCOMPARE(TestFiles::read(dir + QStringLiteral("/managed/extensions.conf")), QByteArray("[office]\r\n"));
}

void TestFileWrite::hardLinksShareTheContent()
{
    const QString dir = folder(0755);
    const QString file = dir + QStringLiteral("/sip.conf");
    const QString other = dir + QStringLiteral("/sip.conf.link");
    TestFiles::write(file, "a much longer old content\r\n");
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
    const ino_t inode = statOf(file).st_ino;

    QVERIFY(TextFile::writeAll(file, "new\r\n"));
    QCOMPARE(statOf(file).st_ino, inode);
    QCOMPARE(statOf(file).st_nlink, nlink_t(2));
    QCOMPARE(TestFiles::read(other), QByteArray("new\r\n"));
}

void TestFileWrite::unwritableFolderAsNobody()
{
    const QString dir = folder(0755);
    const QString file = dir + QStringLiteral("/sip.conf");
    TestFiles::write(file, "old content, longer than the new one\r\n");
    const Account user = nobody();
    QVERIFY(::chown(QFile::encodeName(file).constData(), user.uid, user.gid) == 0);
    const ino_t inode = statOf(file).st_ino;

    // nobody may write the file but not the root-owned folder: written in place.
    ChildResult result = writeInChild(file, "new\r\n", true);
    QVERIFY(result.ran);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(TestFiles::read(file), QByteArray("new\r\n"));
    QCOMPARE(statOf(file).st_ino, inode);
    QCOMPARE(statOf(file).st_uid, user.uid);

    // A new file cannot be made there at all.
    result = writeInChild(dir + QStringLiteral("/new.conf"), "x", true);
    QVERIFY(result.ran);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("нет доступа"));
}

void TestFileWrite::foreignOwnerAsNobody()
{
    // nobody may write both the folder and the file, but cannot give a new
    // file root as its owner: written in place, so root stays the owner.
    const QString dir = folder(0777);
    const QString file = dir + QStringLiteral("/sip.conf");
    TestFiles::write(file, "old\r\n");
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
    const ino_t inode = statOf(file).st_ino;

    const ChildResult result = writeInChild(file, "new and longer\r\n", true);
    QVERIFY(result.ran);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(TestFiles::read(file), QByteArray("new and longer\r\n"));
    QCOMPARE(statOf(file).st_ino, inode);
    QCOMPARE(statOf(file).st_uid, uid_t(0));
    QCOMPARE(statOf(file).st_mode & 07777, mode_t(0666));
}

void TestFileWrite::unwritableFileIsNotReplaced()
{
    // The folder would allow a rename, but the file is not nobody's to write.
    const QString dir = folder(0777);
    const QString file = dir + QStringLiteral("/sip.conf");
    TestFiles::write(file, "old\r\n");
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);

    const ChildResult result = writeInChild(file, "new\r\n", true);
    QVERIFY(result.ran);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("нет доступа"));
    QCOMPARE(TestFiles::read(file), QByteArray("old\r\n"));
}

void TestFileWrite::failedWriteKeepsOldContent_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("note");
    // As root the new content goes to a new file that is never renamed; as
    // nobody in a locked folder the file is written in place and restored.
    QTest::newRow("replacing by rename") << false << QString();
    QTest::newRow("in place, restored") << true << QStringLiteral(" (прежнее содержимое файла восстановлено)");
}

void TestFileWrite::failedWriteKeepsOldContent()
{
    QFETCH(bool, asNobody);
    QFETCH(QString, note);
    const QString dir = folder(0755);
    const QString file = dir + QStringLiteral("/sip.conf");
    const QByteArray old("[100]\r\ncontext=office\r\n");
    TestFiles::write(file, old);
    QVERIFY(::chown(QFile::encodeName(file).constData(), nobody().uid, nobody().gid) == 0);

    const ChildResult result = writeInChild(file, QByteArray(4096, 'x'), asNobody, 100);
    QVERIFY(result.ran);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QString::fromLocal8Bit(strerror(EFBIG)) + note);
    QCOMPARE(TestFiles::read(file), old);
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sip.conf")});
}

void TestFileWrite::failedBackupKeepsOldCopy()
{
    // The disk fills while the backup of a grown base is written: the copy of
    // the last load stays, the base itself is untouched, and the message names
    // the copy and the reason.
    const QString dir = folder(0755);
    const QString base = dir + QStringLiteral("/sip.conf");
    const QByteArray grown = "[100]\r\ncontext=office\r\n" + QByteArray(4096, ';');
    TestFiles::write(base, grown);
    const QString backup = dir + QStringLiteral("/backup");
    QVERIFY(QDir().mkdir(backup));
    const QString copy = backup + QStringLiteral("/sip.conf");
    TestFiles::write(copy, "[100]\r\ncontext=office\r\n");

    const ChildResult result = runInChild(
        [&](QString *error) {
            const DataFiles::CopyResult copied = DataFiles::copyInto(backup, {base});
            *error = copied.errors.join(QLatin1Char('\n'));
            return copied.ok();
        },
        false, 100);
    QVERIFY(result.ran);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, TextFile::cannotWrite(copy, QString::fromLocal8Bit(strerror(EFBIG))));
    QVERIFY(result.error.contains(copy));
    QCOMPARE(TestFiles::read(copy), QByteArray("[100]\r\ncontext=office\r\n"));
    QCOMPARE(TestFiles::read(base), grown);
    QCOMPARE(QDir(backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sip.conf")});
}

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
