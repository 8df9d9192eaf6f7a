#pragma once

#include "ftp/FileTransfer.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpReply.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QEventLoop;
class QIODevice;
class QTcpServer;
class QTcpSocket;

// An FTP client (RFC 959, 2428, 3659) over one control connection. Every call
// waits until the server has answered, running a local event loop meanwhile so
// that the windows keep painting; one call at a time. A call that fails
// returns false and leaves the server's or the socket's message in
// errorString().
//
// Data connections are active first (EPRT, then PORT for servers without
// it). When the server cannot open one (425, or nothing within the data
// time-out, as behind NAT or a firewall), the transfer is tried once more in
// passive mode (EPSV, then PASV) and the client stays passive from then on.
//
// With TLS (RFC 4217) the client asks for it before the login (AUTH TLS) and
// stops when the server refuses; after the login PBSZ 0 and PROT P protect
// every data connection, each of which resumes the control connection's TLS
// session (servers may demand it) and must show the control connection's
// certificate.
class FtpClient : public FileTransfer
{
    Q_OBJECT
public:
    enum class TransferType { Ascii, Binary };

    explicit FtpClient(QObject *parent = nullptr);
    ~FtpClient() override;

    // TLS from the next connection on.
    void setTls(bool tls) { m_tls = tls; }
    TransferProtocol protocol() const override { return m_tls ? TransferProtocol::Ftps : TransferProtocol::Ftp; }

    // Connects, logs in, asks for the features, identifies itself where the
    // server offers CLNT, and asks for the system type. Fails when connected.
    bool connectToHost() override;
    // Says QUIT when the connection is still open, then closes it.
    void disconnectFromHost() override;
    // Closes the control connection at once, without a word.
    void closeSocket() override;
    bool isConnected() const override;
    bool isPassive() const { return m_passive; }
    const QList<QByteArray> &features() const { return m_features; }

    bool currentDirectory(QString *dir) override;
    bool changeDirectory(const QString &dir) override;
    bool makeDirectory(const QString &dir) override;
    // TYPE A and the listing.
    bool listFiles(QList<FtpEntry> *entries) override;
    // TYPE I and RETR or STOR.
    bool download(const QString &remoteName, const QString &localPath) override;
    bool upload(const QString &localPath, const QString &remoteName) override;

    bool setTransferType(TransferType type);
    // The listing of the current directory: MLSD where the server offers it,
    // else LIST. lines are the listing's lines as sent.
    bool list(QList<QByteArray> *lines, QList<FtpEntry> *entries);
    // Fetches a remote file into localPath. The local file is replaced only
    // when the whole file has arrived.
    bool retrieve(const QString &remoteName, const QString &localPath);
    // Stores localPath as remoteName, replacing a remote file of that name.
    bool store(const QString &localPath, const QString &remoteName);
    // Sends one command and takes whatever the server answers; fails only
    // when no answer came.
    bool sendRaw(const QByteArray &command, FtpReply *reply = nullptr);

private:
    enum class Outcome { Done, Failed, ActiveRefused };
    enum class Wait { Arrived, TimedOut, Closed };
    struct Transfer;

    bool failWith(const FtpReply &reply);
    bool controlOpen() const;
    bool sendCommand(const QByteArray &verb, const QByteArray &argument = {}, bool masked = false);
    Wait awaitReply(FtpReply *reply, int timeoutMs, bool acceptPreliminary);
    bool readReply(FtpReply *reply, bool acceptPreliminary = false);
    bool command(const QByteArray &verb, const QByteArray &argument, FtpReply *reply);
    bool oneCall(const std::function<bool()> &body);
    bool simpleCommand(const QByteArray &verb, const QByteArray &argument);
    bool connectAndLogin();
    bool login();
    bool startTls();
    bool protectData();
    bool secureData();
    void endTlsUpload();
    QTcpSocket *newDataSocket();
    QTcpServer *newDataListener();
    bool runTransfer(Transfer &transfer);
    Outcome transferOnce(Transfer &transfer, bool passive);
    Outcome openActive();
    bool openPassive();
    bool abortTransfer();
    void adoptDataConnection();
    void watchDataSocket();
    void dropData();

    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    void progress();
    void wake();
    void onControlReadyRead();
    void onControlClosed();

    QTcpSocket *m_control = nullptr;
    QTcpServer *m_listener = nullptr;
    QTcpSocket *m_data = nullptr;
    QByteArray m_buffer;
    FtpReplyReader m_reader;
    QList<FtpReply> m_replies;
    QEventLoop *m_loop = nullptr;
    QDeadlineTimer m_deadline;
    int m_waitMs = 0;
    bool m_busy = false;
    bool m_loggedIn = false;
    bool m_passive = false;
    bool m_noEprt = false;
    bool m_noEpsv = false;
    QList<QByteArray> m_features;

    bool m_tls = false;
    QSslCertificate m_serverCertificate;
};
