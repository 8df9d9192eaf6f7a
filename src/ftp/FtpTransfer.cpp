// Data connections and the transfers that use them: LIST/MLSD, RETR, STOR.
#include "ftp/FtpClient.h"

#include "ftp/FtpProtocol.h"

#include <QFile>
#include <QSaveFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

// Describes one transfer command. `outgoing` holds the whole upload in memory. When `sink` returns
// false it must first fill `sinkError`, because `transferOnce` reports that text after aborting.
struct FtpClient::Transfer {
    QByteArray verb;
    QByteArray argument;
    bool upload = false;
    QByteArray outgoing;
    // Takes each piece of a download; false when it cannot keep it.
    std::function<bool(const QByteArray &)> sink;
    QString sinkError;
};

namespace {
// Splits on LF, strips one trailing CR and drops empty lines. For example, "a\r\n\r\nb\r\n" gives
// ["a", "b"], since the blank line and the empty piece after the final newline are both skipped.
QList<QByteArray> listingLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Bytes not yet on the wire, the encrypted ones of a TLS connection included.
qint64 pendingBytes(QTcpSocket *socket)
{
    const auto *tls = qobject_cast<QSslSocket *>(socket);
    return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}
} // namespace

bool FtpClient::list(QList<QByteArray> *lines, QList<FtpEntry> *entries)
{
    return oneCall([&] {
        // MLSD is used only when the FEAT list includes MLST. The same flag tells
        // `FtpListing::parse` which format the lines are in.
        const bool mlsd = FtpProtocol::hasFeature(m_features, "MLST");
        QByteArray data;
        Transfer t;
        t.verb = mlsd ? "MLSD" : "LIST";
        // The whole listing is collected in memory, and this sink never refuses a piece.
        t.sink = [&data](const QByteArray &piece) {
            data += piece;
            return true;
        };
        if (!runTransfer(t))
            return false;
        *lines = listingLines(data);
        *entries = FtpListing::parse(*lines, mlsd);
        return true;
    });
}

bool FtpClient::listFiles(QList<FtpEntry> *entries)
{
    QList<QByteArray> lines;
    // The short-circuit means LIST or MLSD is not sent when the TYPE command fails. The raw lines
    // are discarded.
    return setTransferType(TransferType::Ascii) && list(&lines, entries);
}

bool FtpClient::download(const QString &remoteName, const QString &localPath)
{
    return setTransferType(TransferType::Binary) && retrieve(remoteName, localPath);
}

bool FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    return setTransferType(TransferType::Binary) && store(localPath, remoteName);
}

bool FtpClient::retrieve(const QString &remoteName, const QString &localPath)
{
    return oneCall([&] {
        QSaveFile file(localPath);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Не удается записать файл %1: %2").arg(localPath, file.errorString()));
        Transfer t;
        t.verb = "RETR";
        t.argument = remoteName.toUtf8();
        // A short write counts as failure. The sink sets `t.sinkError`, and `transferOnce` then
        // aborts the transfer and reports that message.
        t.sink = [&file, &t, &localPath](const QByteArray &piece) {
            if (file.write(piece) == piece.size())
                return true;
            t.sinkError = QStringLiteral("Не удается записать файл %1: %2").arg(localPath, file.errorString());
            return false;
        };
        // Without commit() the previous file stays as it was.
        if (!runTransfer(t))
            return false;
        // Commit can still fail after the server has reported success, and in that case the
        // previous file is left untouched.
        if (!file.commit())
            return fail(QStringLiteral("Не удается записать файл %1: %2").arg(localPath, file.errorString()));
        return true;
    });
}

bool FtpClient::store(const QString &localPath, const QString &remoteName)
{
    return oneCall([&] {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Не удается открыть файл %1: %2").arg(localPath, file.errorString()));
        Transfer t;
        t.verb = "STOR";
        t.argument = remoteName.toUtf8();
        t.upload = true;
        // The whole file is read before any connection is made. The error check comes after
        // `readAll` because `readAll` itself does not report a failed or partial read.
        t.outgoing = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("Не удается прочитать файл %1: %2").arg(localPath, file.errorString()));
        return runTransfer(t);
    });
}

