/*
 * Builds the fingerprints and the texts that ask the user to trust a server or warn that its
 * identity changed or was revoked. fingerprint either hashes an SSH key blob or reformats a
 * certificate hash that is already stored. address, described and isKey are shared by question,
 * changedWarning and revokedWarning. ServerIdentity::fingerprint only forwards its own keyType and
 * key to the free function.
 */
#include "ftp/ServerIdentity.h"

#include <QCryptographicHash>

namespace ServerTrust {

QString fingerprint(const QByteArray &keyType, const QByteArray &key)
{
    // A certificate's stored key is already its SHA-256, so it is only decoded and shown as
    // upper-case hex pairs, e.g. bytes 0xab 0x01 become "AB:01".
    if (keyType == ServerIdentity::kCertificateType) {
        const QByteArray hash = QByteArray::fromBase64(key);
        return QStringLiteral("SHA256:") + QString::fromLatin1(hash.toHex(':').toUpper());
    }
    // An SSH key is the base64 of its blob, which is decoded and hashed. The 32-byte hash takes 44
    // base64 characters with one '=', and 43 once the padding is dropped.
    const QByteArray blob = QByteArray::fromBase64(key);
    const QByteArray hash = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:")
        + QString::fromLatin1(hash.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

QString address(const ServerIdentity &identity)
{
    // A key on port 22 gives "host", and one on 2222 gives "host:2222". A certificate on 22 gives
    // "host:22" because its default is 21.
    return identity.port == identity.defaultPort() ? identity.host
                                                   : identity.host + QLatin1Char(':') + QString::number(identity.port);
}

static bool isKey(const ServerIdentity &identity)
{
    return identity.kind == ServerIdentity::Kind::SshKey;
}

static QString described(const QByteArray &keyType, const QByteArray &key)
{
    const QString print = fingerprint(keyType, key);
    // A certificate shows only its fingerprint, because its type name is just the file's marker. A
    // key is prefixed with its type, as in "ssh-ed25519 SHA256:...".
    return keyType == ServerIdentity::kCertificateType ? print : QString::fromLatin1(keyType) + QLatin1Char(' ') + print;
}

QString question(const ServerIdentity &identity)
{
    QString text;
    if (isKey(identity)) {
        // The fourth placeholder names the server's host key file. "ssh-ed25519" gives "ed25519",
        // "ecdsa-sha2-nistp256" gives "ecdsa", and any other type is used unchanged.
        text = QStringLiteral("Сервер %1 ещё не знаком программе.\n\nКлюч SSH сервера: %2\nОтпечаток: %3\n\n"
                              "Сверьте отпечаток с ключом на станции (ssh-keygen -lf "
                              "/etc/ssh/ssh_host_%4_key.pub).")
                   .arg(address(identity), QString::fromLatin1(identity.keyType), identity.fingerprint(),
                       QString::fromLatin1(identity.keyType.startsWith("ssh-")      ? identity.keyType.mid(4)
                                               : identity.keyType.startsWith("ecdsa") ? QByteArray("ecdsa")
                                                                                      : identity.keyType));
    } else {
        text = QStringLiteral("Сервер %1 предъявил сертификат, который не подтверждён центром сертификации "
                              "системы.\n\n%2\nОтпечаток: %3\n\nСверьте отпечаток с сертификатом сервера.")
                   .arg(address(identity), identity.details.join(QLatin1Char('\n')), identity.fingerprint());
    }
    // Both variants end with the same note about known_hosts and the same yes/no question.
    return text + QStringLiteral(" Ответ будет записан в файл known_hosts программы.\n\nДоверять этому серверу?");
}

QString changedWarning(const ServerIdentity &identity, const QByteArray &knownType, const QByteArray &knownKey,
    const QString &file, int line)
{
    // what fills %2 in the opening sentence, and the shorter whatShort fills every %3 after it.
    const QString what = isKey(identity) ? QStringLiteral("ключ SSH") : QStringLiteral("сертификат");
    const QString whatShort = isKey(identity) ? QStringLiteral("ключ") : QStringLiteral("сертификат");
    return QStringLiteral("ВНИМАНИЕ! Сервер %1 предъявил не тот %2, что при прошлых подключениях. Возможно, "
                          "соединение перехвачено. Соединение прервано, пароль не отправлен.\n\n"
                          "Записанный %3: %4\nПредъявленный %3: %5\n\n"
                          "Если %3 сервера заменили намеренно, сверьте новый отпечаток на станции и удалите "
                          "строку %6 из файла %7.")
        .arg(address(identity), what, whatShort, described(knownType, knownKey),
            described(identity.keyType, identity.key), QString::number(line), file);
}

QString revokedWarning(const ServerIdentity &identity, const QString &file, int line)
{
    // The recorded line number and file come from the caller. The shown key is appended after
    // arg() so its text never takes part in placeholder substitution.
    return QStringLiteral("ВНИМАНИЕ! Сервер %1 предъявил %2, отозванный в строке %3 файла %4. Соединение "
                          "прервано, пароль не отправлен.")
        .arg(address(identity), isKey(identity) ? QStringLiteral("ключ SSH") : QStringLiteral("сертификат"),
            QString::number(line), file)
        + QStringLiteral("\n\n") + described(identity.keyType, identity.key);
}

} // namespace ServerTrust

QString ServerIdentity::fingerprint() const
{
    return ServerTrust::fingerprint(keyType, key);
}
