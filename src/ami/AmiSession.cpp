/*
 * Runs one manager-interface connection over a QTcpSocket. AmiLogin opens the socket, and
 * onConnected sends either a plain login or first a challenge request. AmiReceive turns arriving
 * chunks into lines, passes them on and acts on challenge and login results. Two single-shot
 * timers bound the connect and the wait for a challenge. Every path that ends the connection goes
 * through dropSocket, which clears m_open, so code after an emitted signal checks m_open again.
 */
#include "ami/AmiSession.h"

#include "ami/AmiProtocol.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <utility>

namespace {
// A closing socket gets this long to hand its last bytes (a logoff) to the system.
constexpr int kCloseGraceMs = 5000;
} // namespace

AmiSession::AmiSession(QObject *parent)
    : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kDefaultTimeoutMs);
    m_challengeTimer.setSingleShot(true);
    m_challengeTimer.setInterval(kDefaultTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // The interval is divided by 1000.0, so 2500 ms reads as 2.5 s.
        failConnect(QStringLiteral("нет ответа за %1 с").arg(m_connectTimer.interval() / 1000.0));
    });
    connect(&m_challengeTimer, &QTimer::timeout, this, [this] { onChallengeTimeout(); });
}

AmiSession::~AmiSession() = default;

void AmiSession::setTimeouts(int connectMs, int challengeMs)
{
    m_connectTimer.setInterval(connectMs);
    m_challengeTimer.setInterval(challengeMs);
}

bool AmiSession::isConnected() const
{
    return m_open;
}

bool AmiSession::AmiLogin(const AmiSettings &settings, bool md5)
{
    // Any earlier socket is dropped first, so a repeated login never leaves two sockets running.
    dropSocket();
    bool isNumber = false;
    const int port = settings.AmiPort.toInt(&isNumber);
    // On a non-numeric port nothing has been started; the connectFailed signal and the false
    // result are the only effects.
    if (!isNumber) {
        emit connectFailed(QStringLiteral("порт «%1» не является числом").arg(QString::fromUtf8(settings.AmiPort)));
        return false;
    }

    m_login = {settings.AmiUser, settings.AmiPassword, md5};
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QAbstractSocket::connected, this, &AmiSession::onConnected);
    connect(m_socket, &QIODevice::readyRead, this, &AmiSession::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &AmiSession::onSocketError);
    // Kept for failConnect's message, built with the port after its 16-bit cast.
    m_address = QString::fromUtf8(settings.AmiHost) + QLatin1Char(':') + QString::number(quint16(port));
    m_connectTimer.start();
    // Port numbers are taken to 16 bits as they are, without a range check.
    m_socket->connectToHost(QString::fromUtf8(settings.AmiHost), quint16(port));
    return true;
}

void AmiSession::onConnected()
{
    m_connectTimer.stop();
    m_open = true;
    emit connected();
    // A slot connected to connected may have closed the session; in that case no login is sent.
    if (!m_open)
        return;
    if (m_login.md5) {
        // The login follows when the challenge arrives (onChallenge).
        m_awaitingChallenge = true;
        m_challengeTimer.start();
        AmiRequestChallenge();
    } else {
        sendAction(AmiProtocol::plainLogin(m_login.user, m_login.password));
    }
}

bool AmiSession::AmiSendLine(const QByteArray &line)
{
    if (!m_open)
        return false;
    // write returning -1 is reported as false; a partial write still counts as success.
    return m_socket->write(AmiProtocol::wireLine(line)) >= 0;
}

void AmiSession::sendAction(const QList<QByteArray> &lines)
{
    // A line that cannot be written is dropped; the rest are still tried.
    for (const QByteArray &line : lines)
        AmiSendLine(line);
}

void AmiSession::AmiRequestChallenge()
{
    sendAction(AmiProtocol::challengeRequest());
}

int AmiSession::AmiSendCommand(const QByteArray &command, int idRange)
{
    // bounded gives an id from 0 to idRange - 1; the caller matches it with the answer's ActionID.
    const int id = int(QRandomGenerator::global()->bounded(quint32(idRange)));
    sendAction(AmiProtocol::command(command, id));
    return id;
}

