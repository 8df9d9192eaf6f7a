#pragma once

#include "ftp/FtpReply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The text of FTP commands and replies (RFC 959, 2428, 3659), as plain
// functions: what to send, and what a reply says.
namespace FtpProtocol {

// One command line with its CR LF. An argument that holds a line end or a NUL
// would smuggle in a second command: it is refused (empty result).
QByteArray commandLine(const QByteArray &verb, const QByteArray &argument = {});

// The directory of a 257 reply: the text between the first double quote and
// its closing one, a doubled quote standing for one.
std::optional<QByteArray> directoryOf(const FtpReply &reply);

// The port of a 229 reply, "(|||6446|)"; the delimiter is whatever character
// follows the opening parenthesis.
std::optional<quint16> extendedPassivePort(const FtpReply &reply);
// The port of a 227 reply, "h1,h2,h3,h4,p1,p2" with or without parentheses.
// The address in it is not used: data connections go to the server the
// control connection reached.
std::optional<quint16> passivePort(const FtpReply &reply);

// "|1|132.235.1.2|6275|" (RFC 2428) and "132,235,1,2,24,131" (RFC 959).
QByteArray eprtArgument(const QHostAddress &address, quint16 port);
QByteArray portArgument(const QHostAddress &address, quint16 port);

// The feature lines of a 211 reply to FEAT, upper-cased names with their
// parameters ("MLST type*;size*;").
QList<QByteArray> features(const FtpReply &reply);
bool hasFeature(const QList<QByteArray> &features, const QByteArray &name);

// The client identification sent with CLNT.
QByteArray clientIdentification();

} // namespace FtpProtocol
