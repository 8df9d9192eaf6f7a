// The transfers the other windows ask for: downloads, uploads, backups.
#include "ftp/gui/Tftpfrm.h"

#include "app/AppState.h"
#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "ftp/FtpSession.h"
#include "ftp/WorkingCopies.h"

#include <QFile>

bool Tftpfrm::FtpDownload(const QString &name)
{
    const BusyScope busy;
    const QString aside = saveUnsentAside(name);
    QString error;
    const FtpSession::Fetch fetched = m_session->FtpDownload(name, &error);
    if (fetched == FtpSession::Fetch::Fetched) {
        if (!aside.isEmpty())
            MessageBox::warning(boxParent(), WorkingCopies::keptMessage(aside));
        return true;
    }
    // Not replaced after all: the working copy still holds the change.
    if (!aside.isEmpty())
        QFile::remove(aside);
    if (fetched == FtpSession::Fetch::Failed)
        MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
    return false;
}

QString Tftpfrm::saveUnsentAside(const QString &name)
{
    const AppState &s = m_shell->state();
    if (!s.UnsentWorkingCopies.contains(name) || !QFile::exists(name))
        return {};
    QString path;
    QString error;
    if (!WorkingCopies::saveAside(name, QDateTime::currentDateTime(), &path, &error)) {
        MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + error);
        return {};
    }
    return path;
}

bool Tftpfrm::storeWritten(const QString &name)
{
    if (m_shell->state().Settings.mode != SourceMode::Ftp)
        return true;
    return FtpUpload(name);
}

bool Tftpfrm::FtpUpload(const QString &name, const QString &remoteName)
{
    const AppState &s = m_shell->state();
    // On the copies saved at a connection loss the user works locally until
    // the next login; their names are no names on the server.
    if (s.LocalFallback && !s.FtpLoggedIn)
        return false;
    const BusyScope busy;
    QString error;
    if (m_session->FtpUpload(name, remoteName, &error))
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
    if (inFolder) {
        store(s.SipFileName, s.SipFileName);
        store(s.DialplanFileName, s.DialplanFileName);
        QString error;
        FtpEnterDirectory(s.RemoteDir, &error);
        return;
    }
    MessageBox::error(boxParent(),
        QStringLiteral("Программе не удалось найти каталог: backup Резервные копии будут "
                       "помещенны в : ")
            + s.RemoteDir);
    store(s.SipFileName, QStringLiteral("bak.") + s.SipFileName);
    store(s.DialplanFileName, QStringLiteral("bak.") + s.DialplanFileName);
}
