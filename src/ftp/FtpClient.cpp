// The control connection: connecting, logging in, commands and replies.
#include "ftp/FtpClient.h"

#include "ftp/FtpProtocol.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

FtpClient::FtpClient(QObject *parent)
    : FileTransfer(parent)
{ }

FtpClient::~FtpClient()
{
    closeSocket();
}

bool FtpClient::failWith(const FtpReply &reply)
{
    return fail(reply.text());
}

bool FtpClient::controlOpen() const
{
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

bool FtpClient::isConnected() const
{
    return controlOpen() && m_loggedIn;
}

bool FtpClient::connectToHost()
{
    return oneCall([this] { return connectAndLogin(); });
}

bool FtpClient::connectAndLogin()
{
    // Refused before anything is closed, so a live session is not dropped by a second connect.
    if (isConnected())
        return fail(QStringLiteral("Клиент FTP уже подключен к серверу"));
    // Clears any half-open socket left by an earlier failed call, along with the error, security
    // flag and features of the last session.
    closeSocket();
    m_error.clear();
    m_securityFailure = false;
    m_features.clear();

    m_control = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    connect(m_control, &QIODevice::readyRead, this, &FtpClient::onControlReadyRead);
    connect(m_control, &QAbstractSocket::disconnected, this, &FtpClient::onControlClosed);
    connect(m_control, &QAbstractSocket::connected, this, &FtpClient::wake);
    connect(m_control, &QAbstractSocket::errorOccurred, this, &FtpClient::wake);
    // IPv4 only; connected and errorOccurred both wake the wait below so it re-checks the socket
    // state.
    m_control->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    const bool settled = waitFor(
        [this] {
            return !m_control || m_control->state() == QAbstractSocket::ConnectedState
                || m_control->state() == QAbstractSocket::UnconnectedState;
        },
        m_connectMs);
    if (!settled || !controlOpen()) {
        // Three causes: no settled state in time gives the timeout text, a socket still present
        // gives its own error, and a socket removed meanwhile gives the closed text.
        const QString reason = !settled
            ? QStringLiteral("Сервер %1:%2 не ответил за %3 с").arg(m_host).arg(m_port).arg(m_connectMs / 1000)
            : m_control ? m_control->errorString()
                        : QStringLiteral("Соединение закрыто");
        closeSocket();
        return fail(reason);
    }
    if (!login()) {
        // Copied before closeSocket, since the reason must outlive the teardown.
        const QString reason = m_error;
        closeSocket();
        return fail(reason);
    }
    return true;
}

bool FtpClient::login()
{
    FtpReply reply;
    if (!readReply(&reply))
        return false;
    if (reply.code != 220)
        return failWith(reply);
    // TLS starts after the greeting and before USER, so the user name and password never go in
    // clear.
    if (m_tls && !startTls())
        return false;
    if (!command("USER", m_user.toUtf8(), &reply))
        return false;
    // 331 asks for a password; a server that accepts USER alone goes straight to the 230/202
    // check.
    if (reply.code == 331) {
        if (!sendCommand("PASS", m_password.toUtf8(), true) || !readReply(&reply))
            return false;
    }
    if (reply.code != 230 && reply.code != 202)
        return failWith(reply);
    // Data-channel protection follows login; a failure there leaves m_loggedIn false.
    if (m_tls && !protectData())
        return false;
    m_loggedIn = true;

    // What follows is courtesy: a server without FEAT, CLNT or SYST is fine.
    if (command("FEAT", {}, &reply) && reply.code == 211)
        m_features = FtpProtocol::features(reply);
    if (controlOpen() && FtpProtocol::hasFeature(m_features, "CLNT"))
        command("CLNT", FtpProtocol::clientIdentification(), &reply);
    if (controlOpen())
        command("SYST", {}, &reply);
    // A courtesy command may have lost the connection; that is reported as a failed login.
    if (!isConnected())
        return fail(m_error.isEmpty() ? QStringLiteral("Сервер закрыл соединение") : m_error);
    // Clears errors left by refused courtesy commands, so a successful login reports none.
    m_error.clear();
    return true;
}

void FtpClient::disconnectFromHost()
{
    // QUIT is skipped while another call is waiting in its event loop; the busy flag keeps any
    // further call out while QUIT's reply is awaited.
    if (controlOpen() && !m_busy) {
        const QScopedValueRollback<bool> busy(m_busy, true);
        FtpReply reply;
        if (sendCommand("QUIT"))
            readReply(&reply);
    }
    closeSocket();
}

void FtpClient::closeSocket()
{
    dropData();
    m_loggedIn = false;
    m_buffer.clear();
    m_reader.clear();
    m_replies.clear();
    // Taking the pointer first means handlers reached during abort see no socket.
    if (QTcpSocket *socket = std::exchange(m_control, nullptr)) {
        // Disconnected before abort, so onControlClosed does not run for this deliberate close.
        socket->disconnect(this);
        socket->abort();
        // Deleted later because this can run inside one of the socket's own signals.
        socket->deleteLater();
    }
    // Ends any waiting event loop so its condition is checked again against the closed state.
    wake();
}

bool FtpClient::sendCommand(const QByteArray &verb, const QByteArray &argument, bool masked)
{
    const QByteArray line = FtpProtocol::commandLine(verb, argument);
    // commandLine returns empty for an argument holding a line break, which would otherwise inject
    // a second command.
    if (line.isEmpty())
        return fail(QStringLiteral("Имя содержит перевод строки и не может быть передано серверу"));
    if (!controlOpen())
        return fail(QStringLiteral("Нет соединения с сервером FTP"));
    // Replies nobody asked for (a 421 before a close) have been logged already.
    m_replies.clear();
    // A masked command logs only its verb and asterisks, so the password never reaches the log.
    emit logLine(LogKind::Sent, masked ? verb + " ****\r\n" : line);
    if (m_control->write(line) != line.size())
        return fail(m_control->errorString());
    return true;
}

FtpClient::Wait FtpClient::awaitReply(FtpReply *reply, int timeoutMs, bool acceptPreliminary)
{
    for (;;) {
        // Wakes on a queued reply or on the control connection closing, whichever comes first.
        if (!waitFor([this] { return !m_replies.isEmpty() || !controlOpen(); }, timeoutMs))
            return Wait::TimedOut;
        if (m_replies.isEmpty()) {
            // A closed connection with nothing queued ends the logged-in state.
            m_loggedIn = false;
            return Wait::Closed;
        }
        *reply = m_replies.takeFirst();
        // Preliminary replies are dropped unless the caller asked for them, so a caller waiting
        // for a final answer skips them.
        if (!reply->isPreliminary() || acceptPreliminary)
            return Wait::Arrived;
    }
}

bool FtpClient::readReply(FtpReply *reply, bool acceptPreliminary)
{
    switch (awaitReply(reply, m_replyMs, acceptPreliminary)) {
    case Wait::Arrived:
        return true;
    case Wait::TimedOut:
        // The conversation is out of step now: a late reply would be taken
        // for the answer to the next command.
        closeSocket();
        return fail(QStringLiteral("Сервер не ответил за %1 с").arg(m_replyMs / 1000));
    case Wait::Closed:
        break;
    }
    // An ordinary remote close, or no socket at all, gets the plain message instead of the
    // socket's wording.
    const bool plainClose = !m_control || m_control->error() == QAbstractSocket::RemoteHostClosedError
        || m_control->error() == QAbstractSocket::UnknownSocketError;
    return fail(plainClose ? QStringLiteral("Сервер закрыл соединение") : m_control->errorString());
}

bool FtpClient::command(const QByteArray &verb, const QByteArray &argument, FtpReply *reply)
{
    return sendCommand(verb, argument) && readReply(reply);
}

void FtpClient::onControlReadyRead()
{
    if (!m_control)
        return;
    m_buffer += m_control->readAll();
    // Every full line is logged, and the reader returns a reply only when a (possibly multi-line)
    // reply is complete.
    while (const std::optional<QByteArray> line = FtpReplyReader::takeLine(&m_buffer)) {
        emit logLine(LogKind::Received, *line + "\r\n");
        if (std::optional<FtpReply> reply = m_reader.feedLine(*line))
            m_replies.append(*reply);
    }
    // Wakes the waiting loop even when no reply completed, so waits re-check after each read.
    wake();
}

void FtpClient::onControlClosed()
{
    onControlReadyRead();
    // A last line without its line end still counts.
    if (!m_buffer.isEmpty()) {
        // Adding the line end lets takeLine hand over the last line.
        m_buffer += "\n";
        onControlReadyRead();
    }
    m_loggedIn = false;
    wake();
}

bool FtpClient::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The outer loop and wait time are saved and restored at the end, so waits nested through the
    // event loop leave the outer one as it was.
    QEventLoop *outer = std::exchange(m_loop, &loop);
    const int outerMs = std::exchange(m_waitMs, timeoutMs);
    // The deadline is a member so progress() can push it back while this wait runs.
    m_deadline.setRemainingTime(timeoutMs);
    bool ok = true;
    while (!done()) {
        const qint64 left = m_deadline.remainingTime();
        if (left == 0) {
            ok = false;
            break;
        }
        // The timer is restarted with the time still left each round, so wake-ups for unrelated
        // events do not extend the limit.
        timer.start(int(left));
        loop.exec();
    }
    m_loop = outer;
    m_waitMs = outerMs;
    return ok;
}

