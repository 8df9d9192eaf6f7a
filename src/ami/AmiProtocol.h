#pragma once

#include "peers/SipDriver.h"

#include <QByteArray>
#include <QList>

// The bytes of the manager interface: the actions this program sends and the
// few received lines it acts on. Everything here is bytes; nothing is decoded.
namespace AmiProtocol {

// One line as it goes on the wire: cut to 255 bytes, every CR inside it sent
// as CR LF, then CR LF. Other bytes go out unchanged.
QByteArray wireLine(const QByteArray &line);
QByteArray wire(const QList<QByteArray> &lines);

// Each action is a list of lines whose last, empty line is the end marker (a
// bare CR LF on the wire). Letter cases are as the exchange's peers have always
// seen them: "login", "logoff", "Challenge", "Command", "md5" in the challenge
// request and "MD5" in the login.
QList<QByteArray> challengeRequest();
QList<QByteArray> md5Login(const QByteArray &user, const QByteArray &key);
QList<QByteArray> plainLogin(const QByteArray &user, const QByteArray &secret);
QList<QByteArray> command(const QByteArray &text, int actionId);
QList<QByteArray> logoff();

// The exchange's console commands that make it read its files again.
enum class Reload { Dialplan, Sip, Pjsip, All };
QByteArray reloadCommand(Reload what);
// The reload of the number base of the driver in use: sip.conf or pjsip.conf.
Reload numberReload(SipDriver driver);

// The MD5 key of a challenge login: the digest of the challenge followed by the
// password (together cut to 255 bytes) as 32 lower-case hexadecimal digits.
// The exchange compares it case-sensitively with its own lower-case digest.
QByteArray md5Key(const QByteArray &challenge, const QByteArray &password);

enum class Reply { Other, Challenge, Accepted, Failed };

// What a whole received line (without its line end) means to the session.
// Lines are compared exactly, letter case included.
Reply classify(const QByteArray &line);
// The value of a "Challenge:" line without the blanks that follow the colon,
// cut to 255 bytes.
QByteArray challengeValue(const QByteArray &line);

} // namespace AmiProtocol
