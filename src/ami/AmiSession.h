#pragma once

#include "ami/AmiLineAssembler.h"
#include "ami/AmiSettings.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// The client side of the exchange's manager interface: one TCP connection, the
// login, command actions and the logoff. It runs on the window thread with the
// event loop: connecting never blocks, and received bytes arrive as whole lines.
// It keeps no login state of its own; the console shows it.
class AmiSession : public QObject
{
    Q_OBJECT
public:
    // Action ids are random numbers below these: reloads and typed commands
    // use different ranges so an answer shows which kind it belongs to.
    static constexpr int kReloadIdRange = 100000;
    static constexpr int kTypedIdRange = 10000;
    static constexpr int kDefaultTimeoutMs = 10000;

    explicit AmiSession(QObject *parent = nullptr);
    ~AmiSession() override;

    // Starts connecting to AmiHost:AmiPort and returns at once; the login is
    // sent when the connection opens. Any earlier connection of this session
    // ends first, silently. A port text that is not a number, and later a
    // refused, unresolvable or timed-out connection, end the attempt with
    // connectFailed; the result is false for the port text.
    bool AmiLogin(const AmiSettings &settings, bool md5);
    // Writes one line while the connection is open; false when nothing was written.
    bool AmiSendLine(const QByteArray &line);
    void AmiRequestChallenge();
    // Returns the action id the command went out with.
    int AmiSendCommand(const QByteArray &command, int idRange);
    // Sends the logoff when connected, then closes without waiting for the answer.
    void AmiLogoff();
    // Closes without a logoff and without a word (the program's session reset).
    void closeConnection();
    // Handles one received chunk; the socket feeds it, and so can a test.
    void AmiReceive(const QByteArray &chunk);

    bool isConnected() const;
    QByteArray AmiChallenge() const { return m_challenge; }
    QByteArray AmiKey() const { return m_key; }
    void setTimeouts(int connectMs, int challengeMs);

signals:
    // The connection is open; the login goes out right after this.
    void connected();
    // The attempt ended before a connection opened; reason says why, in
    // Russian, with the address ("не удалось подключиться к host:port: ...").
    void connectFailed(const QString &reason);
    // Whole received lines, in order, each once, before what they trigger.
    void linesReceived(const QList<QByteArray> &lines);
    void loginAccepted();
    // The exchange refused the login; the session has closed the connection.
    void loginFailed();
    // The exchange closed the connection, or never sent the challenge; the
    // session has closed its side. Not sent for a close this program asked for.
    void connectionLost(const QString &reason);
    // A socket this session let go of is closed and gone; after a logoff its
    // last bytes have gone out by then (or the close grace ran out).
    void socketClosed();

private:
    struct Login {
        QByteArray user;
        QByteArray password;
        bool md5 = false;
    };

    void sendAction(const QList<QByteArray> &lines);
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onChallengeTimeout();
    void failConnect(const QString &why);
    void onChallenge(const QByteArray &challenge);
    void lose(const QString &reason);
    void dropSocket();

    QTcpSocket *m_socket = nullptr;
    bool m_open = false;
    bool m_awaitingChallenge = false;
    Login m_login;
    AmiLineAssembler m_assembler;
    QByteArray m_challenge;
    QByteArray m_key;
    QString m_address; // host:port of the current attempt, for its messages
    QTimer m_connectTimer;
    QTimer m_challengeTimer;
};
