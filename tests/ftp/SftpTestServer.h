#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct SftpServerOptions {
    bool keyboardInteractive = false; // paramiko: the password through keyboard-interactive
    QString stall;                    // paramiko: opening this name never answers
};

// A real SFTP server process on 127.0.0.1 serving a temporary folder, with a
// host key of its own. The tests' paramiko server logs in a user with a
// password; OpenSSH's sshd (unpacked into the build folder, run as an ordinary
// process with its own configuration) logs in the user it runs as with a key
// the test made (keyFolder()). Run by root, sshd runs as the "daemon" account,
// since sshd started by root needs a system user of its own.
class SftpTestServer
{
public:
    enum class Kind { Paramiko, Sshd };

    // A test's table: the column "kind", one row for each server.
    static void addServerColumn();

    explicit SftpTestServer(Kind kind, const SftpServerOptions &options = SftpServerOptions());
    ~SftpTestServer();

    bool start(QString *error);
    void stop();
    // Stops the server and starts it on the same port with a new host key.
    bool restartWithNewKey(QString *error);
    // Ends the sessions, the server itself going on.
    void dropSessions();

    Kind kind() const { return m_kind; }
    quint16 port() const { return m_port; }
    QString user() const;
    QString password() const;
    QString wrongPassword() const { return QStringLiteral("wrong"); }
    // The client's key folder (its id_ed25519 is the one sshd accepts).
    QString keyFolder() const { return m_dir.filePath(QStringLiteral("client")); }
    // The host key as known_hosts writes it: "ssh-ed25519 AAAA...".
    QByteArray hostKey() const;
    // The folder a client is in right after login.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    void putFile(const QString &name, const QByteArray &bytes) const;
    QByteArray file(const QString &name) const;
    bool exists(const QString &name) const;
    // Gives files and folders to the server's user (sshd started by root).
    void handOver() const;

private:
    bool makeHostKey(QString *error);
    bool startParamiko(QString *error);
    bool startSshd(QString *error);

    Kind m_kind;
    SftpServerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

Q_DECLARE_METATYPE(SftpTestServer::Kind)
