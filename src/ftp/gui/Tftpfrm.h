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
    // directory and loads both files; the dialog closes on success.
    void FtpLogin(const QString &user, const QString &password);
    // FtpLogin with what the dialog's fields still hold from the last login.
    void loginAgain();
    // Disconnects a connected client, else connects it and starts the watch.
    bool FtpToggleConnection(QString *error);
    bool FtpEnterDirectory(const QString &dir, QString *error);
    // Fetches the remote file into the working copy of the same name.
    bool FtpDownload(const QString &name) override;
    // Stores the local file under remoteName (name when empty) on the server;
    // reports a failure to the user itself. False when it was not stored.
    bool FtpUpload(const QString &name, const QString &remoteName = QString());
    bool storeWritten(const QString &name) override;
    // Copies of both working copies in the server's folder "backup".
    void FtpBackupPass();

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
    // The watch found the connection gone (the copies are saved by then).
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
    // A working copy with an unsent change is saved aside before a download
    // replaces it; the user is told once the download has happened.
    QString saveUnsentAside(const QString &name);

    QWidget *boxParent() const;

    Shell *m_shell;
    FtpSession *m_session;
    QString m_pending530;
    bool m_inTick = false;
};
