#pragma once

#include "app/AppState.h"
#include "app/gui/Shell.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class StatusPanel;
class QTabWidget;
class QToolButton;

class InfoTab;
class DialplanTab;
class PeersTab;
class ConfigTab;
class AmiTab;
class Tfrm_newsip;
class TfrmMassEdit;
class Tfrm_check;
class Tfrmcfg;
class TfrmErrorFTP;
class Tftpfrm;

// The main window: logo panel, the five tabs and the status bar. Each tab's
// controls and handlers live in that tab's own class; this shell owns the
// shared state, the dialogs and what spans the tabs (loading, status bar,
// session reset, layout, exit). Tabs and dialogs see it only as the Shell it
// hands them; what passes between them is wired here.
class Tfrm : public QMainWindow, public Shell
{
    Q_OBJECT
public:
    enum TabIndex { TabInfo = 0, TabContexts = 1, TabPeers = 2, TabConfig = 3, TabAmi = 4 };

    explicit Tfrm(QWidget *parent = nullptr);
    ~Tfrm() override;

    QWidget *mainWindow() override { return this; }
    AppState &state() override { return m_state; }
    // True once the start-up work (settings, first load) has run.
    bool isStarted() const { return m_started; }

    // Reloads both data files and sets the window from what was loaded.
    void LoadDataFiles() override;
    // Writes the status-bar panels that describe the active tab's file.
    void UpdateStatusBar() override;
    // Returns the window and the FTP state to empty.
    void ResetSession() override;
    void settleUserEdits() override;
    // Removes the working copies this run fetched from the FTP server; a copy
    // whose change never reached the server is kept in the session folder,
    // and the user is told where.
    void DeleteFtpWorkingCopies() override;
    // Ends the program at once, without the exit question (tests replace it).
    std::function<void()> endProgram;
    void quitProgram() override { endProgram(); }
    // Copies the existing data files byte for byte into folder (made when
    // missing), each under the last component of its name. Says what failed in
    // a box: "Ошибка создания каталога \"folder\"", or per file the read or
    // write error. False when anything failed.
    bool CopyDataFilesTo(const QString &folder) override;
    // Asks before the window closes; on "Да" resets the session. True to close.
    bool FormCloseQuery();

    void setStatusText(int panel, const QString &text) override;
    QString statusText(int panel) const override;
    void setLoginButtonVisible(bool visible) override;
    void showLogin() override;
    FtpTransfers &ftp() override;

    // Tabs and dialogs, created once and kept for the whole run.
    InfoTab *infoTab = nullptr;
    DialplanTab *dialplanTab = nullptr;
    PeersTab *peersTab = nullptr;
    ConfigTab *configTab = nullptr;
    AmiTab *amiTab = nullptr;

    Tfrm_newsip *frm_newsip = nullptr;
    TfrmMassEdit *frmMassEdit = nullptr;
    Tfrm_check *frm_check = nullptr;
    Tfrmcfg *frmcfg = nullptr;
    TfrmErrorFTP *frmErrorFTP = nullptr;
    Tftpfrm *ftpfrm = nullptr;

    QFrame *pnl_logo = nullptr;
    QToolButton *Btn_login = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image6 = nullptr;
    QTabWidget *PGcontrol = nullptr;
    std::array<StatusPanel *, 5> StBarPanel{};

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void PGcontrolChange();
    void Btn_loginClick();
    void buildLogoPanel();
    void buildStatusBar();
    // What passes between the tabs and dialogs.
    void connectWindows();
    // Status panel 0 for a loaded data file.
    QString loadedFileText(const QString &name) const;

    AppState m_state;
    bool m_shown = false;
    bool m_started = false;
};
