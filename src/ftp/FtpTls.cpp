// TLS on the control and data connections (RFC 4217).
#include "ftp/FtpClient.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Hands out TLS sockets for the connections the server opens to us; the
// client is the TLS client on them all the same.
class TlsDataListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(handle))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

QString reasonText(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("сертификат самоподписанный");
    case QSslError::HostNameMismatch:
        return QStringLiteral("сертификат выдан для другого имени сервера");
    case QSslError::CertificateExpired:
        return QStringLiteral("срок действия сертификата истёк");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("срок действия сертификата ещё не начался");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("выдавший сертификат центр системе не известен");
    default:
        return error.errorString();
    }
}

ServerIdentity certificateIdentity(
    const QString &host, quint16 port, const QSslCertificate &certificate, const QList<QSslError> &errors)
{
    ServerIdentity id;
    id.kind = ServerIdentity::Kind::TlsCertificate;
    id.host = host;
    id.port = port;
    id.keyType = ServerIdentity::kCertificateType;
    id.key = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toBase64();
    QStringList reasons;
    for (const QSslError &error : errors) {
        const QString reason = reasonText(error);
        if (!reasons.contains(reason))
            reasons.append(reason);
    }
    const QString date = QStringLiteral("dd.MM.yyyy");
    id.details << QStringLiteral("Выдан для: ") + certificate.subjectDisplayName()
               << QStringLiteral("Кем выдан: ") + certificate.issuerDisplayName()
               << QStringLiteral("Действителен: с %1 по %2")
                      .arg(certificate.effectiveDate().toString(date), certificate.expiryDate().toString(date))
               << QStringLiteral("Не подтверждён, потому что: ") + reasons.join(QStringLiteral("; "));
    return id;
}

} // namespace

bool FtpClient::startTls()
{
    FtpReply reply;
    if (!command("AUTH", "TLS", &reply))
        return false;
    if (reply.code != 234) {
        return failSecurity(
            QStringLiteral("Сервер отказался включить шифрование: на команду AUTH TLS он ответил «%1». Без "
                           "шифрования программа не подключается; если сервер его не поддерживает, выберите в "
                           "настройках другой протокол.")
                .arg(reply.text()));
    }
    // Whatever came after the 234 was sent in the clear and may be an attacker's.
    if (!m_buffer.isEmpty() || !m_replies.isEmpty())
        return failSecurity(QStringLiteral("Сервер прислал лишние данные перед началом шифрования; соединение прервано"));

    QPointer<QSslSocket> tls = static_cast<QSslSocket *>(m_control);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The data connections resume this session.
    config.setSslOption(QSsl::SslOptionDisableSessionSharing, false);
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    tls->setSslConfiguration(config);
    tls->setPeerVerifyName(m_host);
    // A certificate no system authority vouches for: the known hosts file or
    // the user decides, while the handshake waits in this slot (the trust
    // question runs its own event loop).
    bool decided = false;
    connect(tls, &QSslSocket::sslErrors, this, [&](const QList<QSslError> &errors) {
        decided = true;
        if (tls->peerCertificate().isNull()) {
            failSecurity(QStringLiteral("Сервер не предъявил сертификат; соединение прервано"));
            return;
        }
        if (acceptIdentity(certificateIdentity(m_host, m_port, tls->peerCertificate(), errors)))
            tls->ignoreSslErrors();
    });
    connect(tls, &QSslSocket::encrypted, this, &FtpClient::wake);
    tls->startClientEncryption();
    const bool settled = waitFor([&] { return !tls || tls->isEncrypted() || !controlOpen(); }, m_replyMs);
    if (tls)
        disconnect(tls, &QSslSocket::sslErrors, this, nullptr);
    if (!tls || !tls->isEncrypted()) {
        // Refused in the slot: its reason stands.
        if (decided && !m_error.isEmpty())
            return false;
        if (!settled)
            return failSecurity(QStringLiteral("Сервер не установил защищённое соединение за %1 с").arg(m_replyMs / 1000));
        return failSecurity(QStringLiteral("Не удалось установить защищённое соединение: ")
            + (tls ? tls->errorString() : QStringLiteral("соединение закрыто")));
    }
    m_serverCertificate = tls->peerCertificate();
    const QSslCipher cipher = tls->sessionCipher();
    note(QStringLiteral("Соединение зашифровано: %1, %2").arg(cipher.protocolString(), cipher.name()));
    return true;
}