void FtpClient::progress()
{
    // Resets the deadline to the full wait, making the limit one of inactivity: each sign of
    // progress restarts it.
    m_deadline.setRemainingTime(m_waitMs);
    wake();
}

void FtpClient::wake()
{
    if (m_loop)
        m_loop->quit();
}

bool FtpClient::oneCall(const std::function<bool()> &body)
{
    // The event loop inside a call can deliver a click that starts another; that second call fails
    // instead of interleaving commands.
    if (m_busy)
        return fail(QStringLiteral("Клиент FTP занят другой командой"));
    const QScopedValueRollback<bool> busy(m_busy, true);
    return body();
}

bool FtpClient::simpleCommand(const QByteArray &verb, const QByteArray &argument)
{
    return oneCall([&] {
        FtpReply reply;
        if (!command(verb, argument, &reply))
            return false;
        // A reply that isComplete() rejects becomes the failure, with the server's text.
        return reply.isComplete() || failWith(reply);
    });
}

bool FtpClient::currentDirectory(QString *dir)
{
    return oneCall([&] {
        FtpReply reply;
        if (!command("PWD", {}, &reply))
            return false;
        const std::optional<QByteArray> path = FtpProtocol::directoryOf(reply);
        // Both a 257 code and a path parsed from the reply are needed.
        if (reply.code != 257 || !path)
            return failWith(reply);
        *dir = QString::fromUtf8(*path);
        return true;
    });
}

bool FtpClient::changeDirectory(const QString &dir)
{
    return simpleCommand("CWD", dir.toUtf8());
}

bool FtpClient::makeDirectory(const QString &dir)
{
    return simpleCommand("MKD", dir.toUtf8());
}

bool FtpClient::setTransferType(TransferType type)
{
    // "I" for binary, "A" for every other type.
    return simpleCommand("TYPE", type == TransferType::Binary ? QByteArray("I") : QByteArray("A"));
}

bool FtpClient::sendRaw(const QByteArray &commandText, FtpReply *reply)
{
    return oneCall([&] {
        const qsizetype space = commandText.indexOf(' ');
        // Split at the first space: "SITE CHMOD 644 f" sends verb "SITE" with argument "CHMOD 644
        // f".
        const QByteArray verb = space < 0 ? commandText : commandText.left(space);
        const QByteArray argument = space < 0 ? QByteArray() : commandText.mid(space + 1);
        FtpReply answer;
        if (!command(verb, argument, &answer))
            return false;
        if (reply)
            *reply = answer;
        // Any reply code counts as success here; judging it is left to the caller through reply.
        return true;
    });
}
