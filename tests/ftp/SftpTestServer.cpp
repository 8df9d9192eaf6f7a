/*
 * Runs a real SFTP server as a child process serving a temporary folder. It is either a
 * paramiko-based Python script that logs in with a password, or an sshd binary configured to
 * accept only the test's own client key. start() makes a host key if there is none, then
 * dispatches on the kind. When the tests run as root, sshd runs under the daemon account, and
 * handOver() gives that account the files after each change. stop() and dropSessions() also kill
 * sshd's session processes, found by parent id.
 */
#include "SftpTestServer.h"

#include "TestServers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace TestServers;

namespace {

// Who sshd runs as: the launching user, or "daemon" when that is root.
struct Account {
    QByteArray name;
    uid_t uid;
    gid_t gid;
    // True only when sshd must drop from root to another account before it runs.
    bool switched;
};

Account serverAccount()
{
    // Not root: sshd runs as the current user, with no switch.
    if (geteuid() != 0)
        return { launchingUser(), geteuid(), getegid(), false };
    const passwd *daemon = getpwnam("daemon");
    // Root without a daemon account runs sshd as root itself, unswitched.
    return daemon ? Account { "daemon", daemon->pw_uid, daemon->pw_gid, true } : Account { "root", 0, 0, false };
}

} // namespace

void SftpTestServer::addServerColumn()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("paramiko") << Kind::Paramiko;
    QTest::newRow("sshd") << Kind::Sshd;
}

SftpTestServer::SftpTestServer(Kind kind, const SftpServerOptions &options)
    : m_kind(kind)
    , m_options(options)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("client"));
    // The server's account must reach its files.
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
    prepare(m_process);
    // Error output goes to server.log instead of the pipe; the start failures quote that file.
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
}

SftpTestServer::~SftpTestServer()
{
    stop();
}

QString SftpTestServer::user() const
{
    // sshd's AllowUsers admits only the account it runs as, so that name is the login.
    return m_kind == Kind::Paramiko ? QStringLiteral("admin") : QString::fromUtf8(serverAccount().name);
}

QString SftpTestServer::password() const
{
    // sshd logs in by key; the password is never asked for.
    return m_kind == Kind::Paramiko ? QStringLiteral("s3cret") : QStringLiteral("unused");
}

QByteArray SftpTestServer::hostKey() const
{
    const QList<QByteArray> fields = readFile(m_dir.filePath(QStringLiteral("host_key.pub"))).split(' ');
    // Only the first two space-separated fields are kept; with fewer (a missing file, say) the
    // result is empty.
    return fields.size() >= 2 ? fields[0] + ' ' + fields[1] : QByteArray();
}

bool SftpTestServer::makeHostKey(QString *error)
{
    const QString key = m_dir.filePath(QStringLiteral("host_key"));
    // Both old files are removed first, so after a failed run no old key is left for start() to
    // find.
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    return makeKeys({ QStringLiteral("ssh"), key }, error);
}

bool SftpTestServer::start(QString *error)
{
    // The host key is made only once and survives stop() and start(); only restartWithNewKey
    // replaces it.
    if (!QFileInfo::exists(m_dir.filePath(QStringLiteral("host_key"))) && !makeHostKey(error))
        return false;
    return m_kind == Kind::Paramiko ? startParamiko(error) : startSshd(error);
}

bool SftpTestServer::startParamiko(QString *error)
{
    QStringList arguments = { QStringLiteral(VESTARO_SFTP_TEST_SERVER), QStringLiteral("--root"), home(),
        QStringLiteral("--host-key"), m_dir.filePath(QStringLiteral("host_key")), QStringLiteral("--port"),
        QString::number(m_port) };
    if (m_options.keyboardInteractive)
        arguments << QStringLiteral("--kbdint");
    if (!m_options.stall.isEmpty())
        arguments << QStringLiteral("--stall") << m_options.stall;
    m_process.start(python(), arguments);
    if (m_process.waitForStarted(10000) && readPort(m_process, &m_port, error))
        return true;
    *error = QStringLiteral("the paramiko server did not start (is python3-paramiko installed?): ") + *error
        + QString::fromLocal8Bit(readFile(m_dir.filePath(QStringLiteral("server.log"))));
    stop();
    return false;
}

