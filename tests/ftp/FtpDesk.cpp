/*
 * Drives the main window in FTP mode against a real test FTP server. The constructor builds both,
 * and start() brings the server up, puts the two data files on it and writes the settings file
 * that points the window at the server. login() fills in and submits the login dialog, while
 * loggedIn() and log() read back the window's state and protocol log, so start() has to come
 * first.
 */
#include "FtpDesk.h"

#include "ftp/FtpSession.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

FtpDesk::FtpDesk(FtpTestServer::Kind kind, const FtpServerOptions &options, bool backup)
    : server(kind, options)
    , m_backup(backup)
{
    // A request from the window to end the program only sets ended, which tests can check.
    frm.endProgram = [this] { ended = true; };
    // Failures in these tests come from the servers at once; nothing waits 30 s.
    frm.ftpfrm->session()->setTimeouts(5000, 5000, 5000);
}

bool FtpDesk::start()
{
    QString error;
    if (!server.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    server.putFile(QStringLiteral("sip.conf"), Fixture::sipConf());
    server.putFile(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    // Written only after the server has started, because the port it carries is known only then.
    TestFiles::write(QStringLiteral("Vestaro.conf"),
        "client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\n"
        "ftp=127.0.0.1\r\nport="
            + QByteArray::number(server.port()) + "\r\nbackup=" + (m_backup ? "on" : "off") + "\r\n");
    return Fixture::start(frm) && frm.ftpfrm->isVisible();
}

void FtpDesk::login(const QString &password)
{
    frm.ftpfrm->user_ed->setText(server.user());
    // An empty password stands for the server's right one; tests pass another to try a failing
    // login.
    frm.ftpfrm->pwd_ed->setText(password.isEmpty() ? server.password() : password);
    frm.ftpfrm->btn1->click();
}

bool FtpDesk::startAndLogIn()
{
    if (!start())
        return false;
    login();
    return loggedIn();
}

bool FtpDesk::loggedIn() const
{
    // The cast lets this const method call state(); both flags must be set to count as logged in.
    const AppState &s = const_cast<Tfrm &>(frm).state();
    return s.FtpLoggedIn && s.FtpConnected;
}

QStringList FtpDesk::log() const
{
    QStringList out;
    const QListWidget *list = frm.peersTab->ftplogger;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}
