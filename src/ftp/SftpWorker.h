#pragma once

#include "ftp/FileTransfer.h"
#include "ftp/FtpListing.h"
#include "ftp/ServerIdentity.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QSocketNotifier;
struct ssh_session_struct;
struct sftp_session_struct;

// One SSH connection with its SFTP channel, driven through libssh's blocking
// calls on a thread of its own (SftpClient posts the calls and waits). Every
// method but connected(), progress() and cutOff() runs on that thread.
//
// Between calls a notifier watches the socket: when the server closes the
// connection, the loss is seen at once, not at the next call.
class SftpWorker : public QObject
{
    Q_OBJECT
public:
    struct Login {
        QString host;
        quint16 port = 22;
        QString user;
        QString password;
        int timeoutSeconds = 30;
        // Where the keys of a key login are looked for; empty: ~/.ssh.
        QString keyFolder;
        // Key types on record for the server, asked for first.
        QList<QByteArray> knownKeyTypes;
    };

    ~SftpWorker() override;

    // The connection and the key exchange; *identity is the server's key.
    bool open(const Login &login, ServerIdentity *identity);
    // A key login (the agent's and the key folder's keys), then the password;
    // then the SFTP channel.
    bool authenticate(const Login &login);
    bool realPath(const QByteArray &path, QByteArray *resolved);
    bool isDirectory(const QByteArray &path);
    bool list(const QByteArray &dir, QList<FtpEntry> *entries);
    bool makeDirectory(const QByteArray &path);
    // Each piece of the file goes to sink, which says false when it cannot
    // keep it (its reason in *sinkError).
    bool readFile(const QByteArray &path, const std::function<bool(const char *, qint64)> &sink,
        const QString &sinkError);
    // Writes under a temporary name in the same folder and renames it over
    // path, keeping the old file's permissions; where the owner cannot be kept
    // or the folder is closed to writing, the file is written in place.
    bool writeFile(const QByteArray &path, const QByteArray &data);
    // Ends the session, with a goodbye when polite.
    void close(bool polite);

    // Between calls: start and stop watching the idle socket.
    void beginCall();
    void endCall();
    QString error() const { return m_error; }

    // Any thread.
    bool connected() const { return m_connected; }
    qint64 progress() const { return m_progress; }
    // Shuts the socket down, so that a call waiting on a silent server ends.
    void cutOff();

signals:
    void logLine(FileTransfer::LogKind kind, const QByteArray &line);

private:
    bool fail(const QString &message);
    bool failSftp(const QString &what, const QByteArray &path);
    bool failSession(const QString &what);
    void sent(const QByteArray &line);
    void received(const QByteArray &line);
    void checkIdle();
    void noteIfLost();
    bool renameOver(const QByteArray &from, const QByteArray &to);
    bool writeAll(void *file, const QByteArray &data);
    bool writeInPlace(const QByteArray &path, const QByteArray &data, bool create, int mode);

    ssh_session_struct *m_ssh = nullptr;
    sftp_session_struct *m_sftp = nullptr;
    QSocketNotifier *m_idleWatch = nullptr;
    QString m_error;

    std::atomic<bool> m_connected { false };
    std::atomic<qint64> m_progress { 0 };
    std::mutex m_guardLock;
    // A second descriptor of the connection's socket, ours alone, so that
    // cutOff() never shuts down a descriptor number libssh has closed and reused.
    int m_guard = -1;
};
