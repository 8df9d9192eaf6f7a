#include "ftp/FtpSession.h"

#include "app/AppState.h"
#include "ftp/WorkingCopies.h"

#include <QDir>
#include <QFileInfo>

FtpSession::FtpSession(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{ }

bool FtpSession::connectClient(QString *error)
{
    bool isNumber = false;
    const uint port = m_state.FtpPort.trimmed().toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        *error = QStringLiteral("\"%1\" не является номером порта").arg(m_state.FtpPort);
        return false;
    }
    m_client.setLogin(m_state.FtpHost.trimmed(), quint16(port), FtpUser, FtpPassword);
    if (m_client.connectToHost())
        return true;
    *error = m_client.errorString();
    return false;
}

bool FtpSession::ensureConnected(QString *error)
{
    // A connection that has just broken may refuse the first new attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_client.isConnected() || m_client.connectToHost())
            return true;
    }
    *error = m_client.errorString();
    return false;
}

bool FtpSession::FtpEnterDirectory(const QString &dir, QString *error)
{
    QList<QByteArray> lines;
    QList<FtpEntry> entries;
    if (!m_client.changeDirectory(dir) || !m_client.setTransferType(FtpClient::TransferType::Ascii)
        || !m_client.list(&lines, &entries)) {
        *error = m_client.errorString();
        return false;
    }
    RemoteListing = entries;
    return true;
}

bool FtpSession::FtpFileListed(const QString &name) const
{
    const QByteArray wanted = name.toUtf8();
    for (const FtpEntry &e : RemoteListing) {
        if (!e.isDirectory && e.name == wanted)
            return true;
    }
    return false;
}

FtpSession::Fetch FtpSession::FtpDownload(const QString &remoteName, QString *error)
{
    if (!ensureConnected(error))
        return Fetch::Failed;
    if (!FtpFileListed(remoteName))
        return Fetch::NotListed;
    const QString local = WorkingCopies::workingCopyPath(remoteName);
    const QString folder = QFileInfo(local).path();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Ошибка создания каталога \"") + folder + QLatin1Char('"');
        return Fetch::Failed;
    }
    if (onStatus)
        onStatus(QStringLiteral("Загрузка..."));
    if (!m_client.setTransferType(FtpClient::TransferType::Binary) || !m_client.retrieve(remoteName, local)) {
        *error = m_client.errorString();
        return Fetch::Failed;
    }
    if (!m_state.FetchedWorkingCopies.contains(local))
        m_state.FetchedWorkingCopies.append(local);
    m_state.UnsentWorkingCopies.removeAll(local);
    return Fetch::Fetched;
}

bool FtpSession::FtpUpload(const QString &localPath, const QString &remoteName, QString *error)
{
    if (!FtpStoreCopy(localPath, remoteName, error)) {
        if (!m_state.UnsentWorkingCopies.contains(localPath))
            m_state.UnsentWorkingCopies.append(localPath);
        return false;
    }
    m_state.UnsentWorkingCopies.removeAll(localPath);
    return true;
}

bool FtpSession::FtpStoreCopy(const QString &name, const QString &remoteName, QString *error)
{
    if (!ensureConnected(error))
        return false;
    if (!m_client.setTransferType(FtpClient::TransferType::Binary) || !m_client.store(name, remoteName)) {
        *error = m_client.errorString();
        return false;
    }
    return true;
}
