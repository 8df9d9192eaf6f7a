/*
 * Runs one of two real FTP servers as a child process serving the home subfolder of a temporary
 * folder. The constructor creates that folder and sets up the process, and start() dispatches on
 * the kind. pyftpdlib is a Python script that takes the options as arguments and prints its own
 * port. vsftpd gets a generated configuration file on a port picked here and is probed until it
 * listens. The credential methods give what each kind accepts or refuses, and putFile(), file()
 * and exists() work on the served folder directly.
 */
#include "FtpTestServer.h"

#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace TestServers;

void FtpTestServer::addServerColumn()
{
    QTest::addColumn<Kind>("kind");
    // A test that adds this column runs once for each row, so once against each server.
    QTest::newRow("pyftpdlib") << Kind::Pyftpdlib;
    QTest::newRow("vsftpd") << Kind::Vsftpd;
}

FtpTestServer::FtpTestServer(Kind kind, const FtpServerOptions &options)
    : m_kind(kind)
    , m_options(options)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    // In Qt's permission flags 0x7777 grants read, write and execute to owner, user, group and
    // others, so the server process can write uploads there.
    QFile::setPermissions(home(), QFileDevice::Permissions(0x7777));
    prepare(m_process);
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

QString FtpTestServer::user() const
{
    return m_kind == Kind::Pyftpdlib ? QStringLiteral("admin") : QStringLiteral("anonymous");
}

QString FtpTestServer::password() const
{
    return m_kind == Kind::Pyftpdlib ? QStringLiteral("s3cret") : QStringLiteral("admin@example.org");
}

QString FtpTestServer::wrongPassword() const
{
    // For vsftpd the password is the anonymous login's e-mail; this one is written to the banned
    // file in startVsftpd, so it is refused with 530.
    return m_kind == Kind::Pyftpdlib ? QStringLiteral("wrong") : QStringLiteral("banned@example.org");
}

bool FtpTestServer::start(QString *error)
{
    return m_kind == Kind::Pyftpdlib ? startPyftpdlib(error) : startVsftpd(error);
}

bool FtpTestServer::startPyftpdlib(QString *error)
{
    // No port is passed: the script picks its own and prints it, and readPort stores it in m_port.
    QStringList arguments = { QStringLiteral(VESTARO_FTP_TEST_SERVER), QStringLiteral("--root"), home(),
        QStringLiteral("--perm"), m_options.perm, QStringLiteral("--idle"), QString::number(m_options.idleSeconds),
        QStringLiteral("--active"), m_options.active };
    if (m_options.clnt)
        arguments << QStringLiteral("--clnt");
    if (!m_options.tlsFolder.isEmpty())
        arguments << QStringLiteral("--tls") << m_options.tlsFolder;
    m_process.start(python(), arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    // On failure the reason readPort gave is kept behind a hint, and the process is stopped.
    if (readPort(m_process, &m_port, error))
        return true;
    *error = QStringLiteral("pyftpdlib did not start (is python3-pyftpdlib installed?): ") + *error;
    stop();
    return false;
}

bool FtpTestServer::startVsftpd(QString *error)
{
    const QString binary = QStringLiteral(VESTARO_VSFTPD);
    if (!QFileInfo(binary).isExecutable()) {
        *error = binary + QStringLiteral(" is missing: run scripts/fetch-test-servers.sh (./test does)");
        return false;
    }
    const QString emptyDir = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(emptyDir);
    // With deny_email_enable, vsftpd refuses any anonymous password listed in this file.
    writeFile(m_dir.filePath(QStringLiteral("banned")), wrongPassword().toUtf8() + "\n");
    // The port is chosen here; another process may take it first, so a few tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // freePort only saw the port free, and vsftpd binds it later, so another process may take
        // it in between; the next attempt picks a new one.
        m_port = freePort();
        QByteArray config = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                                  "listen_port="
            + QByteArray::number(m_port)
            + "\n"
              "background=NO\nrun_as_launching_user=YES\n"
              "secure_chroot_dir="
            + emptyDir.toUtf8()
            + "\n"
              "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
              // Anonymous sessions are ours: the system need not have an "ftp" user.
              "ftp_username="
            + launchingUser()
            + "\n"
              "anon_root="
            + home().toUtf8()
            + "\n"
              "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
              "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
              "deny_email_enable=YES\nbanned_email_file="
            + m_dir.filePath(QStringLiteral("banned")).toUtf8()
            + "\n"
              "idle_session_timeout="
            + QByteArray::number(m_options.idleSeconds)
            + "\n"
              "seccomp_sandbox=NO\nconnect_from_port_20=NO\nport_enable=YES\npasv_enable=YES\n"
              "pasv_address=127.0.0.1\nxferlog_enable=NO\nsyslog_enable=NO\n"
              "vsftpd_log_file="
            + m_dir.filePath(QStringLiteral("vsftpd.log")).toUtf8() + "\n";
        if (!m_options.tlsFolder.isEmpty()) {
            // Encryption demanded on both connections, data connections
            // resuming the control connection's session (vsftpd's default).
            config += "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                      "require_ssl_reuse=YES\nrsa_cert_file="
                + QDir(m_options.tlsFolder).filePath(QStringLiteral("cert.pem")).toUtf8()
                + "\nrsa_private_key_file=" + QDir(m_options.tlsFolder).filePath(QStringLiteral("key.pem")).toUtf8()
                + "\n";
        }
        const QString configPath = m_dir.filePath(QStringLiteral("vsftpd.conf"));
        writeFile(configPath, config);
        m_process.start(binary, { configPath });
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("vsftpd did not start: ") + m_process.errorString();
            return false;
        }
        // waitListening gives up early once vsftpd has exited, for instance when the port was
        // taken, so the loop can try another port.
        if (waitListening(m_process, m_port))
            return true;
        *error = QStringLiteral("vsftpd did not listen: ") + QString::fromLocal8Bit(m_process.readAllStandardOutput())
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        // Stopping here leaves m_process not running, so the next attempt can start it again.
        stop();
    }
    // After five failed attempts, *error holds the last attempt's reason.
    return false;
}

void FtpTestServer::stop()
{
    TestServers::stop(m_process);
}

void FtpTestServer::putFile(const QString &name, const QByteArray &bytes) const
{
    // Written straight into the served folder, so the server lists the file from then on.
    writeFile(QDir(home()).filePath(name), bytes);
}

QByteArray FtpTestServer::file(const QString &name) const
{
    return readFile(QDir(home()).filePath(name));
}

bool FtpTestServer::exists(const QString &name) const
{
    return QFileInfo::exists(QDir(home()).filePath(name));
}
