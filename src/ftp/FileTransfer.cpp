/*
 * Holds what every transfer protocol shares: the login and timeouts the subclasses use when
 * connecting, the reason and kind of the last failure, log notes, and the check of a server's
 * identity against the known hosts file. acceptIdentity turns the verdict of KnownHosts into
 * success, a security failure, or the trust question, and records an identity the user accepts.
 */
#include "ftp/FileTransfer.h"

#include "ftp/KnownHosts.h"

FileTransfer::FileTransfer(QObject *parent)
    : QObject(parent)
{
    // Registered so LogKind can travel through queued signal connections.
    qRegisterMetaType<FileTransfer::LogKind>();
}

void FileTransfer::setLogin(const QString &host, quint16 port, const QString &user, const QString &password)
{
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
}

void FileTransfer::setTimeouts(int connectMs, int replyMs, int dataMs)
{
    m_connectMs = connectMs;
    m_replyMs = replyMs;
    m_dataMs = dataMs;
}

bool FileTransfer::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool FileTransfer::failSecurity(const QString &message)
{
    m_securityFailure = true;
    return fail(message);
}

void FileTransfer::note(const QString &text)
{
    emit logLine(LogKind::Note, text.toUtf8());
}

QString FileTransfer::knownHostsPath() const
{
    // An empty path set with setKnownHostsPath falls back to the default file.
    return m_knownHostsPath.isEmpty() ? KnownHosts::defaultPath() : m_knownHostsPath;
}

bool FileTransfer::acceptIdentity(const ServerIdentity &identity)
{
    const QString path = knownHostsPath();
    QList<QByteArray> lines;
    QString error;
    if (!KnownHosts::read(path, &lines, &error))
        return failSecurity(error);
    const KnownHosts::Verdict verdict = KnownHosts::judge(lines, identity);
    switch (verdict.status) {
    case KnownHosts::Status::Known:
        note(QStringLiteral("Сервер опознан: %1 (строка %2 файла known_hosts)")
                 .arg(identity.fingerprint(), QString::number(verdict.line)));
        return true;
    case KnownHosts::Status::Changed:
        return failSecurity(
            ServerTrust::changedWarning(identity, verdict.knownType, verdict.knownKey, path, verdict.line));
    case KnownHosts::Status::Revoked:
        return failSecurity(ServerTrust::revokedWarning(identity, path, verdict.line));
    case KnownHosts::Status::Unknown:
        break;
    }
    note(QStringLiteral("Сервер не знаком: %1").arg(identity.fingerprint()));
    // No trust question set means an unknown server is refused.
    if (!m_trustQuestion || !m_trustQuestion(identity))
        return fail(QStringLiteral("Сервер %1 не признан доверенным; соединение прервано")
                        .arg(ServerTrust::address(identity)));
    if (KnownHosts::add(path, identity, &error))
        note(QStringLiteral("Сервер признан доверенным и записан в %1").arg(path));
    else
        note(QStringLiteral("Сервер признан доверенным на этот сеанс; запомнить не удалось: ") + error);
    return true;
}
