#pragma once

#include "verify/AmiMessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class AmiSession;

// What the exchange answered to one question: its response message and the
// events that belong to it (a list action's), up to the event that ends the
// list. `ok` is false for "Response: Error" (its Message says why: an unknown
// peer, endpoint or context) and when no answer came (`lost`).
struct ExchangeAnswer {
    bool ok = false;
    bool lost = false;
    AmiMessage response;
    QList<AmiMessage> events;
    QByteArray message() const { return response.value("Message"); }
};

// Asks the exchange questions over a logged-in session: each action gets an
// ActionID of its own, and up to kInFlight of them are out at a time, so a
// long run is bound by how fast the exchange answers, not by round trips.
// Answers are told apart by their ActionID, whatever else arrives between.
class ExchangeClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kInFlight = 16;
    // No answer to anything out for this long: the outstanding questions end lost.
    static constexpr int kSilenceMs = 10000;

    using Done = std::function<void(const ExchangeAnswer &)>;

    explicit ExchangeClient(AmiSession *session, QObject *parent = nullptr);

    // The action's own lines ("Action: X", its parameters), without ActionID
    // and end marker. listEnd names the event that ends a list answer; empty
    // for an action answered by one message.
    void ask(const QList<QByteArray> &action, const QByteArray &listEnd, Done done);
    // Questions not yet answered (queued or out).
    int pending() const { return int(m_queue.size()) + int(m_out.size()); }
    // Whether the line is the ActionID line of one of this client's questions.
    bool isOwnIdLine(const QByteArray &line) const;
    // Drops every question without calling back (the caller gave up).
    void cancelAll();
    void setSilenceMs(int ms) { m_silence.setInterval(ms); }

    // The actions of the comparison, as Asterisk documents them.
    static QList<QByteArray> sipShowPeer(const QByteArray &peer);
    static QList<QByteArray> pjsipShowEndpoint(const QByteArray &endpoint);
    static QList<QByteArray> showDialPlan(const QByteArray &context);
    static QList<QByteArray> reloadModule(const QByteArray &module);
    static constexpr char kEndpointListEnd[] = "EndpointDetailComplete";
    static constexpr char kDialplanListEnd[] = "ShowDialPlanComplete";

signals:
    // Every message that belongs to no question of this client (events such as
    // Reload, answers to the console's own actions).
    void otherMessage(const AmiMessage &message);

private:
    struct Question {
        QList<QByteArray> action;
        QByteArray listEnd;
        Done done;
        QByteArray id;
        ExchangeAnswer answer;
        bool responded = false;
    };

    void sendMore();
    void take(const QList<QByteArray> &lines);
    void takeMessage(const AmiMessage &message);
    void finish(const QByteArray &id);
    void onSilence();

    AmiSession *m_session;
    AmiMessageReader m_reader;
    std::deque<Question> m_queue;
    QHash<QByteArray, Question> m_out;
    quint64 m_nextId = 1;
    QByteArray m_idPrefix;
    QTimer m_silence;
};
