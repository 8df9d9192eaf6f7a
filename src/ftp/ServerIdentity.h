#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a server showed to prove who it is: an SSH host key, or the
// certificate of a TLS connection that no system authority vouched for.
struct ServerIdentity {
    enum class Kind { SshKey, TlsCertificate };
    // The type names certificates go under in the known hosts file; an SSH
    // client reading the file skips such lines as keys of a type it does not know.
    static constexpr char kCertificateType[] = "x509-sha256";

    Kind kind = Kind::SshKey;
    QString host;
    quint16 port = 22;
    // As written in the known hosts file: "ssh-ed25519" and the base64 of
    // the key, or kCertificateType and the base64 of the certificate's SHA-256.
    QByteArray keyType;
    QByteArray key;
    // Certificates: subject, issuer, validity and why the system did not
    // vouch for it, one line each.
    QStringList details;

    // The port the protocol uses when none is said: 22 for SSH, 21 for FTP.
    quint16 defaultPort() const { return kind == Kind::SshKey ? 22 : 21; }
    QString fingerprint() const;
};

// The texts of trust on first use.
namespace ServerTrust {

// "SHA256:" and the unpadded base64 of the SHA-256 of the key (as ssh shows
// it), or "SHA256:" and the certificate's hash as colon-separated hex pairs.
QString fingerprint(const QByteArray &keyType, const QByteArray &key);
// "host" or "host:port" when the port is not the protocol's default.
QString address(const ServerIdentity &identity);
// The question put to the user for an identity seen for the first time.
QString question(const ServerIdentity &identity);
// Why the connection stops when the server shows another identity than the
// one recorded in line `line` of file.
QString changedWarning(const ServerIdentity &identity, const QByteArray &knownType, const QByteArray &knownKey,
    const QString &file, int line);
// The same for an identity the file marks as revoked.
QString revokedWarning(const ServerIdentity &identity, const QString &file, int line);

} // namespace ServerTrust
