/*
 * Sends manager actions over a shared session, tags each with its own ActionID and hands each
 * answer to its callback. ask queues a question; sendMore moves up to kInFlight of them into the
 * outstanding table m_out and writes them. take feeds received lines through the reader and routes
 * each message by ActionID, keeping the response and, for list actions, the events up to the
 * list-end event, after which finish calls back. A single-shot silence timer, restarted by each
 * own message, and a lost connection both end everything pending as lost.
 */
#include "verify/ExchangeClient.h"

#include "ami/AmiSession.h"

#include <QRandomGenerator>

ExchangeClient::ExchangeClient(AmiSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // Ids of this client differ from the console's numbers and from another
    // client's on the same connection.
    m_idPrefix = "vestaro-" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + '-';
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    connect(&m_silence, &QTimer::timeout, this, &ExchangeClient::onSilence);
    connect(m_session, &AmiSession::linesReceived, this, &ExchangeClient::take);
    connect(m_session, &AmiSession::connectionLost, this, [this] { onSilence(); });
}

QList<QByteArray> ExchangeClient::sipShowPeer(const QByteArray &peer)
{
    return {"Action: SIPshowpeer", "Peer: " + peer};
}

QList<QByteArray> ExchangeClient::pjsipShowEndpoint(const QByteArray &endpoint)
{
    return {"Action: PJSIPShowEndpoint", "Endpoint: " + endpoint};
}

QList<QByteArray> ExchangeClient::showDialPlan(const QByteArray &context)
{
    return {"Action: ShowDialPlan", "Context: " + context};
}

QList<QByteArray> ExchangeClient::reloadModule(const QByteArray &module)
{
    return {"Action: Reload", "Module: " + module};
}

void ExchangeClient::ask(const QList<QByteArray> &action, const QByteArray &listEnd, Done done)
{
    m_queue.push_back({action, listEnd, std::move(done), {}, {}, false});
    sendMore();
}

bool ExchangeClient::isOwnIdLine(const QByteArray &line) const
{
    static const QByteArray key = "actionid:";
    // The line must be longer than the key and start with it in any letter case; the trimmed rest
    // must then begin with this client's prefix.
    if (line.size() <= key.size() || line.left(key.size()).toLower() != key)
        return false;
    return line.mid(key.size()).trimmed().startsWith(m_idPrefix);
}

void ExchangeClient::cancelAll()
{
    m_queue.clear();
    m_out.clear();
    m_silence.stop();
}

void ExchangeClient::sendMore()
{
    while (!m_queue.empty() && m_out.size() < kInFlight) {
        Question q = std::move(m_queue.front());
        m_queue.pop_front();
        q.id = m_idPrefix + QByteArray::number(m_nextId++);
        QList<QByteArray> lines = q.action;
        // The ActionID line and an empty line complete the action.
        lines << "ActionID: " + q.id << QByteArray();
        const QByteArray id = q.id;
        // Stored before sending so a failed send can take it back out by id.
        m_out.insert(id, std::move(q));
        bool sent = true;
        for (const QByteArray &line : std::as_const(lines))
            sent = m_session->AmiSendLine(line) && sent;
        if (!sent) {
            // No connection: the question cannot be asked.
            Question lost = m_out.take(id);
            lost.answer.lost = true;
            // The callback runs synchronously here, so from inside ask or finish, before they
            // return.
            lost.done(lost.answer);
            continue;
        }
        // Started only when idle, so new questions do not reset the wait of older ones;
        // takeMessage restarts it on each own message.
        if (!m_silence.isActive())
            m_silence.start();
    }
}

void ExchangeClient::take(const QList<QByteArray> &lines)
{
    const QList<AmiMessage> messages = m_reader.feed(lines);
    for (const AmiMessage &message : messages)
        takeMessage(message);
}

void ExchangeClient::takeMessage(const AmiMessage &message)
{
    const QByteArray id = message.actionId();
    // A message without an id, or with one no longer outstanding (for example after it was lost),
    // goes out as otherMessage.
    auto it = id.isEmpty() ? m_out.end() : m_out.find(id);
    if (it == m_out.end()) {
        emit otherMessage(message);
        return;
    }
    m_silence.start();
    Question &q = *it;
    // Only the first message carrying Response is taken as the response; a Success with a list end
    // set keeps the question open for events.
    if (!q.responded && message.has("Response")) {
        q.responded = true;
        q.answer.response = message;
        q.answer.ok = message.response().compare("Success", Qt::CaseInsensitive) == 0;
        // An error ends the question; so does a one-message answer, and a list
        // that says it has nothing to follow.
        if (!q.answer.ok || q.listEnd.isEmpty())
            finish(id);
        return;
    }
    if (!q.listEnd.isEmpty() && message.event() == q.listEnd) {
        finish(id);
        return;
    }
    // Other messages of the question without an Event field are dropped.
    if (message.has("Event"))
        q.answer.events.append(message);
}

void ExchangeClient::finish(const QByteArray &id)
{
    // Taken out before the callback runs, so a callback that calls ask or cancelAll finds the
    // table without it.
    Question q = m_out.take(id);
    if (m_out.isEmpty())
        m_silence.stop();
    // The next questions go out before this answer is handled, so the
    // exchange is never idle while the caller works.
    sendMore();
    q.done(q.answer);
}

void ExchangeClient::onSilence()
{
    // Everything outstanding is lost; what was queued behind it would go
    // into the same silence.
    QList<Question> lost;
    // Both tables are emptied and the timer stopped before any callback runs, so a callback that
    // asks again starts on an idle client.
    for (auto it = m_out.begin(); it != m_out.end(); ++it)
        lost.append(std::move(*it));
    for (Question &q : m_queue)
        lost.append(std::move(q));
    m_out.clear();
    m_queue.clear();
    m_silence.stop();
    for (Question &q : lost) {
        q.answer.lost = true;
        q.done(q.answer);
    }
}