void AmiSession::AmiLogoff()
{
    // The logoff is written before the drop, and dropSocket gives those bytes a grace period to go
    // out.
    sendAction(AmiProtocol::logoff());
    dropSocket();
}

void AmiSession::closeConnection()
{
    dropSocket();
}

void AmiSession::onReadyRead()
{
    AmiReceive(m_socket->readAll());
}

void AmiSession::AmiReceive(const QByteArray &chunk)
{
    const QList<QByteArray> lines = m_assembler.feed(chunk);
    // A chunk that completes no line emits nothing and is not looked at further.
    if (lines.isEmpty())
        return;
    emit linesReceived(lines);
    // Only new lines are looked at: a login result acts once, when it arrives.
    for (const QByteArray &line : lines) {
        switch (AmiProtocol::classify(line)) {
        case AmiProtocol::Reply::Challenge:
            onChallenge(AmiProtocol::challengeValue(line));
            break;
        case AmiProtocol::Reply::Accepted:
            emit loginAccepted();
            break;
        case AmiProtocol::Reply::Failed:
            // The exchange closes the connection after a failed login anyway;
            // closing first keeps that close from reading as a lost connection.
            dropSocket();
            emit loginFailed();
            // The socket is already gone, so the remaining lines of this batch are not looked at.
            return;
        case AmiProtocol::Reply::Other:
            break;
        }
    }
}

void AmiSession::onChallenge(const QByteArray &challenge)
{
    // The challenge is stored even when none is awaited, but only an awaited one sends the login,
    // and only once.
    m_challenge = challenge;
    if (!m_awaitingChallenge)
        return;
    m_awaitingChallenge = false;
    m_challengeTimer.stop();
    m_key = AmiProtocol::md5Key(m_challenge, m_login.password);
    sendAction(AmiProtocol::md5Login(m_login.user, m_key));
}

void AmiSession::onChallengeTimeout()
{
    if (m_awaitingChallenge)
        lose(QStringLiteral("сервер не ответил на запрос Challenge за %1 с").arg(m_challengeTimer.interval() / 1000));
}

void AmiSession::onSocketError(QAbstractSocket::SocketError error)
{
    // An error before connected means a failed connect, reported with a reason; after connected,
    // it means a lost connection.
    if (!m_open) {
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            failConnect(QStringLiteral("в соединении отказано"));
            break;
        case QAbstractSocket::HostNotFoundError:
            failConnect(QStringLiteral("узел не найден"));
            break;
        default:
            failConnect(m_socket->errorString());
            break;
        }
        return;
    }
    // What arrived just before the close still counts (a failed login's answer).
    const QByteArray rest = m_socket->readAll();
    if (!rest.isEmpty())
        AmiReceive(rest);
    // AmiReceive may have dropped the socket on a failed login; then loginFailed stands alone and
    // no connectionLost follows.
    if (!m_open)
        return;
    // An unfinished last line is still handed on, as a single line.
    const QByteArray tail = m_assembler.takeTail();
    if (!tail.isEmpty())
        emit linesReceived({tail});
    lose(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("сервер закрыл соединение")
                                                         : m_socket->errorString());
}

void AmiSession::failConnect(const QString &why)
{
    dropSocket();
    emit connectFailed(QStringLiteral("не удалось подключиться к ") + m_address + QStringLiteral(": ") + why);
}

void AmiSession::lose(const QString &reason)
{
    dropSocket();
    emit connectionLost(reason);
}

void AmiSession::dropSocket()
{
    m_connectTimer.stop();
    m_challengeTimer.stop();
    m_awaitingChallenge = false;
    m_open = false;
    m_assembler.clear();
    if (!m_socket)
        return;

    // m_socket is cleared and the socket's signals to this session are cut, so a late error or
    // readyRead from it never reaches the session; socketClosed fires when the socket object is
    // destroyed.
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    connect(socket, &QObject::destroyed, this, &AmiSession::socketClosed);
    // A socket that never connected, or is still connecting, is aborted and deleted at once.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Bytes already written (a logoff) still go out; nobody waits for the close.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}
