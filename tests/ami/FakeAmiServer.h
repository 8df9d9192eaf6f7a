#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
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
    using Fields = QList<QPair<QByteArray, QByteArray>>;
    // What the exchange runs, as its manager interface reports it.
    struct Exchange {
        // chan_sip peers: the fields SIPshowpeer gives after ChanObjectType
        // (Context, Callerid, Codecs, Dynamic, SecretExist, ...).
        QMap<QByteArray, Fields> sipPeers;
        // PJSIP objects by name: the fields of their Detail events after
        // ObjectName. An endpoint's "Aors" and "Auth" name its objects.
        QMap<QByteArray, Fields> endpoints;
        QMap<QByteArray, Fields> aors;
        QMap<QByteArray, Fields> auths;
        // Dialplan contexts: "EXTEN,PRIORITY" items in order.
        QMap<QByteArray, QList<QByteArray>> contexts;
    };
    // The modules a reload names.
    static constexpr char kSipModule[] = "chan_sip.so";
    static constexpr char kPjsipModule[] = "res_pjsip.so";
    static constexpr char kDialplanModule[] = "pbx_config.so";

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

    // A chan_sip peer as SIPshowpeer reports it, with the fields the
    // comparison reads (the defaults: no callerid, chan_sip's default codecs,
    // host=dynamic, a secret).
    static Fields sipPeer(const QByteArray &context, const QByteArray &callerId = "\"\" <>",
                          const QByteArray &codecs = "(ulaw|alaw|gsm|h263)", const QByteArray &dynamic = "Y",
                          const QByteArray &secret = "Y");

    // What the files on the exchange now say: taken into what it runs by a
    // reload of the module only. chan_sip takes it sipReloadDelayMs after its
    // reload has answered, as its reload runs on a thread of its own.
    // Until one of these is called, a reload command gets the plain answer of
    // any console command.
    void setConfigured(const Exchange &configured)
    {
        m_configured = configured;
        m_scripted = true;
    }
    // What it runs now (and what the files say, until setConfigured).
    void setLoaded(const Exchange &loaded)
    {
        m_loaded = m_configured = loaded;
        m_scripted = true;
    }
    const Exchange &loaded() const { return m_loaded; }
    void setSipReloadDelayMs(int ms) { m_sipReloadDelayMs = ms; }
    // The status the Reload event of a module's next reloads says (0 success,
    // 3 error, ...); the reload takes nothing when it is not 0 or 1.
    void setReloadStatus(const QByteArray &module, int status) { m_reloadStatus[module] = status; }
    // How many questions of the comparison came in, and the most that were
    // waiting for their answer at one time.
    int questionCount() const { return m_questions; }
    int mostWaiting() const { return m_mostWaiting; }
    // Answers to questions go out this long after the question (0: at once).
    void setAnswerDelayMs(int ms) { m_answerDelayMs = ms; }

    // The exchange closing its side (as it does when it restarts), after
    // sending bytes (which may end without a line end).
    void closeClients(const QByteArray &lastWords = {});

    // The value of a message's header (name in any letter case), stripped.
    static QByteArray header(const QList<QByteArray> &headers, const QByteArray &name);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *client);
    void handle(QTcpSocket *client, const QList<QByteArray> &headers);
    void answerLogin(QTcpSocket *client, const QList<QByteArray> &headers);
    void send(QTcpSocket *client, const QByteArray &bytes, Cut cut = Cut::Whole);
    // The actions of the comparison and the reloads; false for another action.
    bool answerExchange(QTcpSocket *client, const QByteArray &action, const QList<QByteArray> &headers,
                        const QByteArray &idLine);
    QByteArray showPeer(const QByteArray &peer, const QByteArray &idLine) const;
    QByteArray showEndpoint(const QByteArray &endpoint, const QByteArray &idLine) const;
    QByteArray showDialPlan(const QByteArray &context, const QByteArray &idLine) const;
    // Reloads a module ("" for all) and returns the status of its Reload event.
    int reload(QTcpSocket *client, const QByteArray &module);
    void answerLater(QTcpSocket *client, const QByteArray &bytes);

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
    bool m_scripted = false;
    Exchange m_loaded;
    Exchange m_configured;
    int m_sipReloadDelayMs = 300;
    QHash<QByteArray, int> m_reloadStatus;
    int m_questions = 0;
    int m_waiting = 0;
    int m_mostWaiting = 0;
    int m_answerDelayMs = 0;
};
