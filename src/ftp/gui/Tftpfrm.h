#pragma once

#include "app/gui/ShellDialog.h"
#include "ftp/gui/FtpTransfers.h"

#include <QByteArray>
#include <QString>

class FtpSession;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class Shell;

// The FTP login dialog. It carries the program's FTP session, writes the
// protocol log (shown on the number tab), and runs the watch that notices a
// lost connection. The FTP operations of the other windows are here too.
class Tftpfrm : public ShellDialog, public FtpTransfers
{
    Q_OBJECT
public:
    explicit Tftpfrm(Shell *shell);
    ~Tftpfrm() override;

    FtpSession *session() const { return m_session; }

    // Logs in with the dialog's user name and password, lists the server's
    // directory and loads both files; the dialog closes on success. False
    // when not logged in (the reason stays on the status line).
    bool FtpLogin(const QString &user, const QString &password);
    // The recovery's "Подключится к серверу": FtpLogin with what the fields
    // still hold from the last login. A failure is said in a box and the
    // recovery dialog is asked for again.
    void loginAgain();
    // Disconnects a connected client, else connects it and starts the watch.
    bool FtpToggleConnection(QString *error);
    bool FtpEnterDirectory(const QString &dir, QString *error);
    // Fetches the remote file of the working copy at name into it.
    bool FtpDownload(const QString &name) override;
    // Stores the working copy at name on the server, under remoteName or (when
    // empty) the name of its file on the server; reports a failure to the
    // user itself. False when it was not stored. On the saved copies nothing
    // is sent: the copy is marked unsent, for the next login to offer.
    bool FtpUpload(const QString &name, const QString &remoteName = QString());
    // The name on the server of a working copy or a saved copy (a path that is
    // neither is taken as the server's name itself).
    QString remoteNameOf(const QString &localPath) const;
    bool storeWritten(const QString &name) override;
    // Copies of both working copies in the server's folder "backup".
    void FtpBackupPass();
    // At a session's end: removes the working copies this run fetched, after
    // keeping aside (and naming) every copy whose change never reached the server.
    void DeleteFtpWorkingCopies();

    void idLogReceived(const QByteArray &data);
    void idLogSent(const QByteArray &data);
    void idLogNote(const QByteArray &data);
    // The connection watch, every 500 ms from the connect on.
    void TimTimer();

    QLabel *img = nullptr;
    QLineEdit *user_ed = nullptr;
    QLineEdit *pwd_ed = nullptr;
    QFrame *bvl = nullptr;
    QPushButton *btn1 = nullptr;
    QPushButton *btn2 = nullptr;
    QLabel *Informer = nullptr;
    // Where the login goes and by which protocol.
    QLabel *Server = nullptr;
    QTimer *Tim = nullptr;

signals:
    // Each text the status line shows, as it shows it.
    void informerChanged(const QString &text);
    // An entry of the protocol log; follow: the list scrolls to it.
    void logEntry(const QString &entry, bool follow);
    void logCleared();
    // The connection is gone (the copies are saved by then): the user is to
    // choose how to go on.
    void connectionLost();

protected:
    void showEvent(QShowEvent *event) override;
    bool closeQuery() override;

private:
    void FormShow();
    void AppendLogLines(const QString &prefix, const QString &data);
    void setInformer(const QString &text);
    void reconnectCycle();
    void saveCopiesAfterLoss();
    // Working on the copies saved at a connection loss, not logged in again.
    bool onSavedCopies() const;
    // At a login: asks about each copy whose change is not on the server yet
    // ("Отправить", "Сохранить копию", "Отмена"); false when the login is to stop.
    bool settleUnsentCopies();
    // A transfer connects again by itself when the connection has gone; the
    // session is then live again: the watch runs and the status bar says so.
    void followReconnect();

    QWidget *boxParent() const;

    Shell *m_shell;
    FtpSession *m_session;
    QString m_pending530;
    QString m_loginError; // why the last login failed, unless a box said it
    bool m_inTick = false;
};
