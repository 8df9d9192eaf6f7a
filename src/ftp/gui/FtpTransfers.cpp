// The transfers the other windows ask for: downloads, uploads, backups.
#include "ftp/gui/Tftpfrm.h"

#include "app/AppState.h"
#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "ftp/FtpSession.h"
#include "ftp/WorkingCopies.h"

#include <QFile>
#include <QTimer>

QString Tftpfrm::remoteNameOf(const QString &localPath) const
{
    const ProgramSettings &settings = m_shell->state().Settings;
    for (const QString &remote : {settings.ftpSipName, settings.ftpDialplanName}) {
        if (localPath == WorkingCopies::workingCopyPath(remote) || localPath == WorkingCopies::savedCopyPath(remote))
            return remote;
    }
    return localPath;
}

void Tftpfrm::followReconnect()
{
    if (!m_session->client()->isConnected() || Tim->isActive())
        return;
    m_shell->state().FtpConnected = true;
    Tim->start();
    m_shell->setStatusText(4, QStringLiteral("FTP: Подключен"));
}

bool Tftpfrm::onSavedCopies() const
{
    const AppState &s = m_shell->state();
    return s.LocalFallback && !s.FtpLoggedIn;
}

bool Tftpfrm::FtpDownload(const QString &name)
{
    // A copy whose change has not reached the server is never replaced; the
    // login asks what becomes of it first.
    if (onSavedCopies() || m_shell->state().UnsentWorkingCopies.contains(name))
        return false;
    const BusyScope busy;
    QString error;
    const FtpSession::Fetch fetched = m_session->FtpDownload(remoteNameOf(name), &error);
    followReconnect();
    if (fetched == FtpSession::Fetch::Failed)
        MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
    return fetched == FtpSession::Fetch::Fetched;
}

bool Tftpfrm::settleUnsentCopies()
{
    AppState &s = m_shell->state();
    const QStringList unsent = s.UnsentWorkingCopies;
    for (const QString &local : unsent) {
        if (!QFile::exists(local)) {
            s.UnsentWorkingCopies.removeAll(local);
            continue;
        }
        const QString remote = remoteNameOf(local);
        const int answer = MessageBox::ask(this,
            QStringLiteral("Файл ") + remote
                + QStringLiteral(" изменен без связи с сервером. Отправить изменения на сервер?"),
            {QStringLiteral("Отправить"), QStringLiteral("Сохранить копию"), QStringLiteral("Отмена")}, 2);
        QString error;
        if (answer == 0) {
            if (!m_session->FtpUpload(local, remote, &error)) {
                MessageBox::error(this, QStringLiteral("Ошибка! ") + error);
                return false;
            }
        } else if (answer == 1) {
            QString kept;
            if (!WorkingCopies::saveAside(local, QDateTime::currentDateTime(), &kept, &error)) {
                MessageBox::error(this, QStringLiteral("Ошибка! ") + error);
                return false;
            }
            s.UnsentWorkingCopies.removeAll(local);
            MessageBox::warning(this, WorkingCopies::keptMessage(kept));
        } else {
            return false;
        }
    }
    return true;
}

void Tftpfrm::DeleteFtpWorkingCopies()
{
    AppState &s = m_shell->state();
    // A copy that holds the only record of a change is kept aside first,
    // under a dated name, and the user is told where.
    QStringList stays;
    const QStringList unsent = s.UnsentWorkingCopies;
    for (const QString &name : unsent) {
        QString kept;
        QString error;
        if (QFile::exists(name) && !WorkingCopies::saveAside(name, QDateTime::currentDateTime(), &kept, &error)) {
            // Then the copy itself stays where it is.
            MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
            stays.append(name);
            continue;
        }
        s.UnsentWorkingCopies.removeAll(name);
        if (!kept.isEmpty())
            MessageBox::warning(boxParent(), WorkingCopies::keptMessage(kept));
    }
    // Only copies this run fetched from the server are removed.
    const QStringList fetched = std::exchange(s.FetchedWorkingCopies, {});
    for (const QString &name : fetched) {
        if (!stays.contains(name))
            QFile::remove(name);
    }
    WorkingCopies::removeEmptyFolders();
}

bool Tftpfrm::storeWritten(const QString &name)
{
    if (m_shell->state().Settings.mode != SourceMode::Ftp)
        return true;
    // On the saved copies the change waits for the next login, which offers
    // to send it.
    if (onSavedCopies()) {
        FtpUpload(name);
        return true;
    }
    return FtpUpload(name);
}

bool Tftpfrm::FtpUpload(const QString &name, const QString &remoteName)
{
    AppState &s = m_shell->state();
    // On the copies saved at a connection loss the user works locally until
    // the next login: the copy is marked as holding an unsent change.
    if (onSavedCopies()) {
        if (!s.UnsentWorkingCopies.contains(name))
            s.UnsentWorkingCopies.append(name);
        return false;
    }
    const BusyScope busy;
    QString error;
    const bool sent = m_session->FtpUpload(name, remoteName.isEmpty() ? remoteNameOf(name) : remoteName, &error);
    followReconnect();
    if (sent)
        return true;
    MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
    return false;
}

void Tftpfrm::FtpBackupPass()
{
    const AppState &s = m_shell->state();
    FileTransfer *client = m_session->client();
    const BusyScope busy;
    const QString folder = QStringLiteral("backup");
    bool inFolder = client->changeDirectory(folder);
    if (!inFolder && client->isConnected() && client->makeDirectory(folder))
        inFolder = client->changeDirectory(folder);
    // A lost connection ends the pass without a word; the watch takes over.
    if (!client->isConnected())
        return;

    const auto store = [this](const QString &name, const QString &remote) {
        QString error;
        if (!m_session->FtpStoreCopy(name, remote, &error))
            MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
    };
    const QString sipName = remoteNameOf(s.SipFileName);
    const QString dialplanName = remoteNameOf(s.DialplanFileName);
    if (inFolder) {
        store(s.SipFileName, sipName);
        store(s.DialplanFileName, dialplanName);
        QString error;
        FtpEnterDirectory(s.RemoteDir, &error);
        return;
    }
    MessageBox::error(boxParent(),
        QStringLiteral("Программе не удалось найти каталог: backup Резервные копии будут "
                       "помещенны в : ")
            + s.RemoteDir);
    store(s.SipFileName, QStringLiteral("bak.") + sipName);
    store(s.DialplanFileName, QStringLiteral("bak.") + dialplanName);
}
