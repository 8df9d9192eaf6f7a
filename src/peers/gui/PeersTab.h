#pragma once

#include "app/DataWrite.h"
#include "peers/NumberList.h"
#include "peers/gui/NumberTab.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class TfrmConfigCheck;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class NumberListView;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class HistoryDialog;
class Shell;
class Tfrm_check;
class Tfrm_newsip;
class TfrmMassEdit;
class TfrmMigrate;
struct AppState;

// The "Управление SIP номерами" tab: the number list on the left and the
// number's properties on the right.
class PeersTab : public QWidget, public NumberTab
{
    Q_OBJECT
public:
    explicit PeersTab(Shell *shell);

    // The tab's dialogs, made by the shell after the tab.
    void setDialogs(Tfrm_newsip *newPeer, TfrmMassEdit *massEdit, Tfrm_check *check);
    // Fills the three context drop-downs with the dialplan's contexts (as
    // shown), the first one selected in ComboBox1, none in the filter.
    void setContextItems(const QStringList &items);
    // After a read of the base: a number can be added when it was read.
    void setBaseLoaded(bool loaded);
    // After a load: the controls as the base just read allows.
    void showLoadedBase(bool sipLoaded, int numberCount);
    // A session reset: empty lists and editor, the tools disabled.
    void resetControls();
    // The FTP protocol log under the editor.
    void appendFtpLog(const QString &entry, bool follow);
    void clearFtpLog();

    // Reads sip.conf into the number list; false when the file is missing or unreadable.
    bool LoadNumberList();
    // Collects the number's sections into PeerText and shows its context.
    void ShowPeer(const QByteArray &number);
    // Names the context and selects it in ComboBox1 when it exists; leaves
    // Button1 disabled either way (the user's pick in ComboBox1 enables it).
    bool ShowPeerContext(const QByteArray &name);
    void lBox1Click();
    void showSelectedPeer() override;

    // Editing a number (PeerEditing.cpp).
    void Button1Click();
    void ComboBox1Select();
    void CheckBox1Click();
    // The editor's changed/saved marker: any change the user makes marks it.
    void Memo1Change();
    void Button3Click();
    // Before something replaces the editor's text: when it has unapplied
    // changes, asks whether to apply them. False when the user chose to stay
    // (or applying failed); the text and the selection are then kept.
    // Without canCancel only Применить and Не применять are offered.
    bool settleUnappliedEdit(bool canCancel = true) override;

    // Deleting a number (PeerDeletion.cpp).
    void ToolButton3Click();
    void DeletePeer(const QByteArray &number);

    // Adding a number (PeerCreation.cpp): opens the new-number dialog.
    void ToolButton2Click();
    // Appends the new number's section, reloads and shows it; false (after
    // telling the user why) when nothing was written.
    bool AppendPeer(const NewPeerFields &fields) override;

    // The base check and the mass switch dialogs.
    void ToolButton6Click();
    void HistoryButtonClick();
    // "Перенос в PJSIP" (migration/gui/PeerMigration.cpp).
    void MigrateButtonClick();
    void ToolButton7Click();
    // "Проверка конфигурации": the findings of sip.conf as Asterisk reads it;
    // choosing one shows its number.
    void CheckConfiguration();
    void ShowNumberAtLine(int line);

    // Search, filter and export of the number list (PeerSearch.cpp).
    void ToolButton4Click();
    // Enter (character 13) in the search line searches.
    void find_edKeyPress(QChar key);
    void find_btnClick();
    // Selects and shows the first listed number that holds the text. False
    // when none does (no selection then).
    bool FindNumber(const QString &text);
    void ToolButton18Click();
    void filterboxChange();
    // Lists the numbers of the base whose section names the context.
    void FilterByContext(const QByteArray &context);
    void ToolButton25Click();

    // The numbers lBox1 shows, in order.
    PeerBase::NumberList listedNumbers() const override;
    // Replaces the items of lBox1; nothing is selected afterwards.
    void showNumbers(const PeerBase::NumberList &numbers);
    // Selects a row of lBox1 without it counting as the user's click.
    void selectRow(int row);
    // In FTP mode the FTP log shows under the editor; in local mode the editor fills the panel.
    void setFtpLayout(bool ftp);
    void applyLayout(int W, int H);
    // After a write of the base: the check's warnings in the status bar.
    void showCheck(const DataWrite::Outcome &outcome);

    QWidget *pnl1;
    QToolBar *TlBar;
    QToolButton *ToolButton2;
    QToolButton *ToolButton3;
    QToolButton *ToolButton4;
    QToolButton *ToolButton6;
    QToolButton *ToolButton7;
    QToolButton *ToolButton18;
    QToolButton *ToolButton25;
    QToolButton *ConfigCheckButton;
    QToolButton *HistoryButton;
    QToolButton *VerifyButton;
    QToolButton *MigrateButton;
    QFrame *filter_pnl;
    QLabel *filterlabel;
    QComboBox *filterbox;
    NumberListView *lBox1;
    QFrame *find_pnl;
    QLineEdit *find_ed;
    QToolButton *find_btn;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QComboBox *ComboBox1;
    QPushButton *Button1;
    QLabel *Image3;
    QLabel *Label2;
    QFrame *Bevel1;
    QCheckBox *CheckBox1;
    QWidget *MemPanel;
    QSplitter *Splitter1;
    QPlainTextEdit *Memo1;
    QWidget *ftpLogPanel;
    QLabel *Label3;
    QListWidget *ftplogger;
    QPushButton *Button3;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Says once per file and driver when the base just read plainly is the
    // other driver's file (AppState::SipLooksLike for the status bar).
    void warnOfOtherDriver(QByteArrayView content);
    // Replaces the editor's text with PeerText, as the program's own change.
    void fillEditor();
    bool applyEditedText();
    // Back to the number whose text the editor holds, without showing it again.
    void reselectEditedNumber();
    // The number's section has no context line: nothing to select or apply.
    void showNoContextLine();
    void buildNumberPanel();
    void buildPropertiesPanel();
    AppState &state();
    QWidget *boxParent() const;

    Shell *m_shell;
    Tfrm_newsip *m_newPeer = nullptr;
    TfrmMassEdit *m_massEdit = nullptr;
    Tfrm_check *m_check = nullptr;
    TfrmConfigCheck *m_configCheck = nullptr;
    HistoryDialog *m_history = nullptr; // made when first opened
    TfrmMigrate *m_migrate = nullptr; // the same
    QByteArray m_shownNumber; // the number PeerText belongs to
    bool m_canAddContext = false; // applying a context adds a line where the number has none
    QByteArray m_editorNumber; // the number whose text the editor holds
    int m_editorRow = -1; // its row in lBox1 when the editor was filled
    int m_rowBeforePress = -1; // lBox1's current row when the mouse went down
    QSet<QString> m_driverWarnings; // files told to look like the other driver's, by driver
};
