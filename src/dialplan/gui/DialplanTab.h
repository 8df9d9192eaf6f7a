#pragma once

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QToolBar;
class QToolButton;
class DialplanEditor;
class Tfrm;

// The "Управление контекстами" tab: the dialplan in a source editor.
class DialplanTab : public QWidget
{
    Q_OBJECT
public:
    explicit DialplanTab(Tfrm *frm);

    // Reads extensions.conf into the context list, the three context
    // drop-downs and the editor; false when missing or unreadable.
    bool LoadContextList();

    QToolBar *ToolBar1;
    QToolButton *ToolButton9;
    QToolButton *ToolButton10;
    QToolButton *ToolButton23;
    QToolButton *ToolButton28;
    QFrame *Panel2;
    QWidget *pnl_memo;
    DialplanEditor *ExtMemo;
    QFrame *find_panel;
    QLabel *lb_cname;
    QComboBox *context_box;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;

private:
    Tfrm *m_frm;
};
