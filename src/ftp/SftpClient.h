#pragma once

#include "ftp/FileTransfer.h"

#include <QByteArray>
#include <QThread>

#include <functional>

class SftpWorker;

// SFTP over SSH (libssh). The SSH library blocks, so its calls run on a
// thread of their own while this side waits in a local event loop, the
// windows painting. A call that shows no progress within its time-out is cut
// off by shutting the connection down, which the watch then sees as lost.
//
// The login offers the keys of the user's SSH agent and key folder first,
// then the password; the server's key is checked against the known hosts
// file before either goes out. SFTP has no current directory: the client
// keeps one and resolves names against it.
class SftpClient : public FileTransfer
{
    Q_OBJECT
public:
    explicit SftpClient(QObject *parent = nullptr);
    ~SftpClient() override;

    TransferProtocol protocol() const override { return TransferProtocol::Sftp; }
    // Where the keys of a key login are looked for (~/.ssh when empty).
    void setKeyFolder(const QString &folder) { m_keyFolder = folder; }

    bool connectToHost() override;
    void disconnectFromHost() override;
    void closeSocket() override;
    bool isConnected() const override;

    bool currentDirectory(QString *dir) override;
    bool changeDirectory(const QString &dir) override;
    bool makeDirectory(const QString &dir) override;
    bool listFiles(QList<FtpEntry> *entries) override;
    bool download(const QString &remoteName, const QString &localPath) override;
    bool upload(const QString &localPath, const QString &remoteName) override;

private:
    // Runs call on the worker's thread and waits for it; idleMs without
    // progress cuts the connection.
    bool run(const std::function<bool()> &call, int idleMs);
    bool connectedCall(const std::function<bool()> &call, int idleMs);
    // The path of a name relative to the current directory; false for a name
    // the protocol cannot carry.
    bool remotePath(const QString &name, QByteArray *path);

    QThread m_thread;
    SftpWorker *m_worker;
    QString m_keyFolder;
    QByteArray m_cwd;
    bool m_busy = false;
};
