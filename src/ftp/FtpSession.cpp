/*
 * Owns the one FileTransfer client and replaces it when the protocol changes. The timeouts,
 * known-hosts path, key folder and trust question are kept here and copied onto every new client,
 * and each setter both stores its value and forwards it, so a replacement keeps it. Downloads and
 * uploads first make sure the client is connected, and then update AppState's lists of fetched and
 * unsent working copies.
 */
#include "ftp/FtpSession.h"

#include "app/AppState.h"
#include "ftp/FtpClient.h"
#include "ftp/SftpClient.h"
#include "ftp/WorkingCopies.h"

#include <QDir>
#include <QFileInfo>

FtpSession::FtpSession(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    useProtocol(state.Settings.protocol);
}

FtpSession::~FtpSession() = default;

void FtpSession::useProtocol(TransferProtocol protocol)
{
    // The same protocol keeps the current client and its connection.
    if (m_client && m_client->protocol() == protocol)
        return;
    if (m_client) {
        m_client->closeSocket();
        m_client->disconnect(this);
        // The old client is cut from this session's slots and freed later, after the current event
        // handling has finished.
        m_client->deleteLater();
    }
    if (protocol == TransferProtocol::Sftp) {
        auto *sftp = new SftpClient(this);
        sftp->setKeyFolder(m_keyFolder);
        m_client = sftp;
    } else {
        auto *ftp = new FtpClient(this);
        ftp->setTls(protocol == TransferProtocol::Ftps);
        m_client = ftp;
    }
    // Index 0 holds the connect time-out, index 1 the reply time-out and index 2 the data
    // time-out.
    m_client->setTimeouts(m_timeouts[0], m_timeouts[1], m_timeouts[2]);
    m_client->setKnownHostsPath(m_knownHostsPath);
    m_client->setTrustQuestion(m_trustQuestion);
    connect(m_client, &FileTransfer::logLine, this, &FtpSession::logLine);
}

void FtpSession::setTimeouts(int connectMs, int replyMs, int dataMs)
{
    m_timeouts[0] = connectMs;
    m_timeouts[1] = replyMs;
    m_timeouts[2] = dataMs;
    m_client->setTimeouts(connectMs, replyMs, dataMs);
}

void FtpSession::setKnownHostsPath(const QString &path)
{
    m_knownHostsPath = path;
    m_client->setKnownHostsPath(path);
}

void FtpSession::setKeyFolder(const QString &folder)
{
    m_keyFolder = folder;
    if (auto *sftp = qobject_cast<SftpClient *>(m_client))
        sftp->setKeyFolder(folder);
}

void FtpSession::setTrustQuestion(FileTransfer::TrustQuestion question)
{
    m_trustQuestion = question;
    m_client->setTrustQuestion(std::move(question));
}

bool FtpSession::connectClient(QString *error)
{
    bool isNumber = false;
    // Example: " 21 " trims to 21 and passes; "0", "70000" and "abc" are refused.
    const uint port = m_state.FtpPort.trimmed().toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        *error = QStringLiteral("\"%1\" не является номером порта").arg(m_state.FtpPort);
        return false;
    }
    if (!m_state.Settings.unknownProtocol.isEmpty()) {
        *error = QStringLiteral("В файле Vestaro.conf указан неизвестный протокол \"%1\": выберите протокол на "
                                "вкладке \"Конфигурация\" и примените настройки")
                     .arg(QString::fromUtf8(m_state.Settings.unknownProtocol));
        return false;
    }
    // The client is replaced only while it is disconnected, so a live connection keeps its
    // protocol.
    if (!m_client->isConnected())
        useProtocol(m_state.Settings.protocol);
    m_client->setLogin(m_state.FtpHost.trimmed(), quint16(port), FtpUser, FtpPassword);
    if (m_client->connectToHost())
        return true;
    *error = m_client->errorString();
    return false;
}

bool FtpSession::ensureConnected(QString *error)
{
    // A connection that has just broken may refuse the first new attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A connection that is still live makes no new attempt.
        if (m_client->isConnected() || m_client->connectToHost())
            return true;
    }
    *error = m_client->errorString();
    return false;
}

bool FtpSession::FtpEnterDirectory(const QString &dir, QString *error)
{
    QList<FtpEntry> entries;
    // RemoteListing is replaced only when both steps succeed; after a failure the old listing
    // stays.
    if (!m_client->changeDirectory(dir) || !m_client->listFiles(&entries)) {
        *error = m_client->errorString();
        return false;
    }
    RemoteListing = entries;
    return true;
}

bool FtpSession::FtpFileListed(const QString &name) const
{
    // The name is compared as UTF-8 bytes with the listing's raw names, case-sensitively, and
    // directories never match.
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
    // NotListed is returned before any local folder is made or any transfer starts.
    if (!FtpFileListed(remoteName))
        return Fetch::NotListed;
    const QString local = WorkingCopies::workingCopyPath(remoteName);
    const QString folder = QFileInfo(local).path();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Ошибка создания каталога \"") + folder + QLatin1Char('"');
        return Fetch::Failed;
    }
    if (onStatus)
        onStatus(QStringLiteral("Загрузка..."));
    if (!m_client->download(remoteName, local)) {
        *error = m_client->errorString();
        return Fetch::Failed;
    }
    // The path is added once only, and a fresh download means the copy is no longer unsent.
    if (!m_state.FetchedWorkingCopies.contains(local))
        m_state.FetchedWorkingCopies.append(local);
    m_state.UnsentWorkingCopies.removeAll(local);
    return Fetch::Fetched;
}

bool FtpSession::FtpUpload(const QString &localPath, const QString &remoteName, QString *error)
{
    // A failed upload marks the copy unsent, without adding it twice.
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
    if (!m_client->upload(name, remoteName)) {
        *error = m_client->errorString();
        return false;
    }
    return true;
}
