/*
 * Builds the lines of each action and the bytes they become on the wire, and sorts received lines
 * for the session. Every outgoing line passes through wireLine, so an action's final empty line
 * goes out as the bare CR LF that ends it.
 */
#include "ami/AmiProtocol.h"

#include "ami/AmiSettings.h"

#include <QCryptographicHash>

namespace AmiProtocol {

namespace {
constexpr char kChallengePrefix[] = "Challenge:";
} // namespace

QByteArray wireLine(const QByteArray &line)
{
    QByteArray out = AmiText::cut(line);
    // Each CR in the line becomes CR LF after the cut, so "a\rb" goes out as "a\r\nb\r\n"; the
    // result can exceed the 255 bytes the cut allowed.
    out.replace('\r', QByteArray("\r\n"));
    out.append("\r\n", 2);
    return out;
}

QByteArray wire(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out.append(wireLine(line));
    return out;
}

QList<QByteArray> challengeRequest()
{
    // The empty last element is the end marker, sent as a bare CR LF.
    return {"Action: Challenge", "AuthType: md5", {}};
}

QList<QByteArray> md5Login(const QByteArray &user, const QByteArray &key)
{
    return {"Action: login", "AuthType: MD5", "Username: " + user, "Key: " + key, {}};
}

QList<QByteArray> plainLogin(const QByteArray &user, const QByteArray &secret)
{
    return {"Action: login", "Username: " + user, "Secret: " + secret, {}};
}

QList<QByteArray> command(const QByteArray &text, int actionId)
{
    return {"Action: Command", "Command: " + text, "ActionID: " + QByteArray::number(actionId), {}};
}

QList<QByteArray> logoff()
{
    return {"Action: logoff", {}};
}

QByteArray reloadCommand(Reload what)
{
    switch (what) {
    case Reload::Dialplan:
        return "dialplan reload";
    case Reload::Sip:
        return "sip reload";
    case Reload::Pjsip:
        // "pjsip reload" is no command of Asterisk's own: it exists only as an
        // alias of cli_aliases.conf's sample, for this very reload. Reloading
        // res_pjsip reloads every object of pjsip.conf (endpoints, auths,
        // aors, identifies: one configuration store), alias or not.
        return "module reload res_pjsip.so";
    // Reload::All leaves the switch and falls through to the plain "reload" below.
    case Reload::All:
        break;
    }
    return "reload";
}

Reload numberReload(SipDriver driver)
{
    return driver == SipDriver::Pjsip ? Reload::Pjsip : Reload::Sip;
}

QByteArray md5Key(const QByteArray &challenge, const QByteArray &password)
{
    // Challenge and password are joined before the cut, so a challenge near 255 bytes leaves part
    // or all of the password out of the digest.
    return QCryptographicHash::hash(AmiText::cut(challenge + password), QCryptographicHash::Md5).toHex();
}

Reply classify(const QByteArray &line)
{
    // A challenge is recognised by its prefix alone, while the two login results must match the
    // whole line.
    if (line.startsWith(kChallengePrefix))
        return Reply::Challenge;
    if (line == "Message: Authentication accepted")
        return Reply::Accepted;
    if (line == "Message: Authentication failed")
        return Reply::Failed;
    return Reply::Other;
}

QByteArray challengeValue(const QByteArray &line)
{
    // sizeof counts the terminating NUL, so start is 10, the length of "Challenge:".
    qsizetype start = qsizetype(sizeof(kChallengePrefix)) - 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    return AmiText::cut(line.mid(start));
}

} // namespace AmiProtocol