bool SftpTestServer::startSshd(QString *error)
{
    const QString binary = QStringLiteral(VESTARO_SSHD);
    if (!QFileInfo(binary).isExecutable()) {
        *error = binary + QStringLiteral(" is missing: run scripts/fetch-test-servers.sh (./test does)");
        return false;
    }
    const QString clientKey = keyFolder() + QStringLiteral("/id_ed25519");
    // The client key is made only once and kept in keyFolder(), where the client under test looks
    // for it.
    if (!QFileInfo::exists(clientKey) && !makeKeys({ QStringLiteral("ssh"), clientKey }, error))
        return false;
    // The client's public key is the only authorized key.
    writeFile(m_dir.filePath(QStringLiteral("authorized_keys")), readFile(clientKey + QStringLiteral(".pub")));
    const Account account = serverAccount();
    // The account sshd runs as may not reach into the build folder (a clone
    // under /root is closed to others): it runs a copy in the server's folder.
    QString program = binary;
    if (account.switched) {
        program = m_dir.filePath(QStringLiteral("sshd"));
        if (!QFileInfo::exists(program) && !QFile::copy(binary, program)) {
            *error = QStringLiteral("cannot copy ") + binary + QStringLiteral(" to ") + program;
            return false;
        }
        // Owner read and write, and read and execute for everyone, so the switched account can run
        // the copy.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    // Gives the copied binary, keys and authorized_keys to the switched account before the config
    // is written.
    handOver();
    // A fixed port may be taken by another process meanwhile: a few tries.
    const bool fixedPort = m_port != 0;
    for (int attempt = 0; attempt < (fixedPort ? 1 : 5); ++attempt) {
        if (!fixedPort)
            m_port = freePort();
        const QByteArray dir = m_dir.path().toUtf8();
        // Only key login for the one account, no PAM and no ownership checks on key files; the
        // built-in sftp server starts sessions in home.
        const QByteArray config = "Port " + QByteArray::number(m_port)
            + "\nListenAddress 127.0.0.1\nHostKey " + dir + "/host_key\nPidFile none\nUsePAM no\nStrictModes no\n"
              "PubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
              "AuthorizedKeysFile "
            + dir + "/authorized_keys\nAllowUsers " + account.name + "\nSubsystem sftp internal-sftp -d " + dir
            + "/home\nUseDNS no\nLogLevel VERBOSE\n";
        const QString configPath = m_dir.filePath(QStringLiteral("sshd_config"));
        writeFile(configPath, config);
        // Called again so the freshly written config is owned by the switched account too.
        handOver();
        const uid_t uid = account.uid;
        const gid_t gid = account.gid;
        const bool switched = account.switched;
        // This replaces prepare's modifier, so it calls setsid itself; then it drops supplementary
        // groups, gid and finally uid, because after setuid the others can no longer be changed,
        // and any failure ends the child with code 127.
        m_process.setChildProcessModifier([uid, gid, switched] {
            ::setsid();
            if (switched && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(127);
        });
        // sshd runs itself again for each connection, which needs its full path.
        m_process.start(program, { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), configPath });
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("sshd did not start: ") + m_process.errorString();
            return false;
        }
        // waitListening stops early when sshd exits, so a taken port leads to the next attempt.
        if (waitListening(m_process, m_port))
            return true;
        *error = QStringLiteral("sshd did not listen: ")
            + QString::fromLocal8Bit(readFile(m_dir.filePath(QStringLiteral("server.log"))));
        stop();
    }
    return false;
}

void SftpTestServer::stop()
{
    // sshd's per-connection processes may leave its process group, so they are killed by parent id
    // before the group itself.
    if (m_process.state() != QProcess::NotRunning)
        killDescendants(m_process.processId());
    TestServers::stop(m_process);
}

bool SftpTestServer::restartWithNewKey(QString *error)
{
    stop();
    return makeHostKey(error) && start(error);
}

void SftpTestServer::dropSessions()
{
    // Killing only the children ends every connection while the listening sshd process goes on.
    if (m_kind == Kind::Sshd) {
        killDescendants(m_process.processId());
        return;
    }
    // The paramiko server's sessions are threads of its own: it goes and comes back.
    stop();
    QString error;
    if (!start(&error))
        qWarning("%s", qPrintable(error));
}

void SftpTestServer::handOver() const
{
    const Account account = serverAccount();
    if (!account.switched)
        return;
    const QByteArray top = m_dir.path().toUtf8();
    // The results are ignored; lchown changes symbolic links themselves, not their targets.
    [[maybe_unused]] const int ignored = ::chown(top.constData(), account.uid, account.gid);
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = it.next().toUtf8();
        [[maybe_unused]] const int result = ::lchown(path.constData(), account.uid, account.gid);
    }
}

void SftpTestServer::putFile(const QString &name, const QByteArray &bytes) const
{
    writeFile(QDir(home()).filePath(name), bytes);
    // A switched sshd could otherwise not read a file written by root.
    handOver();
}

QByteArray SftpTestServer::file(const QString &name) const
{
    return readFile(QDir(home()).filePath(name));
}

bool SftpTestServer::exists(const QString &name) const
{
    return QFileInfo::exists(QDir(home()).filePath(name));
}
