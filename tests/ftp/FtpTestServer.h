#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// How a test server behaves.
struct FtpServerOptions {
    QString perm = QStringLiteral("elradfmwMT"); // pyftpdlib permissions
    int idleSeconds = 300; // silence before the server's 421
    QString active = QStringLiteral("normal"); // pyftpdlib: normal, refuse, silent
    bool clnt = false; // pyftpdlib offers CLNT
    // A folder with cert.pem and key.pem: the server demands TLS (AUTH TLS,
    // PROT P) with that certificate. Empty: no TLS.
    QString tlsFolder;
};

// A real FTP server process on 127.0.0.1 for the tests, serving a temporary
// folder, stopped by its process id. pyftpdlib logs in a user with a password;
// vsftpd (unpacked into the build folder, run as an ordinary process) logs in
// anonymously and refuses a banned password with 530.
class FtpTestServer
{
public:
    enum class Kind { Pyftpdlib, Vsftpd };

    // A test's table: the column "kind", one row for each server.
    static void addServerColumn();

    explicit FtpTestServer(Kind kind, const FtpServerOptions &options = FtpServerOptions());
    ~FtpTestServer();

    // Starts the server; false with the reason when it does not come up.
    bool start(QString *error);
    // Ends the server process (and its session processes) by id.
    void stop();

    Kind kind() const { return m_kind; }
    quint16 port() const { return m_port; }
    QString user() const;
    QString password() const;
    QString wrongPassword() const;
    // The folder a client is in right after login.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    void putFile(const QString &name, const QByteArray &bytes) const;
    QByteArray file(const QString &name) const;
    bool exists(const QString &name) const;

private:
    bool startPyftpdlib(QString *error);
    bool startVsftpd(QString *error);

    Kind m_kind;
    FtpServerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

Q_DECLARE_METATYPE(FtpTestServer::Kind)
