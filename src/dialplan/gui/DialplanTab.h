#pragma once

#include <QByteArray>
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

    // Asks what to do with unsaved changes before something replaces the
    // text: saves them, drops them, or (false) keeps them and stops.
    // Asks about unsaved text; false when the user chose Отмена. Without
    // canCancel only Сохранить and Не сохранять are offered.
    bool confirmDiscardChanges(bool canCancel = true);

    void ToggleEditMode();
    void MarkModified();
    // Writes the editor's lines to the file (CR LF after each); false when
    // nothing was written.
    bool SaveDialplan();
    // Looks for "[name]" in the text; name is the context as the file holds it.
    bool FindContext(const QByteArray &name);
    void GoToSelectedContext();
    void GoToPreviousContext();
    void GoToNextContext();
    void ToggleSearchPanel();
    void ToggleHighlighting();

    // Position of the last header FindContext found (editor bytes, from 0).
    qsizetype FoundPos = -1;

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
    QByteArray selectedContext() const;
    void selectFoundContext(const QByteArray &name);
    void applyArrowRule();

    Tfrm *m_frm;
};
