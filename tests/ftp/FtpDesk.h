#pragma once

#include "FtpTestServer.h"

#include "app/gui/Tfrm.h"

#include <QStringList>

// Where the session keeps its working copies (never the files of the same
// names in the working directory, which are the user's own).
inline const QString kSipCopy = QStringLiteral("ftpsession/current/sip.conf");
inline const QString kDialplanCopy = QStringLiteral("ftpsession/current/extensions.conf");

// The main window in FTP mode against a real server on 127.0.0.1 that holds
// both data files. Create it inside a window test (working directory and
// message answers are the test base's).
class FtpDesk
{
public:
    explicit FtpDesk(
        FtpTestServer::Kind kind, const FtpServerOptions &options = FtpServerOptions(), bool backup = false);

    // Starts the server, writes the settings and shows the window, which
    // opens the login dialog.
    bool start();
    // Types the user name and password into the login dialog and presses "Вход".
    void login(const QString &password = QString());
    bool loggedIn() const;
    // start() and login() with the right password; true when logged in.
    bool startAndLogIn();
    // The entries of the protocol log.
    QStringList log() const;

    FtpTestServer server;
    Tfrm frm;
    bool ended = false; // the program asked to end

private:
    bool m_backup;
};