bool FtpClient::runTransfer(Transfer &transfer)
{
    // Active mode is tried only while `m_passive` is false. Only an ActiveRefused outcome switches
    // this client to passive for good and repeats the same transfer once. Any other outcome is
    // returned as it is.
    if (!m_passive) {
        const Outcome outcome = transferOnce(transfer, false);
        if (outcome != Outcome::ActiveRefused)
            return outcome == Outcome::Done;
        m_passive = true;
        emit logLine(LogKind::Note,
            "Сервер не открыл соединение для данных в активном режиме; "
            "повтор в пассивном режиме, дальше только пассивный");
    }
    return transferOnce(transfer, true) == Outcome::Done;
}

FtpClient::Outcome FtpClient::transferOnce(Transfer &t, bool passive)
{
    // Clears any socket or listener left over from an earlier attempt before opening a new one.
    dropData();
    if (passive) {
        if (!openPassive())
            return Outcome::Failed;
    } else if (const Outcome opened = openActive(); opened != Outcome::Done) {
        dropData();
        return opened;
    }

    FtpReply reply;
    if (!sendCommand(t.verb, t.argument) || !readReply(&reply, true)) {
        dropData();
        return Outcome::Failed;
    }
    // A 425 in active mode means the server could not reach our listener. In passive mode the same
    // code falls through to `failWith` below.
    if (reply.code == 425 && !passive) {
        dropData();
        return Outcome::ActiveRefused;
    }
    bool finished = reply.isComplete(); // a server may answer at once, without 150
    // A reply that is neither complete nor preliminary, for example 550, ends the transfer with
    // that reply.
    if (!finished && !reply.isPreliminary()) {
        dropData();
        failWith(reply);
        return Outcome::Failed;
    }

    if (!passive && !m_data) {
        // The server connects to us now (some servers did so already).
        const bool came = waitFor([this] { return m_data || !controlOpen() || !m_replies.isEmpty(); }, m_dataMs);
        if (!m_data) {
            dropData();
            if (!m_replies.isEmpty()) {
                reply = m_replies.takeFirst();
                if (reply.code == 425)
                    return Outcome::ActiveRefused;
                failWith(reply);
                return Outcome::Failed;
            }
            // On timeout with the control connection still open, ABOR is sent. If the server
            // answers it, the result is ActiveRefused, so the transfer is retried in passive mode.
            if (!came && controlOpen())
                return abortTransfer() ? Outcome::ActiveRefused : Outcome::Failed;
            readReply(&reply); // gives the close's message
            return Outcome::Failed;
        }
    }

    // `secureData` is skipped when the server already answered with a final reply. For a plain
    // QTcpSocket it returns true at once. The reason is copied first so its message is the one
    // reported after the abort.
    if (!finished && !secureData()) {
        const QString reason = m_error;
        abortTransfer();
        fail(reason);
        return Outcome::Failed;
    }

    // A reply of failure that arrives meanwhile (426 after a broken
    // connection, 451 for a local error) ends the wait for data.
    const auto failedReply = [this] { return !m_replies.isEmpty() && m_replies.first().code >= 400; };
    // A TLS server ends its data with close_notify and may keep the
    // connection open until ours arrives.
    const auto dataClosed = [this] {
        return !m_data || m_data->state() == QAbstractSocket::UnconnectedState
            || (m_tls && m_data->error() == QAbstractSocket::RemoteHostClosedError);
    };
    if (t.upload) {
        // The whole upload is queued at once. The wait ends only when both the plain and the
        // encrypted buffers are empty, or on a close or a failure reply.
        m_data->write(t.outgoing);
        const bool sent = waitFor(
            [&] { return dataClosed() || pendingBytes(m_data) == 0 || !controlOpen() || failedReply(); }, m_dataMs);
        if (!sent) {
            abortTransfer();
            fail(QStringLiteral("Передача данных прервана: нет движения данных за %1 с").arg(m_dataMs / 1000));
            return Outcome::Failed;
        }
        // The end of the data is the close of its connection; when it closed
        // early, or the control connection did, the final reply tells why.
        if (!dataClosed() && pendingBytes(m_data) == 0) {
            if (m_tls) {
                // TLS takes `endTlsUpload` so the server's trailing records are read before the
                // socket closes. Plain TCP only needs the close.
                endTlsUpload();
            } else {
                m_data->disconnectFromHost();
                waitFor(dataClosed, m_dataMs);
            }
        }
    } else {
        for (;;) {
            // `m_data` may already be null after a wait. Bytes are read before the end conditions
            // are checked, so data that arrives together with the close still reaches the sink.
            const QByteArray piece = m_data ? m_data->readAll() : QByteArray();
            if (!piece.isEmpty() && !t.sink(piece)) {
                abortTransfer();
                fail(t.sinkError);
                return Outcome::Failed;
            }
            if (dataClosed() || !controlOpen() || failedReply())
                break;
            // This single wait lasts at most `m_dataMs`. If nothing arrives and nothing ends in
            // that time, the transfer is aborted.
            const bool moved = waitFor(
                [&] { return dataClosed() || m_data->bytesAvailable() > 0 || !controlOpen() || failedReply(); },
                m_dataMs);
            if (!moved) {
                abortTransfer();
                fail(QStringLiteral("Передача данных прервана: нет данных за %1 с").arg(m_dataMs / 1000));
                return Outcome::Failed;
            }
        }
        // Our close_notify answers the server's, which may wait for it.
        if (m_tls && m_data && m_data->state() == QAbstractSocket::ConnectedState) {
            m_data->disconnectFromHost();
            waitFor([this] { return !m_data || m_data->state() == QAbstractSocket::UnconnectedState; }, m_dataMs);
        }
    }
    // The data connection is released before the final reply is read.
    dropData();

    // When the first reply was already complete, no second reply follows. Otherwise the final
    // reply must be 2xx. For example, a 426 or 451 here fails with that reply.
    if (!finished && !readReply(&reply))
        return Outcome::Failed;
    if (!reply.isComplete()) {
        failWith(reply);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

FtpClient::Outcome FtpClient::openActive()
{
    // The listener takes port 0 on the control connection's local address, so the system picks a
    // free port on the interface the server already reaches. Connections arrive through
    // `adoptDataConnection`.
    m_listener = newDataListener();
    connect(m_listener, &QTcpServer::newConnection, this, &FtpClient::adoptDataConnection);
    const QHostAddress here = m_control->localAddress();
    if (!m_listener->listen(here, 0)) {
        fail(m_listener->errorString());
        return Outcome::Failed;
    }
    const quint16 port = m_listener->serverPort();
    const QList<std::pair<QByteArray, QByteArray>> commands = {
        { "EPRT", FtpProtocol::eprtArgument(here, port) },
        { "PORT", FtpProtocol::portArgument(here, port) },
    };
    // EPRT is tried first unless an earlier refusal set `m_noEprt`. PORT follows as the fallback.
    for (const auto &[verb, argument] : commands) {
        if (verb == "EPRT" && m_noEprt)
            continue;
        FtpReply reply;
        if (!sendCommand(verb, argument))
            return Outcome::Failed;
        // Some servers connect before they answer: a silent server is one that
        // cannot reach us.
        switch (awaitReply(&reply, m_dataMs, false)) {
        case Wait::Arrived:
            break;
        case Wait::TimedOut:
            // A timeout triggers ABOR. If the server answers it, the result is ActiveRefused so
            // `runTransfer` switches to passive. On Closed, `readReply` picks up the closing
            // message.
            return abortTransfer() ? Outcome::ActiveRefused : Outcome::Failed;
        case Wait::Closed:
            readReply(&reply);
            return Outcome::Failed;
        }
        if (reply.isComplete())
            return Outcome::Done;
        if (reply.code == 425)
            return Outcome::ActiveRefused;
        // EPRT not understood, not implemented, or not for this address family.
        if (verb == "EPRT" && (reply.code == 500 || reply.code == 501 || reply.code == 502 || reply.code == 522)) {
            // The flag persists, so later transfers on this client go straight to PORT.
            m_noEprt = true;
            continue;
        }
        failWith(reply);
        return Outcome::Failed;
    }
    return Outcome::Failed;
}

bool FtpClient::openPassive()
{
    std::optional<quint16> port;
    FtpReply reply;
    // A 5xx answer without a port disables EPSV for good. Any other failure falls back to PASV
    // only this time.
    if (!m_noEpsv) {
        if (!command("EPSV", {}, &reply))
            return false;
        port = FtpProtocol::extendedPassivePort(reply);
        if (!port && reply.code >= 500)
            m_noEpsv = true;
    }
    if (!port) {
        if (!command("PASV", {}, &reply))
            return false;
        port = FtpProtocol::passivePort(reply);
        if (!port)
            return failWith(reply);
    }
    m_data = newDataSocket();
    watchDataSocket();
    // The data connection always goes to the control connection's peer address; only the port
    // comes from the reply.
    m_data->connectToHost(m_control->peerAddress(), *port);
    const bool settled = waitFor(
        [this] {
            return !m_data || m_data->state() == QAbstractSocket::ConnectedState
                || m_data->state() == QAbstractSocket::UnconnectedState;
        },
        m_dataMs);
    if (settled && m_data && m_data->state() == QAbstractSocket::ConnectedState)
        return true;
    // `errorString` is used only when the socket settled unconnected. Otherwise the message
    // reports the timeout.
    const QString reason = settled && m_data ? m_data->errorString()
                                             : QStringLiteral("Нет соединения для данных за %1 с").arg(m_dataMs / 1000);
    dropData();
    return fail(reason);
}

void FtpClient::adoptDataConnection()
{
    // The first connection from the control connection's peer becomes `m_data`. Connections that
    // come later, or from other addresses, are aborted. `wake` then lets the waiting loop in
    // `transferOnce` notice the change.
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        // Only the server may bring the data; anyone else who finds the port is turned away.
        if (m_data || !m_control || socket->peerAddress() != m_control->peerAddress()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_data = socket;
        watchDataSocket();
    }
    wake();
}

void FtpClient::watchDataSocket()
{
    connect(m_data, &QIODevice::readyRead, this, &FtpClient::progress);
    connect(m_data, &QIODevice::bytesWritten, this, &FtpClient::progress);
    // The certificate check needs an exact match with `m_serverCertificate`, which `startTls`
    // saved. When errors are not ignored, the handshake fails. A certificate the system already
    // trusts raises no `sslErrors` at all.
    if (auto *tls = qobject_cast<QSslSocket *>(m_data)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &FtpClient::progress);
        connect(tls, &QSslSocket::encrypted, this, &FtpClient::wake);
        // The data connection must come from the server the control connection trusts.
        connect(tls, &QSslSocket::sslErrors, this, [this, tls] {
            if (!m_serverCertificate.isNull() && tls->peerCertificate() == m_serverCertificate)
                tls->ignoreSslErrors();
        });
    }
    // State changes only wake the waiting loops; the conditions in those loops decide what the
    // change means.
    connect(m_data, &QAbstractSocket::connected, this, &FtpClient::wake);
    connect(m_data, &QAbstractSocket::disconnected, this, &FtpClient::wake);
    connect(m_data, &QAbstractSocket::errorOccurred, this, &FtpClient::wake);
}

bool FtpClient::abortTransfer()
{
    dropData();
    // Returns false only when ABOR cannot be sent or a reply cannot be read. It reads at most
    // three replies. For example, 426 then 226 ends on the second reply, and three other replies
    // still give true.
    if (!sendCommand("ABOR"))
        return false;
    // The aborted command may still answer (425, 426) before ABOR does (225, 226).
    for (int i = 0; i < 3; ++i) {
        FtpReply reply;
        if (!readReply(&reply))
            return false;
        if (reply.code == 225 || reply.code == 226 || reply.code >= 500)
            return true;
    }
    return true;
}

void FtpClient::dropData()
{
    // `std::exchange` clears the member before teardown, so waits and slots already see no socket.
    // Disconnecting our slots first keeps `abort`'s signals from reaching us. `deleteLater` defers
    // destruction to the event loop.
    if (QTcpSocket *socket = std::exchange(m_data, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (QTcpServer *listener = std::exchange(m_listener, nullptr)) {
        listener->disconnect(this);
        listener->close();
        listener->deleteLater();
    }
}
