#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class Tfrm;

// The "Asterisk AMI" tab: the manager-interface console.
class AmiTab : public QWidget
{
    Q_OBJECT
public:
    explicit AmiTab(Tfrm *frm);

    // Closes an open connection without logging off and without touching the
    // console's controls (the session reset does this).
    void closeConnection();
    bool isConnected() const;
    void applyLayout(int W, int H);

    QToolBar *ToolBar2;
    QToolButton *ToolButton1;
    QToolButton *ToolButton19;
    QToolButton *ToolButton21;
    QToolButton *ToolButton22;
    QPlainTextEdit *AMITerminal;
    QWidget *AMIPanel;
    QLabel *Label4;
    QComboBox *AMICommand;
    QMenu *ReloadPop;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QAction *MenuItem3;

private:
    Tfrm *m_frm;
};
