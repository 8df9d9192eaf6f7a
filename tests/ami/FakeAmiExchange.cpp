// The scripted server's side of the comparison: the answers of SIPshowpeer,
// PJSIPShowEndpoint and ShowDialPlan as Asterisk writes them, and reloads that
// take the configured state into the loaded one.
#include "FakeAmiServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// Writes each field as a "Name: value" line ending in CRLF, in the list's order; an empty list
// gives an empty array, so callers add the message's closing empty line themselves.
QByteArray fieldLines(const FakeAmiServer::Fields &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields)
        out += name + ": " + value + "\r\n";
    return out;
}

// Returns the value of the first field with exactly this name (case matters here, unlike header);
// a missing field gives an empty array, which names() turns into no names.
QByteArray fieldValue(const FakeAmiServer::Fields &fields, const QByteArray &name)
{
    for (const auto &[n, value] : fields) {
        if (n == name)
            return value;
    }
    return {};
}

// Splits a comma list such as "a, b,,c " into a, b and c: items are trimmed and empty ones
// dropped.
QList<QByteArray> names(const QByteArray &list)
{
    QList<QByteArray> out;
    for (const QByteArray &item : list.split(',')) {
        if (!item.trimmed().isEmpty())
            out.append(item.trimmed());
    }
    return out;
}

// A reload's answer as the Reload action gives it, by the status of its event.
QByteArray reloadAnswer(int status, const QByteArray &idLine)
{
    // Indexed by the Reload event's status; entries 0 and 1 are never read, because those statuses
    // get the success answer.
    static const char *const errors[] = {nullptr, nullptr, "No such module", "An unknown error occurred",
                                         "A reload is in progress", "Module not initialized",
                                         "Module does not support reload"};
    // Statuses 0 and 1, and any outside 2 to 6 such as -1 or 7, get the success answer; status 4
    // answers "A reload is in progress".
    if (status <= 1 || status > 6)
        return "Response: Success\r\n" + idLine + "Message: Module Reloaded\r\n\r\n";
    return "Response: Error\r\n" + idLine + "Message: " + errors[status] + "\r\n\r\n";
}

} // namespace

// fieldLines writes these in this order after ChanObjectType; Language, Status UNKNOWN and the two
// "N" secret flags are fixed.
FakeAmiServer::Fields FakeAmiServer::sipPeer(const QByteArray &context, const QByteArray &callerId,
                                             const QByteArray &codecs, const QByteArray &dynamic,
                                             const QByteArray &secret)
{
    return {{"SecretExist", secret}, {"RemoteSecretExist", "N"}, {"MD5SecretExist", "N"}, {"Context", context},
            {"Language", ""}, {"Dynamic", dynamic}, {"Callerid", callerId}, {"Codecs", codecs},
            {"Status", "UNKNOWN"}};
}

// Questions of the comparison go through answerLater, so they are counted and can be delayed,
// while reload answers go out at once; false leaves the action to handle(), which is also what
// happens to every command until an exchange state is set.
bool FakeAmiServer::answerExchange(QTcpSocket *client, const QByteArray &action, const QList<QByteArray> &headers,
                                   const QByteArray &idLine)
{
    if (action == "sipshowpeer") {
        answerLater(client, showPeer(header(headers, "Peer"), idLine));
    } else if (action == "pjsipshowendpoint") {
        answerLater(client, showEndpoint(header(headers, "Endpoint"), idLine));
    } else if (action == "showdialplan") {
        answerLater(client, showDialPlan(header(headers, "Context"), idLine));
    } else if (action == "reload") {
        const QByteArray module = header(headers, "Module");
        // With no Module header the status is looked up under "All", the same key reload() uses,
        // so the Response and the Reload event agree.
        const int status = m_reloadStatus.value(module.isEmpty() ? QByteArray("All") : module, 0);
        send(client, reloadAnswer(status, idLine));
        // The Response goes out before the Reload event, which reload() sends itself.
        reload(client, module);
    } else if (action == "command" && m_scripted) {
        const QByteArray command = header(headers, "Command");
        QByteArray module;
        QByteArray output;
        if (command == "sip reload") {
            // chan_sip's own command: no Reload event, its work goes on after the answer.
            m_reloadStatus.remove("sip reload");
            // The peers are copied after m_sipReloadDelayMs whatever any reload status says, so a
            // comparison asked at once still sees the old peers.
            QTimer::singleShot(m_sipReloadDelayMs, this, [this] { m_loaded.sipPeers = m_configured.sipPeers; });
        } else if (command == "dialplan reload") {
            // The dialplan command loads the contexts at once and answers with an Output line but
            // no Reload event.
            m_loaded.contexts = m_configured.contexts;
            output = "Output: Dialplan reloaded.\r\n";
        } else if (command.startsWith("module reload ")) {
            // "module reload " is 14 characters, so "module reload chan_sip.so" leaves
            // "chan_sip.so" as the module.
            module = command.mid(14);
        } else if (command != "reload") {
            return false;
        }
        send(client, "Response: Success\r\n" + idLine + "Message: Command output follows\r\n" + output + "\r\n");
        if (command != "sip reload" && command != "dialplan reload")
            reload(client, module);
    } else {
        return false;
    }
    return true;
}

