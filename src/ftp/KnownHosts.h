#pragma once

#include "ftp/ServerIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The program's own record of trusted servers, in OpenSSH's known_hosts
// format: "hosts keytype base64-key [comment]" a line. Hosts are
// comma-separated patterns ("*" and "?" wildcards, "!" negates), a host on a
// port other than the protocol's default is written "[host]:port", and hashed
// names ("|1|salt|hash") are understood. "@revoked" marks a key that is never
// trusted; "@cert-authority" lines are skipped. Certificates of TLS servers go
// in the same file under the key type ServerIdentity::kCertificateType.
namespace KnownHosts {

enum class Status { Unknown, Known, Changed, Revoked };

struct Verdict {
    Status status = Status::Unknown;
    int line = 0; // 1-based line of the entry that decided, 0 when none
    QByteArray knownType;
    QByteArray knownKey;
};

// The file in the program's configuration folder.
QString defaultPath();

// The name the lookup matches: "host" (lower case) or "[host]:port".
QByteArray hostName(const QString &host, quint16 port, quint16 defaultPort);
// Whether one comma-separated pattern list (hashed or not) names hostName.
bool hostMatches(const QByteArray &patterns, const QByteArray &hostName);

// What the lines say of the identity: the same key or certificate on record
// is Known; another one of the same kind for the host is Changed (an SSH key
// of another type counts as another key: the connection asks for the types on
// record first); nothing of that kind is Unknown.
Verdict judge(const QList<QByteArray> &lines, const ServerIdentity &identity);
// The SSH key types on record for the host, in file order.
QList<QByteArray> keyTypes(const QList<QByteArray> &lines, const QString &host, quint16 port);
// The line recorded for the identity.
QByteArray entryLine(const ServerIdentity &identity);

// The file's lines; a missing file has none. False with the reason when it
// cannot be read.
bool read(const QString &path, QList<QByteArray> *lines, QString *error);
// Adds the identity's line at the end of the file, creating the file and its
// folder (for the user alone) when missing.
bool add(const QString &path, const ServerIdentity &identity, QString *error);

} // namespace KnownHosts
