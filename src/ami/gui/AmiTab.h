#pragma once

#include "ami/AmiProtocol.h"

#include <QWidget>

class AmiSession;
class AmiTerminal;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QToolBar;
class QToolButton;
class Shell;
class Tfrmcfg;

// The "Asterisk AMI" tab: the manager-interface console. Its controls are the
// only record of the login state: the connect button's position and picture,
// the enabled reload and command-line buttons, status panel 1.
class AmiTab : public QWidget
{
    Q_OBJECT
public:
    explicit AmiTab(Shell *shell);

    // The connection settings dialog, made by the shell after the tab.
    void setSettingsDialog(Tfrmcfg *dialog);

    // Closes an open connection without logging off and without touching the
    // console's controls (the session reset does this).
    void closeConnection();
    bool isConnected() const;
    void applyLayout(int W, int H);
    AmiSession *session() const { return m_session; }

    // Handlers of the tab's controls.
    void ToolButton1Click();
    void ToolButton19Click();
    void ToolButton21Click();
    void ToolButton22Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    // A character typed in the command line: Enter (character 13) sends the
    // line and empties it; other characters are plain typing.
    bool AMICommandKeyPress(QChar key);

    // Checks the settings and starts the login; the result arrives later.
    void AmiLogin();
    // Sends the logoff if connected and resets the console either way.
    void AmiLogoff();

    QToolBar *ToolBar2;
    QToolButton *ToolButton1;
    QToolButton *ToolButton19;
    QToolButton *ToolButton21;
    QToolButton *ToolButton22;
    AmiTerminal *AMITerminal;
    QWidget *AMIPanel;
    QLabel *Label4;
    QComboBox *AMICommand;
    QMenu *ReloadPop;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QAction *MenuItem3;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar();
    void buildCommandPanel();
    void connectSession();
    // The connect button's position and picture and the two buttons that need a login.
    void showLoggedIn(bool loggedIn);
    // The files a reload makes Asterisk read, checked first: with errors the
    // user is asked whether to reload all the same. True to go on.
    bool reloadConfirmed(AmiProtocol::Reload what);
    void sendReload(AmiProtocol::Reload what);

    Shell *m_shell;
    Tfrmcfg *m_settingsDialog = nullptr;
    AmiSession *m_session;
};
