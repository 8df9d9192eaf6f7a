#pragma once

#include "app/gui/ShellDialog.h"

class Tftpfrm : public ShellDialog
{
    Q_OBJECT
public:
    explicit Tftpfrm(QWidget *parent);

    // Fetches the remote file into the working copy of the same name.
    bool FtpDownload(const QString &name);
    // Stores the local file under remoteName (name when empty) on the server;
    // reports a failure to the user itself.
    void FtpUpload(const QString &name, const QString &remoteName = QString());
};
