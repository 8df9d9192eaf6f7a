/*
 * Runs the fake manager interface's connections: onNewConnection greets each client with the
 * banner, onReadyRead gathers bytes into messages that end at an empty line, and handle dispatches
 * each by its Action header, with a successful login needed for most actions. The parse buffer and
 * the login flag are shared by all clients and reset on each new connection, so the server follows
 * one client at a time. send can split an answer into timed pieces to test how a client
 * reassembles them.
 */
#include "FakeAmiServer.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

// Compares the text before the first colon, so a value containing colons is kept whole; a line
// with no colon or starting with one is skipped, and the first match wins.
QByteArray FakeAmiServer::header(const QList<QByteArray> &headers, const QByteArray &name)
{
    for (const QByteArray &line : headers) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

FakeAmiServer::FakeAmiServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeAmiServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

// The probe closes when it goes out of scope, freeing the port again.
quint16 FakeAmiServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

FakeAmiServer::~FakeAmiServer()
{
    // The server's sockets outlive this object's members; keep them from calling back.
    for (QTcpSocket *client : m_server.findChildren<QTcpSocket *>())
        client->disconnect(this);
}

void FakeAmiServer::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        m_clients.append(client);
        // A second connection drops any partial message and the login state of the first.
        m_pending.clear();
        m_authenticated = false;
        connect(client, &QIODevice::readyRead, this, [this, client] { onReadyRead(client); });
        connect(client, &QAbstractSocket::disconnected, this, [this, client] {
            ++m_closedCount;
            m_clients.removeAll(client);
            client->deleteLater();
        });
        send(client, "Asterisk Call Manager/9.0.0\r\n");
    }
}

void FakeAmiServer::onReadyRead(QTcpSocket *client)
{
    const QByteArray bytes = client->readAll();
    m_received.append(bytes);
    m_pending.append(bytes);

    // An incomplete message stays in m_pending and is read again from its start.
    QList<QByteArray> headers;
    qsizetype messageStart = 0;
    qsizetype start = 0;
    // Lines end at LF; each non-empty line becomes a header and an empty one closes a message, so
    // "Action: Ping\r\n\r\n" is handled at once while "Action: Ping\r\n" alone stays whole in
    // m_pending.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        QByteArray line = m_pending.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (!line.isEmpty()) {
            headers.append(line);
            continue;
        }
        // The stored message keeps its line ends, up to and including the closing empty line.
        m_messages.append(m_pending.mid(messageStart, start - messageStart));
        messageStart = start;
        handle(client, headers);
        headers.clear();
    }
    // Only completed messages are removed; the rest is parsed again from its start when more bytes
    // arrive.
    m_pending.remove(0, messageStart);
}

void FakeAmiServer::handle(QTcpSocket *client, const QList<QByteArray> &headers)
{
    const QByteArray action = header(headers, "Action").toLower();
    const QByteArray id = header(headers, "ActionID");
    const QByteArray idLine = id.isEmpty() ? QByteArray() : "ActionID: " + id + "\r\n";
    // An empty line with no Action header, such as a stray line end after a message, lands here.
    if (action.isEmpty()) {
        send(client, "Response: Error\r\n" + idLine + "Message: Missing action in request\r\n\r\n");
    } else if (action == "challenge") {
        // With challenges switched off, or an AuthType other than md5, no answer is sent at all.
        if (m_answerChallenge && header(headers, "AuthType").toLower() == "md5")
            send(client, "Response: Success\r\n" + idLine + "Challenge: " + kChallenge + "\r\n\r\n");
    } else if (action == "login") {
        answerLogin(client, headers);
    } else if (action == "logoff") {
        send(client, "Response: Goodbye\r\n" + idLine + "Message: Thanks for all the fish.\r\n\r\n");
        client->disconnectFromHost();
    } else if (!m_authenticated) {
        send(client, "Response: Error\r\n" + idLine + "Message: Permission denied\r\n\r\n");
    } else if (answerExchange(client, action, headers, idLine)) {
        return;
    } else if (action == "command" && header(headers, "Command").isEmpty()) {
        send(client, "Response: Error\r\n" + idLine + "Message: No command provided\r\n\r\n");
    } else if (action == "command") {
        send(client, "Response: Success\r\n" + idLine + "Message: Command output follows\r\nOutput: ran "
                         + header(headers, "Command") + "\r\nOutput: done\r\n\r\n");
    }
}

void FakeAmiServer::answerLogin(QTcpSocket *client, const QList<QByteArray> &headers)
{
    // With md5 the Key must be the hex digest of the challenge followed by the secret; otherwise
    // the plain Secret header is compared.
    bool accepted = header(headers, "Username") == kUser;
    if (header(headers, "AuthType").toLower() == "md5") {
        // As Asterisk checks it: its own lower-case hex digest, compared exactly.
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(kChallenge) + kSecret, QCryptographicHash::Md5).toHex();
        accepted = accepted && header(headers, "Key") == expected;
    } else {
        accepted = accepted && header(headers, "Secret") == kSecret;
    }

    if (!accepted) {
        // A failed login is answered only after m_failDelayMs, and the connection then closes; the
        // timer does nothing if the socket is gone.
        QTimer::singleShot(m_failDelayMs, client, [this, client] {
            send(client, "Response: Error\r\nMessage: Authentication failed\r\n\r\n");
            client->disconnectFromHost();
        });
        return;
    }
    m_authenticated = true;
    // Only the success answer is written with m_cut, and Cut::InTwo looks for "Authentication" in
    // it.
    send(client,
         "Response: Success\r\nMessage: Authentication accepted\r\n\r\n"
         "Event: FullyBooted\r\nPrivilege: system,all\r\nUptime: 3921\r\nLastReload: 3921\r\n"
         "Status: Fully Booted\r\n\r\n"
         "Event: SuccessfulAuth\r\nPrivilege: security,all\r\nEventTV: 2024-05-02T10:11:12.000+0300\r\n"
         "Severity: Informational\r\nService: AMI\r\nEventVersion: 1\r\nAccountID: admin\r\n"
         "SessionID: 0x7f1c2c001234\r\nLocalAddress: IPV4/TCP/127.0.0.1/5038\r\n"
         "RemoteAddress: IPV4/TCP/127.0.0.1/40000\r\nUsingPassword: 0\r\nSessionTV: 2024-05-02T10:11:12.000+0300\r\n\r\n",
         m_cut);
}

void FakeAmiServer::send(QTcpSocket *client, const QByteArray &bytes, Cut cut)
{
    if (cut == Cut::Whole) {
        client->write(bytes);
        return;
    }
    QList<QByteArray> pieces;
    if (cut == Cut::InTwo) {
        // The cut falls seven bytes into the first "Authentication", after "Authent".
        const qsizetype middle = bytes.indexOf("Authentication") + 7;
        pieces << bytes.left(middle) << bytes.mid(middle);
    } else {
        for (char c : bytes)
            pieces << QByteArray(1, c);
    }
    // A pause between pieces lets the client read each one on its own.
    auto *timer = new QTimer(client);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    connect(timer, &QTimer::timeout, client, [client, timer, pieces, next = qsizetype(0)]() mutable {
        client->write(pieces[next]);
        client->flush();
        if (++next == pieces.size()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void FakeAmiServer::closeClients(const QByteArray &lastWords)
{
    for (QTcpSocket *client : std::as_const(m_clients)) {
        // With empty lastWords nothing is written before the close.
        if (!lastWords.isEmpty())
            client->write(lastWords);
        client->disconnectFromHost();
    }
}
