#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A manager interface on 127.0.0.1 that answers as Asterisk 20 does, for the
// few actions the console sends, and keeps every byte it receives. Messages are
// read the way Asterisk reads them: a line ends at LF (a CR before it is
// dropped) and an empty line ends the message, so a stray line end after an
// action comes back as "Missing action in request".
class FakeAmiServer : public QObject
{
    Q_OBJECT
public:
    // How an answer to a login is written: in one piece, cut in two in the
    // middle of its result line, or one byte at a time.
    enum class Cut { Whole, InTwo, Bytes };

    static constexpr char kChallenge[] = "840188390";
    static constexpr char kUser[] = "admin";
    static constexpr char kSecret[] = "s3cret";

    explicit FakeAmiServer(QObject *parent = nullptr);
    ~FakeAmiServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // A port on 127.0.0.1 where nobody listens (it was free a moment ago).
    static quint16 unusedPort();
    void setCut(Cut cut) { m_cut = cut; }
    void setAnswerChallenge(bool answer) { m_answerChallenge = answer; }
    void setFailDelayMs(int ms) { m_failDelayMs = ms; }

    // Every complete message received, with its line ends, in order.
    const QList<QByteArray> &messages() const { return m_messages; }
    // Everything received, also what did not complete a message.
    const QByteArray &received() const { return m_received; }
    int connectionCount() const { return m_connectionCount; }
    int closedCount() const { return m_closedCount; }

    // The exchange closing its side (as it does when it restarts), after
    // sending bytes (which may end without a line end).
    void closeClients(const QByteArray &lastWords = {});

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *client);
    void handle(QTcpSocket *client, const QList<QByteArray> &headers);
    void answerLogin(QTcpSocket *client, const QList<QByteArray> &headers);
    void send(QTcpSocket *client, const QByteArray &bytes, Cut cut = Cut::Whole);

    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    QByteArray m_pending;
    QList<QByteArray> m_messages;
    QByteArray m_received;
    Cut m_cut = Cut::Whole;
    bool m_answerChallenge = true;
    bool m_authenticated = false;
    int m_failDelayMs = 1000;
    int m_connectionCount = 0;
    int m_closedCount = 0;
};