bool FtpClient::protectData()
{
    FtpReply reply;
    if (!command("PBSZ", "0", &reply))
        return false;
    if (!reply.isComplete()) {
        return failSecurity(QStringLiteral("Сервер не принял PBSZ 0: %1").arg(reply.text()));
    }
    if (!command("PROT", "P", &reply))
        return false;
    if (!reply.isComplete()) {
        return failSecurity(QStringLiteral("Сервер отказался шифровать передачу файлов (PROT P): %1")
                                .arg(reply.text()));
    }
    return true;
}

bool FtpClient::secureData()
{
    QPointer<QSslSocket> tls = qobject_cast<QSslSocket *>(m_data);
    if (!tls)
        return true;
    if (tls->mode() == QSslSocket::UnencryptedMode) {
        // The control connection's configuration carries its session, which
        // this connection resumes: servers may refuse data connections that do not.
        QSslConfiguration config = static_cast<QSslSocket *>(m_control)->sslConfiguration();
        config.setHandshakeMustInterruptOnError(false);
        tls->setSslConfiguration(config);
        tls->setPeerVerifyName(m_host);
        tls->startClientEncryption();
    }
    const auto failedReply = [this] { return !m_replies.isEmpty() && m_replies.first().code >= 400; };
    const bool settled = waitFor(
        [&] {
            return !tls || tls->isEncrypted() || tls->state() == QAbstractSocket::UnconnectedState || !controlOpen()
                || failedReply();
        },
        m_dataMs);
    if (tls && tls->isEncrypted())
        return true;
    if (failedReply())
        return failWith(m_replies.takeFirst());
    if (!settled) {
        return fail(
            QStringLiteral("Сервер не установил защищённое соединение для данных за %1 с").arg(m_dataMs / 1000));
    }
    return fail(QStringLiteral("Не удалось защитить соединение для данных: ")
        + (tls ? tls->errorString() : QStringLiteral("соединение закрыто")));
}

// The end of an upload: close_notify, then the end of the stream, then
// whatever the server still sends (TLS 1.3 session tickets, its own
// close_notify) is read until it closes. A socket closed with unread bytes
// would answer them with a reset, and a reset makes the server drop the tail
// of the file it has not read yet.
void FtpClient::endTlsUpload()
{
    const qintptr descriptor = m_data->socketDescriptor();
    // A second descriptor keeps the connection after the socket lets go of its own.
    const int kept = descriptor >= 0 ? ::dup(int(descriptor)) : -1;
    m_data->disconnectFromHost();
    waitFor([this] { return !m_data || m_data->state() == QAbstractSocket::UnconnectedState; }, m_dataMs);
    if (kept < 0)
        return;
    ::shutdown(kept, SHUT_WR);
    bool ended = false;
    QSocketNotifier notifier(kept, QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, this, [&] {
        char sink[4096];
        for (;;) {
            const ssize_t n = ::read(kept, sink, sizeof sink);
            if (n > 0)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                ended = true;
            if (n == 0 || errno != EINTR)
                break;
        }
        if (ended)
            notifier.setEnabled(false);
        wake();
    });
    // The final reply says the server has all of it, too.
    waitFor([&] { return ended || !m_replies.isEmpty() || !controlOpen(); }, m_dataMs);
    notifier.setEnabled(false);
    ::close(kept);
}

QTcpSocket *FtpClient::newDataSocket()
{
    return m_tls ? new QSslSocket(this) : new QTcpSocket(this);
}

QTcpServer *FtpClient::newDataListener()
{
    return m_tls ? new TlsDataListener(this) : new QTcpServer(this);
}