// Status 0 or 1 copies the configured state of the named module (or of all three for an empty
// name) into the loaded one; any other status loads nothing but still sends the Reload event
// carrying it.
int FakeAmiServer::reload(QTcpSocket *client, const QByteArray &module)
{
    const QByteArray name = module.isEmpty() ? QByteArray("All") : module;
    const int status = m_reloadStatus.value(name, 0);
    if (status <= 1) {
        const bool all = module.isEmpty();
        // chan_sip's peers change only on a timer, so a comparison made right after the event can
        // still see the old peers and has to ask again.
        if (all || module == kSipModule)
            QTimer::singleShot(m_sipReloadDelayMs, this, [this] { m_loaded.sipPeers = m_configured.sipPeers; });
        if (all || module == kPjsipModule) {
            m_loaded.endpoints = m_configured.endpoints;
            m_loaded.aors = m_configured.aors;
            m_loaded.auths = m_configured.auths;
        }
        if (all || module == kDialplanModule)
            m_loaded.contexts = m_configured.contexts;
    }
    // An empty module is reported as "All", so a reload with no Module header and no status set
    // gives "Module: All" and "Status: 0".
    send(client, "Event: Reload\r\nPrivilege: system,all\r\nModule: " + name
                     + "\r\nStatus: " + QByteArray::number(status) + "\r\n\r\n");
    return status;
}

// Each question is counted; m_waiting rises here and falls when its answer is sent, and
// m_mostWaiting keeps the peak, so three questions in one packet with no delay give a peak of 3.
void FakeAmiServer::answerLater(QTcpSocket *client, const QByteArray &bytes)
{
    ++m_questions;
    m_mostWaiting = std::max(m_mostWaiting, ++m_waiting);
    if (m_answerDelayMs <= 0) {
        // Answered once the rest of what arrived is read, as a busy exchange
        // answers several questions of one packet together.
        QTimer::singleShot(0, client, [this, client, bytes] {
            --m_waiting;
            send(client, bytes);
        });
        return;
    }
    // The timers have the client socket as context, so answers still pending for a deleted socket
    // are never sent.
    QTimer::singleShot(m_answerDelayMs, client, [this, client, bytes] {
        --m_waiting;
        send(client, bytes);
    });
}

QByteArray FakeAmiServer::showPeer(const QByteArray &peer, const QByteArray &idLine) const
{
    if (peer.isEmpty())
        return "Response: Error\r\n" + idLine + "Message: Peer: <name> missing.\r\n\r\n";
    // Lookups use the loaded state, not the configured one, so file changes stay invisible until a
    // reload takes them.
    const auto it = m_loaded.sipPeers.constFind(peer);
    if (it == m_loaded.sipPeers.cend())
        return "Response: Error\r\n" + idLine + "Message: Peer " + peer + " not found.\r\n\r\n";
    // chan_sip ends this answer with one more empty line of its own.
    return "Response: Success\r\n" + idLine + "Channeltype: SIP\r\nObjectName: " + peer
        + "\r\nChanObjectType: peer\r\n" + fieldLines(*it) + "\r\n\r\n";
}

