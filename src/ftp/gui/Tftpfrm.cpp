#include "ftp/gui/Tftpfrm.h"

Tftpfrm::Tftpfrm(QWidget *parent)
    : ShellDialog("ftpfrm", QStringLiteral("Вход на FTP сервер"), parent)
{
}

bool Tftpfrm::FtpDownload(const QString &name)
{
    Q_UNUSED(name);
    return false;
}

void Tftpfrm::FtpUpload(const QString &name, const QString &remoteName)
{
    Q_UNUSED(name);
    Q_UNUSED(remoteName);
}
