#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QToolBar;
class QToolButton;
class DialplanEditor;
class HistoryDialog;
class Shell;
class TfrmConfigCheck;

// The "Управление контекстами" tab: the dialplan in a source editor.
class DialplanTab : public QWidget
{
    Q_OBJECT
public:
    explicit DialplanTab(Shell *shell);

    // Reads extensions.conf into the context list, the three context
    // drop-downs and the editor; false when missing or unreadable.
    bool LoadContextList();
    // After a load: edit mode can be switched on when the file was read.
    void setLoaded(bool loaded);
    // The edit-mode button is down.
    bool isEditing() const;
    // Neither data file was loaded: the tools that need the text are off.
    void disableTools();
    // A session reset: an empty editor, the tools disabled.
    void resetControls();

    // Asks what to do with unsaved changes before something replaces the
    // text: saves them, drops them, or (false) keeps them and stops.
    // Asks about unsaved text; false when the user chose Отмена. Without
    // canCancel only Сохранить and Не сохранять are offered.
    bool confirmDiscardChanges(bool canCancel = true);

    void ToggleEditMode();
    void MarkModified();
    // Writes the editor's lines to the file (CR LF after each) and, in FTP
    // mode, to the server; false when it reached neither, or the file but not
    // the server (the text then stays marked as changed).
    bool SaveDialplan();
    // Looks for "[name]" in the text; name is the context as the file holds it.
    bool FindContext(const QByteArray &name);
    void GoToSelectedContext();
    void GoToPreviousContext();
    void GoToNextContext();
    void ToggleSearchPanel();
    void ToggleHighlighting();
    // "Проверка конфигурации": the findings of the dialplan as the editor
    // holds it (unsaved changes too); choosing one puts the cursor on its line.
    void CheckConfiguration();
    void GoToLine(int line);

    // Position of the last header FindContext found (editor bytes, from 0).
    qsizetype FoundPos = -1;

    QToolBar *ToolBar1;
    QToolButton *ToolButton9;
    QToolButton *ToolButton10;
    QToolButton *ToolButton23;
    QToolButton *ToolButton28;
    QToolButton *ConfigCheckButton;
    QToolButton *HistoryButton;
    QFrame *Panel2;
    QWidget *pnl_memo;
    DialplanEditor *ExtMemo;
    QFrame *find_panel;
    QLabel *lb_cname;
    QComboBox *context_box;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;

signals:
    // The contexts just read, as shown: the number tab's drop-downs list them too.
    void contextsLoaded(const QStringList &items);

private:
    QByteArray selectedContext() const;
    void selectFoundContext(const QByteArray &name);
    void applyArrowRule();

    QWidget *boxParent() const;
    void HistoryButtonClick();

    Shell *m_shell;
    TfrmConfigCheck *m_configCheck = nullptr;
    HistoryDialog *m_history = nullptr; // made when first opened
};