QByteArray FakeAmiServer::showEndpoint(const QByteArray &endpoint, const QByteArray &idLine) const
{
    if (endpoint.isEmpty())
        return "Response: Error\r\n" + idLine + "Message: PJSIPShowEndpoint requires an endpoint name\n\r\n\r\n";
    const auto it = m_loaded.endpoints.constFind(endpoint);
    // res_pjsip's message ends with a line end of its own before the one the
    // manager adds.
    if (it == m_loaded.endpoints.cend())
        return "Response: Error\r\n" + idLine + "Message: Unable to retrieve endpoint " + endpoint + "\n\r\n\r\n";
    QByteArray out = "Response: Success\r\n" + idLine
        + "EventList: start\r\nMessage: Following are Events for each object associated with the Endpoint\r\n\r\n";
    // ListItems counts the detail events sent: the endpoint's own plus each auth and aor that
    // exists; names with no object are skipped and not counted, so Auth "a1" with no such auth and
    // Aors "r1" present give 2.
    int count = 1;
    out += "Event: EndpointDetail\r\n" + idLine + "ObjectType: endpoint\r\nObjectName: " + endpoint + "\r\n"
        + fieldLines(*it) + "\r\n";
    for (const QByteArray &name : names(fieldValue(*it, "Auth"))) {
        if (const auto auth = m_loaded.auths.constFind(name); auth != m_loaded.auths.cend()) {
            out += "Event: AuthDetail\r\n" + idLine + "ObjectType: auth\r\nObjectName: " + name + "\r\n"
                + fieldLines(*auth) + "EndpointName: " + endpoint + "\r\n\r\n";
            ++count;
        }
    }
    for (const QByteArray &name : names(fieldValue(*it, "Aors"))) {
        if (const auto aor = m_loaded.aors.constFind(name); aor != m_loaded.aors.cend()) {
            out += "Event: AorDetail\r\n" + idLine + "ObjectType: aor\r\nObjectName: " + name + "\r\n"
                + fieldLines(*aor) + "TotalContacts: 0\r\nContactsRegistered: 0\r\nEndpointName: " + endpoint
                + "\r\n\r\n";
            ++count;
        }
    }
    return out + "Event: EndpointDetailComplete\r\n" + idLine + "EventList: Complete\r\nListItems: "
        + QByteArray::number(count) + "\r\n\r\n";
}

// An unknown context, an empty name included, gets the "Did not find context" error.
QByteArray FakeAmiServer::showDialPlan(const QByteArray &context, const QByteArray &idLine) const
{
    const auto it = m_loaded.contexts.constFind(context);
    if (it == m_loaded.contexts.cend())
        return "Response: Error\r\n" + idLine + "Message: Did not find context " + context + "\r\n\r\n";
    QByteArray out =
        "Response: Success\r\n" + idLine + "EventList: start\r\nMessage: DialPlan list will follow\r\n\r\n";
    QList<QByteArray> extensions;
    for (const QByteArray &entry : *it) {
        // Each entry splits at its last comma, so "_X.,1" gives extension "_X." and priority "1".
        const qsizetype comma = entry.lastIndexOf(',');
        const QByteArray exten = entry.left(comma);
        const QByteArray priority = entry.mid(comma + 1);
        // Distinct extensions are counted for ListExtensions, while every entry counts as one item
        // and one priority.
        if (!extensions.contains(exten))
            extensions.append(exten);
        out += "Event: ListDialplan\r\n" + idLine + "Context: " + context + "\r\nExtension: " + exten + "\r\n";
        if (priority == "hint")
            out += "Priority: hint\r\nApplication: SIP/" + exten + "\r\n";
        else
            out += "Priority: " + priority + "\r\nApplication: NoOp\r\nAppData: \r\n";
        out += "Registrar: pbx_config\r\n\r\n";
    }
    // ListItems and ListPriorities both equal the number of entries, so "100,1", "100,2" and
    // "100,hint" give 3 items, 1 extension and 3 priorities.
    return out + "Event: ShowDialPlanComplete\r\n" + idLine + "EventList: Complete\r\nListItems: "
        + QByteArray::number(it->size()) + "\r\nListExtensions: " + QByteArray::number(extensions.size())
        + "\r\nListPriorities: " + QByteArray::number(it->size()) + "\r\nListContexts: 1\r\n\r\n";
}
