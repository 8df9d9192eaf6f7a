#pragma once

#include "ftp/FtpListing.h"
#include "ftp/ServerIdentity.h"
#include "ftp/TransferProtocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One connection to the server that holds the data files, whatever protocol
// carries it: login, the server's directories, and whole-file transfers
// between the server and local files. Every call waits until it is done,
// running a local event loop meanwhile so that the windows keep painting; one
// call at a time. A call that fails returns false and leaves the reason in
// errorString().
//
// Encrypted protocols check the server's identity before the password goes
// out: a key or certificate recorded in the known hosts file is accepted, a
// different one stops the connection (securityFailure()), and an unknown one
// is put to the trust question.
class FileTransfer : public QObject
{
    Q_OBJECT
public:
    enum class LogKind { Sent, Received, Note };
    static constexpr int kDefaultTimeoutMs = 30000;
    // Asked when the server shows an identity not seen before; true trusts it
    // (it is then recorded in the known hosts file).
    using TrustQuestion = std::function<bool(const ServerIdentity &)>;

    explicit FileTransfer(QObject *parent = nullptr);

    virtual TransferProtocol protocol() const = 0;
    void setLogin(const QString &host, quint16 port, const QString &user, const QString &password);
    // Connect, each reply or operation, and data inactivity.
    virtual void setTimeouts(int connectMs, int replyMs, int dataMs);
    void setKnownHostsPath(const QString &path) { m_knownHostsPath = path; }
    void setTrustQuestion(TrustQuestion question) { m_trustQuestion = std::move(question); }

    // Connects and logs in. Fails when connected.
    virtual bool connectToHost() = 0;
    // Says goodbye when the connection is still open, then closes it.
    virtual void disconnectFromHost() = 0;
    // Closes the connection at once, without a word.
    virtual void closeSocket() = 0;
    virtual bool isConnected() const = 0;

    virtual bool currentDirectory(QString *dir) = 0;
    virtual bool changeDirectory(const QString &dir) = 0;
    virtual bool makeDirectory(const QString &dir) = 0;
    // The entries of the current directory.
    virtual bool listFiles(QList<FtpEntry> *entries) = 0;
    // Fetches a remote file of the current directory into localPath; the
    // local file is replaced only when the whole file has arrived.
    virtual bool download(const QString &remoteName, const QString &localPath) = 0;
    // Stores localPath as remoteName in the current directory, replacing a
    // file of that name.
    virtual bool upload(const QString &localPath, const QString &remoteName) = 0;

    QString errorString() const { return m_error; }
    // The last failure was about the connection's safety: the server refused
    // encryption, or showed an identity other than the recorded one. Such a
    // failure deserves more than a status line.
    bool securityFailure() const { return m_securityFailure; }

signals:
    // Every line sent (never a password) and received, with its line end;
    // Note lines are the client's own remarks.
    void logLine(FileTransfer::LogKind kind, const QByteArray &line);

protected:
    bool fail(const QString &message);
    bool failSecurity(const QString &message);
    void note(const QString &text);
    // Known: true. Unknown: the trust question, and the answer is recorded.
    // Another identity on record: fails as a security failure.
    bool acceptIdentity(const ServerIdentity &identity);
    QString knownHostsPath() const;

    QString m_host;
    quint16 m_port = 21;
    QString m_user;
    QString m_password;
    int m_connectMs = kDefaultTimeoutMs;
    int m_replyMs = kDefaultTimeoutMs;
    int m_dataMs = kDefaultTimeoutMs;
    QString m_error;
    bool m_securityFailure = false;

private:
    QString m_knownHostsPath;
    TrustQuestion m_trustQuestion;
};

Q_DECLARE_METATYPE(FileTransfer::LogKind)
