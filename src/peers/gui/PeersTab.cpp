/*
 * Builds the number tab and shows one number at a time from the SIP file. The left panel holds the
 * tool bar, the context filter, the number list and the search field. The group box on the right
 * holds the context combo, the extended-properties editor and an FTP log under it. Moving in the
 * list calls ShowPeer, which settles unapplied editor text, reads the base through the PeerFiles
 * cache, and fills AppState::PeerText, the context label and combo, and (with the switch on) the
 * editor. Every change the program makes to the list, combo or editor runs under a QSignalBlocker,
 * so handlers see only the user's actions.
 */
#include "peers/gui/PeersTab.h"

#include "app/AppState.h"
#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "peers/DialectGuess.h"
#include "peers/PeerBase.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using Widgets::named;

// Both panels are built before the connects, which use the widgets those builders create.
PeersTab::PeersTab(Shell *shell)
    : QWidget(shell->mainWindow())
    , m_shell(shell)
{
    setObjectName(QStringLiteral("TB3"));
    buildNumberPanel();
    buildPropertiesPanel();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(pnl1);
    layout->addWidget(GroupBox1, 1);

    // The user's own actions only: the program's changes of these controls run no handler.
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    // activated is raised only by the user's choice, not by setCurrentIndex.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Select(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    // modificationChanged fires when the modified flag flips, not at every keystroke.
    connect(Memo1->document(), &QTextDocument::modificationChanged, this, [this] { Memo1Change(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
    connect(ConfigCheckButton, &QToolButton::clicked, this, [this] { CheckConfiguration(); });
    connect(ToolButton18, &QToolButton::clicked, this, [this] { ToolButton18Click(); });
    connect(ToolButton25, &QToolButton::clicked, this, [this] { ToolButton25Click(); });
    connect(HistoryButton, &QToolButton::clicked, this, [this] { HistoryButtonClick(); });
    connect(VerifyButton, &QToolButton::clicked, this, [this] { m_shell->verifyWithExchange(); });
    connect(MigrateButton, &QToolButton::clicked, this, [this] { MigrateButtonClick(); });
    connect(find_btn, &QToolButton::clicked, this, [this] { find_btnClick(); });
    // Enter in the search field arrives as returnPressed and is passed on as key 13, the one key
    // find_edKeyPress acts on.
    connect(find_ed, &QLineEdit::returnPressed, this, [this] { find_edKeyPress(QChar(13)); });
    connect(filterbox, &QComboBox::activated, this, [this] { filterboxChange(); });
}

AppState &PeersTab::state()
{
    return m_shell->state();
}

QWidget *PeersTab::boxParent() const
{
    return m_shell->mainWindow();
}

void PeersTab::buildNumberPanel()
{
    pnl1 = named(new QWidget(this), "pnl1");
    // The width applyLayout's figures are written for; it is raised below if the tool bar needs
    // more.
    pnl1->setFixedWidth(284);

    TlBar = Widgets::makeToolBar("TlBar", pnl1);
    ToolButton2 = Widgets::addToolButton(TlBar, "ToolButton2", Icons::icon(Icons::AddNumber),
                                         QStringLiteral("Добавить новый номер в базу"), {});
    ToolButton3 = Widgets::addToolButton(TlBar, "ToolButton3", Icons::icon(Icons::DeleteNumber),
                                         QStringLiteral("Удалить существующий номер из базы"), {});
    ToolButton4 = Widgets::addToolButton(TlBar, "ToolButton4", Icons::icon(Icons::Search),
                                         QStringLiteral("Поиск номеров"), {}, true);
    Widgets::addSeparator(TlBar, "ToolButton5");
    ToolButton6 = Widgets::addToolButton(TlBar, "ToolButton6", Icons::icon(Icons::CheckBase),
                                         QStringLiteral("Поиск и исправление ошибок в базе номеров"), {});
    ToolButton7 = Widgets::addToolButton(TlBar, "ToolButton7", Icons::icon(Icons::MassEdit),
                                         QStringLiteral("Массовая обработка номеров"), {});
    ConfigCheckButton = Widgets::addToolButton(TlBar, "ConfigCheckButton", Icons::icon(Icons::ConfigCheck),
                                               QStringLiteral("Проверка конфигурации"), {});
    Widgets::addSeparator(TlBar, "ToolButton17");
    ToolButton18 = Widgets::addToolButton(TlBar, "ToolButton18", Icons::icon(Icons::Filter),
                                          QStringLiteral("Фильтр номеров по контексту"), {});
    ToolButton18->setCheckable(true);
    ToolButton18->setEnabled(false);
    Widgets::addSeparator(TlBar, "ToolButton24");
    ToolButton25 = Widgets::addToolButton(TlBar, "ToolButton25", Icons::icon(Icons::Export),
                                          QStringLiteral("Экспорт списка номеров"), {});
    ToolButton25->setEnabled(false);
    Widgets::addSeparator(TlBar, "HistorySeparator");
    HistoryButton = Widgets::addToolButton(TlBar, "HistoryButton", Icons::icon(Icons::History),
                                           QStringLiteral("История изменений"), QStringLiteral("История изменений"));
    VerifyButton = Widgets::addToolButton(TlBar, "VerifyButton", Icons::icon(Icons::AmiConnected),
                                          QStringLiteral("Сверить со станцией"), QStringLiteral("Сверить со станцией"));
    MigrateButton = Widgets::addToolButton(TlBar, "MigrateButton", Icons::icon(Icons::Migrate),
                                           QStringLiteral("Перенос в PJSIP"), QStringLiteral("Перенос в PJSIP"));
    // Wide enough for every button of the bar: none hides behind its overflow arrow.
    pnl1->setFixedWidth(qMax(pnl1->width(), TlBar->sizeHint().width() + 4));

    filter_pnl = named(new QFrame(pnl1), "filter_pnl");
    filterlabel = named(new QLabel(QStringLiteral("Укажите контекст для фильтра"), filter_pnl), "filterlabel");
    filterbox = named(new QComboBox(filter_pnl), "filterbox");
    filterlabel->setBuddy(filterbox);
    auto *filterLayout = new QVBoxLayout(filter_pnl);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(filterlabel);
    filterLayout->addWidget(filterbox);
    filter_pnl->hide();

    lBox1 = named(new NumberListView(pnl1), "lBox1");
    lBox1->setAccessibleName(QStringLiteral("Номера SIP"));
    // A move to another row (mouse or keys) shows that number; a click on the
    // row already selected shows it again, read afresh from the file.
    connect(lBox1, &NumberListView::currentRowChanged, this, [this](int) { lBox1Click(); });
    // A click on another row was already shown through currentRowChanged. Only a click on the row
    // that was current before the press, which raises no currentRowChanged, is shown again here.
    connect(lBox1, &NumberListView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() == m_rowBeforePress)
            lBox1Click();
    });
    // The filter records m_rowBeforePress at each press on the viewport.
    lBox1->viewport()->installEventFilter(this);

    find_pnl = named(new QFrame(pnl1), "find_pnl");
    auto *findLabel = named(new QLabel(QStringLiteral("Найти номер SIP"), find_pnl), "find_edLabel");
    find_ed = named(new QLineEdit(find_pnl), "find_ed");
    find_ed->setAccessibleName(QStringLiteral("Найти номер SIP"));
    findLabel->setBuddy(find_ed);
    find_btn = named(new QToolButton(find_pnl), "find_btn");
    find_btn->setIcon(Icons::icon(Icons::Search));
    find_btn->setAccessibleName(QStringLiteral("Найти"));
    auto *findLayout = new QGridLayout(find_pnl);
    findLayout->setContentsMargins(2, 2, 2, 2);
    findLayout->addWidget(findLabel, 0, 0, 1, 2);
    findLayout->addWidget(find_ed, 1, 0);
    findLayout->addWidget(find_btn, 1, 1);
    find_pnl->hide();

    auto *layout = new QVBoxLayout(pnl1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(TlBar);
    layout->addWidget(filter_pnl);
    layout->addWidget(lBox1, 1);
    layout->addWidget(find_pnl);
}

void PeersTab::buildPropertiesPanel()
{
    // Positions inside the group box are fixed; the right-hand and bottom
    // edges follow the window (applyLayout).
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Свойства номера "), this), "GroupBox1");

    Label1 = named(new QLabel(QStringLiteral("Контекст"), GroupBox1), "Label1");
    Label1->setGeometry(16, 24, 420, 18);
    ComboBox1 = named(new QComboBox(GroupBox1), "ComboBox1");
    ComboBox1->setGeometry(16, 44, 240, 26);
    ComboBox1->setEnabled(false);
    ComboBox1->setAccessibleName(QStringLiteral("Контекст"));
    Button1 = named(new QPushButton(QStringLiteral("Применить"), GroupBox1), "Button1");
    Button1->setGeometry(266, 43, 100, 28);

    Image3 = named(new QLabel(GroupBox1), "Image3");
    Image3->setPixmap(Icons::pixmap(Icons::Phone, 48));
    Image3->setGeometry(400, 20, 48, 48);

    Label2 = named(new QLabel(QStringLiteral("Расширенные"), GroupBox1), "Label2");
    Label2->setEnabled(false);
    Label2->setGeometry(16, 84, 90, 18);
    Bevel1 = named(new QFrame(GroupBox1), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(110, 92, 400, 2);
    CheckBox1 = named(new QCheckBox(QStringLiteral("Использовать рассшириные свойства"), GroupBox1), "CheckBox1");
    CheckBox1->setGeometry(16, 106, 360, 22);

    MemPanel = named(new QWidget(GroupBox1), "MemPanel");
    MemPanel->setGeometry(16, 134, 480, 360);
    Memo1 = named(new QPlainTextEdit(MemPanel), "Memo1");
    Memo1->setEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setAccessibleName(QStringLiteral("Текст номера"));
    QPalette memoPalette = Memo1->palette();
    // Set for all three groups so the editor stays black while disabled, with grey text instead of
    // white.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        memoPalette.setColor(group, QPalette::Base, Qt::black);
        memoPalette.setColor(group, QPalette::Text, group == QPalette::Disabled ? QColor(170, 170, 170) : Qt::white);
    }
    Memo1->setPalette(memoPalette);
    QFont memoFont = Memo1->font();
    memoFont.setBold(true);
    Memo1->setFont(memoFont);

    ftpLogPanel = named(new QWidget(MemPanel), "ftpLogPanel");
    Label3 = named(new QLabel(QStringLiteral("Сообщения от FTP сервера"), ftpLogPanel), "Label3");
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->setAlignment(Qt::AlignCenter);
    ftplogger = named(new QListWidget(ftpLogPanel), "ftplogger");
    ftplogger->setFrameShape(QFrame::NoFrame);
    ftplogger->setAccessibleName(QStringLiteral("Сообщения от FTP сервера"));
    auto *logLayout = new QVBoxLayout(ftpLogPanel);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    logLayout->addWidget(Label3);
    logLayout->addWidget(ftplogger, 1);

    // The editor sits above the FTP log; the log stays hidden until setFtpLayout shows it.
    Splitter1 = named(new QSplitter(Qt::Vertical, MemPanel), "Splitter1");
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(ftpLogPanel);
    Splitter1->setChildrenCollapsible(false);
    auto *memLayout = new QVBoxLayout(MemPanel);
    memLayout->setContentsMargins(0, 0, 0, 0);
    memLayout->addWidget(Splitter1);
    ftpLogPanel->hide();

    Button3 = named(new QPushButton(QStringLiteral("Применить"), GroupBox1), "Button3");
    Button3->setEnabled(false);
    Button3->setGeometry(16, 502, 100, 28);
}

void PeersTab::showCheck(const DataWrite::Outcome &outcome)
{
    WriteCheck::showSummary(m_shell, outcome, m_shell->state().SipFileName);
}

// Lays the box out again at the window's size, so the splitter shares are recomputed with the log
// shown or hidden.
void PeersTab::setFtpLayout(bool ftp)
{
    ftpLogPanel->setVisible(ftp);
    applyLayout(window()->width(), window()->height());
}

// W and H are the window's width and height. Example with a 284-wide panel at W 1000 and H 700:
// the editor panel is 668 by 378, Button3 sits at y 520, and the bevel is 593 wide.
void PeersTab::applyLayout(int W, int H)
{
    // The figures below are for a number panel 284 wide; a wider tool bar takes its width from the right.
    W -= pnl1->width() - 284;
    MemPanel->resize(qMax(0, W - 332), qMax(0, H - 322));
    Button3->move(Button3->x(), H - 180);
    Bevel1->resize(qMax(0, W - 407), Bevel1->height());
    // The picture never covers the button beside it, and where the box has no room
    // left for it (a wide tool bar at a narrow window) it is not shown rather than cut.
    const int pictureX = qMax(W - 380, Button1->geometry().right() + 6);
    Image3->move(pictureX, Image3->y());
    Image3->setVisible(pictureX + Image3->width() <= Bevel1->geometry().right());
    // isVisibleTo tests the log's own flag, which holds even while the tab itself is hidden.
    if (ftpLogPanel->isVisibleTo(MemPanel)) {
        // The log gets 50 pixels plus its label and the splitter handle; the editor takes the
        // rest.
        const int memoHeight = MemPanel->height() - 50 - Label3->sizeHint().height() - Splitter1->handleWidth();
        Splitter1->setSizes({qMax(0, memoHeight), qMax(0, MemPanel->height() - memoHeight)});
    }
}

// Clears the number list and the driver guess first, so a missing or unreadable file leaves none
// of the previous file's numbers. A missing file returns false with no box; an unreadable one
// returns false with a box. NumberCount and NumberList are set only when the base was read.
bool PeersTab::LoadNumberList()
{
    AppState &s = state();
    s.NumberList = {};
    s.SipLooksLike.reset();
    if (!TextFile::isExistingFile(s.SipFileName))
        return false;

    QString reason;
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(s, &reason);
    if (!loaded) {
        MessageBox::error(boxParent(), TextFile::withReason(
                                     QStringLiteral("Произошла ошибка при загрузке файла: ") + s.SipFileName, reason));
        return false;
    }
    s.SipEncoding = loaded->encoding;
    // Checked against the settings' driver before the list is shown.
    warnOfOtherDriver(loaded->base.data());

    const PeerBase::NumberList numbers = loaded->base.numbers();
    showNumbers(numbers);
    s.NumberCount = int(numbers.size());
    s.NumberList = numbers;
    return true;
}

// Stores in SipLooksLike what DialectGuess finds in the content for the set driver, and warns at
// most once for each pair of driver and file.
void PeersTab::warnOfOtherDriver(QByteArrayView content)
{
    AppState &s = state();
    const SipDriver driver = s.Settings.sipDriver;
    s.SipLooksLike = DialectGuess::mismatch(content, driver);
    if (!s.SipLooksLike)
        return;
    // Once per file and driver: the base is read again after every change.
    const QString seen = QString::number(int(driver)) + s.SipFileName;
    if (m_driverWarnings.contains(seen))
        return;
    m_driverWarnings.insert(seen);
    MessageBox::warning(boxParent(), DialectGuess::boxText(BareFileName(s.SipFileName), *s.SipLooksLike));
}

// Shows a number from the file: it settles unapplied text, reads the base, and fills PeerText, the
// context line and, with the switch on, the editor.
void PeersTab::ShowPeer(const QByteArray &number)
{
    // Unapplied changes in the editor are not thrown away unasked.
    if (!settleUnappliedEdit()) {
        // If the user cancels or the apply fails, the list goes back to the number the editor
        // holds and nothing else changes.
        reselectEditedNumber();
        return;
    }
    m_shell->UpdateStatusBar();
    AppState &s = state();
    // Cleared first, so a failed read leaves no text from the number before.
    s.PeerText.clear();

    // The kept base while the file is unchanged on disk: moving along the list
    // does not read the whole file at each step.
    QString reason;
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(s, &reason);
    if (!loaded) {
        MessageBox::error(boxParent(),
                          TextFile::withReason(QStringLiteral("Не удается открыть файл: ") + s.SipFileName, reason));
        return;
    }
    s.SipEncoding = loaded->encoding;
    // Browsing looks up one number after another in the same base: the index
    // of names is built at the first, and each later one is found at once.
    if (!loaded->base.isPjsip())
        loaded->base.parsed().indexNames();

    const PeerBase::PeerSections peer = PeerBase::collectPeer(loaded->base, number);
    s.PeerText = peer.peerText;
    m_shownNumber = number;
    // Set before showNoContextLine, which reads it.
    m_canAddContext = peer.canAddContext;
    // The last context line decides; a number without one (or no longer in
    // the file) must not keep showing the context of the number before it.
    if (peer.contexts.isEmpty())
        showNoContextLine();
    // Each context line is shown in turn; the label and combo keep what the last one set.
    for (const QByteArray &context : peer.contexts)
        ShowPeerContext(context);

    if (CheckBox1->isChecked())
        fillEditor();
}

// Returns whether the name is one of the dialplan's contexts. If it is not, the label marks it as
// missing and the combo shows nothing. Button1 is disabled on each call, so only the user's pick
// enables it.
bool PeersTab::ShowPeerContext(const QByteArray &name)
{
    const AppState &s = state();
    const QString shown = DisplayText::decode(name, s.SipEncoding);
    // The program's own selection: the user's handlers of ComboBox1 stay quiet.
    const QSignalBlocker blocker(ComboBox1);
    Button1->setEnabled(false);
    Button1->setToolTip(QString());
    // Compared as bytes: the name is written back as the bytes the dialplan holds.
    const qsizetype index = s.ContextList.indexOf(name);
    if (index >= 0) {
        Label1->setText(QStringLiteral("Контекст: [") + shown + QStringLiteral("]"));
        ComboBox1->setCurrentIndex(int(index));
        return true;
    }
    Label1->setText(QStringLiteral("Контекст: [") + shown + QStringLiteral("] Не существует"));
    ComboBox1->setCurrentIndex(-1);
    return false;
}

// Both branches leave Button1 disabled. The tool tip explaining why is set only where the number
// has no context line and none can be added.
void PeersTab::showNoContextLine()
{
    const QSignalBlocker blocker(ComboBox1);
    ComboBox1->setCurrentIndex(-1);
    if (m_canAddContext) {
        // pjsip.conf: the exchange takes "default"; applying adds the line.
        Label1->setText(QStringLiteral("Контекст: не задан (Asterisk берёт default)"));
        Button1->setEnabled(false);
        Button1->setToolTip(QString());
        return;
    }
    Label1->setText(QStringLiteral("Контекст: не задан в разделе номера"));
    // Applying a context changes an existing context line and adds none, so it could do nothing here.
    Button1->setEnabled(false);
    Button1->setToolTip(QStringLiteral("У номера нет строки context: добавьте её в расширенных свойствах"));
}

// With no current row nothing is shown.
void PeersTab::lBox1Click()
{
    const int row = lBox1->currentRow();
    if (row < 0)
        return;
    // ShowPeer leaves "Применить" disabled until the user picks a context.
    ShowPeer(lBox1->number(row));
}

// Shows the selected number again; with no row nothing happens.
void PeersTab::showSelectedPeer()
{
    if (lBox1->currentRow() >= 0)
        ShowPeer(lBox1->number(lBox1->currentRow()));
}

// Records the current row at each press on the list's viewport, before the view moves it, for the
// clicked handler; every event is still passed on.
bool PeersTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lBox1->viewport() && event->type() == QEvent::MouseButtonPress)
        m_rowBeforePress = lBox1->currentRow();
    return QWidget::eventFilter(watched, event);
}

// Blocked, so selecting a row here does not call ShowPeer.
void PeersTab::selectRow(int row)
{
    const QSignalBlocker blocker(lBox1);
    lBox1->setCurrentRow(row);
}

PeerBase::NumberList PeersTab::listedNumbers() const
{
    return lBox1->numbers();
}

// Blocked, so refilling the list does not show a number even if the current row changes.
void PeersTab::showNumbers(const PeerBase::NumberList &numbers)
{
    const QSignalBlocker blocker(lBox1);
    lBox1->setNumbers(numbers);
}
