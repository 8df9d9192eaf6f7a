#pragma once

#include <QByteArray>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class Tfrm;
struct AppState;

// The "Управление SIP номерами" tab: the number list on the left and the
// number's properties on the right.
class PeersTab : public QWidget
{
    Q_OBJECT
public:
    explicit PeersTab(Tfrm *frm);

    // Reads sip.conf into the number list; false when the file is missing or unreadable.
    bool LoadNumberList();
    // Collects the number's sections into PeerText and shows its context.
    void ShowPeer(const QByteArray &number);
    // Names the context and selects it in ComboBox1 when it exists; leaves
    // Button1 disabled either way (the user's pick in ComboBox1 enables it).
    bool ShowPeerContext(const QByteArray &name);
    void lBox1Click();

    // Selects a row of lBox1 without it counting as the user's click.
    void selectRow(int row);
    // In FTP mode the FTP log shows under the editor; in local mode the editor fills the panel.
    void setFtpLayout(bool ftp);
    void applyLayout(int W, int H);

    QWidget *pnl1;
    QToolBar *TlBar;
    QToolButton *ToolButton2;
    QToolButton *ToolButton3;
    QToolButton *ToolButton4;
    QToolButton *ToolButton6;
    QToolButton *ToolButton7;
    QToolButton *ToolButton18;
    QToolButton *ToolButton25;
    QFrame *filter_pnl;
    QLabel *filterlabel;
    QComboBox *filterbox;
    QListWidget *lBox1;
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
    // The number's section has no context line: nothing to select or apply.
    void showNoContextLine();
    void buildNumberPanel();
    void buildPropertiesPanel();
    AppState &state();

    Tfrm *m_frm;
    int m_rowBeforePress = -1; // lBox1's current row when the mouse went down
};
