#include "app/gui/Tfrm.h"

#include "ami/gui/AmiTab.h"
#include "ami/gui/Tfrmcfg.h"
#include "app/DataWrite.h"
#include "app/gui/ConfigTab.h"
#include "app/gui/Icons.h"
#include "app/gui/InfoTab.h"
#include "app/gui/MessageBox.h"
#include "app/gui/StatusPanel.h"
#include "app/gui/Widgets.h"
#include "dialplan/gui/DialplanTab.h"
#include "ftp/gui/TfrmErrorFTP.h"
#include "ftp/gui/Tftpfrm.h"
#include "history/gui/HistoryNotice.h"
#include "peers/gui/PeersTab.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"
#include "peers/gui/Tfrm_newsip.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using Widgets::named;

Tfrm::Tfrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm"));
    endProgram = [] { QCoreApplication::exit(0); };
    setWindowTitle(QStringLiteral("Программа Vestaro "));
    setWindowIcon(Icons::icon(Icons::App));
    resize(818, 682);

    buildLogoPanel();

    PGcontrol = named(new QTabWidget(this), "PGcontrol");
    infoTab = new InfoTab(this);
    dialplanTab = new DialplanTab(this);
    peersTab = new PeersTab(this);
    configTab = new ConfigTab(this);
    amiTab = new AmiTab(this);
    PGcontrol->addTab(infoTab, Icons::icon(Icons::Info), QStringLiteral("Информация"));
    PGcontrol->addTab(dialplanTab, Icons::icon(Icons::Dialplan), QStringLiteral("Управление контекстами"));
    PGcontrol->addTab(peersTab, Icons::icon(Icons::Phone), QStringLiteral("Управление SIP номерами"));
    PGcontrol->addTab(configTab, Icons::icon(Icons::Config), QStringLiteral("Конфигурация"));
    PGcontrol->addTab(amiTab, Icons::icon(Icons::Terminal), QStringLiteral("Asterisk AMI"));
    PGcontrol->setIconSize(QSize(16, 16));

    auto *central = named(new QWidget(this), "centralWidget");
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl_logo);
    layout->addWidget(PGcontrol, 1);
    setCentralWidget(central);

    buildStatusBar();
    FormCreate();
    connect(PGcontrol, &QTabWidget::currentChanged, this, [this] { PGcontrolChange(); });
    connect(Btn_login, &QToolButton::clicked, this, [this] { Btn_loginClick(); });

    // The dialogs, in their fixed order; they live as long as the main window.
    frm_newsip = new Tfrm_newsip(this, peersTab);
    frmMassEdit = new TfrmMassEdit(this, peersTab);
    frm_check = new Tfrm_check(this, peersTab);
    frmcfg = new Tfrmcfg(this);
    frmErrorFTP = new TfrmErrorFTP(this);
    ftpfrm = new Tftpfrm(this);
    connectWindows();
    HistoryNotice::install(this);

    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Tfrm::~Tfrm()
{
    DataWrite::setHistoryListener({});
}

void Tfrm::connectWindows()
{
    peersTab->setDialogs(frm_newsip, frmMassEdit, frm_check);
    amiTab->setSettingsDialog(frmcfg);
    connect(dialplanTab, &DialplanTab::contextsLoaded, peersTab, &PeersTab::setContextItems);
    connect(ftpfrm, &Tftpfrm::logEntry, peersTab, &PeersTab::appendFtpLog);
    connect(ftpfrm, &Tftpfrm::logCleared, peersTab, &PeersTab::clearFtpLog);
    // Queued: the recovery dialog may be asked for again while it closes.
    connect(ftpfrm, &Tftpfrm::connectionLost, frmErrorFTP, &ShellDialog::showModal, Qt::QueuedConnection);
    connect(frmErrorFTP, &TfrmErrorFTP::loginDialogCloseRequested, ftpfrm, &ShellDialog::closeChecked);
    connect(frmErrorFTP, &TfrmErrorFTP::loginAgainRequested, ftpfrm, &Tftpfrm::loginAgain);
}

void Tfrm::setLoginButtonVisible(bool visible)
{
    Btn_login->setVisible(visible);
}

void Tfrm::showLogin()
{
    ftpfrm->showModal();
}

FtpTransfers &Tfrm::ftp()
{
    return *ftpfrm;
}

void Tfrm::buildLogoPanel()
{
    pnl_logo = named(new QFrame(this), "pnl_logo");
    pnl_logo->setFixedHeight(82);
    pnl_logo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnl_logo->setAutoFillBackground(true);
    QPalette blue = pnl_logo->palette();
    blue.setColor(QPalette::Window, QColor(83, 83, 255));
    blue.setColor(QPalette::WindowText, Qt::white);
    blue.setColor(QPalette::ButtonText, Qt::white);
    pnl_logo->setPalette(blue);

    Btn_login = named(new QToolButton(pnl_logo), "Btn_login");
    Btn_login->setText(QStringLiteral("Вход"));
    Btn_login->setIcon(Icons::icon(Icons::Login));
    Btn_login->setIconSize(QSize(32, 32));
    Btn_login->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Btn_login->setAutoRaise(true);
    Btn_login->setFixedWidth(87);
    Btn_login->setAccessibleName(QStringLiteral("Вход на FTP сервер"));
    QFont bold = Btn_login->font();
    bold.setBold(true);
    Btn_login->setFont(bold);
    Btn_login->hide();

    Image1 = named(new QLabel(pnl_logo), "Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(Icons::logo(420, 72));

    Image6 = named(new QLabel(pnl_logo), "Image6");
    Image6->setPixmap(Icons::pixmap(Icons::Phone, 48));
    Image6->setFixedSize(48, 48);

    auto *layout = new QHBoxLayout(pnl_logo);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Btn_login);
    layout->addWidget(Image1, 1);
    // Image6 is placed by hand, 10 pixels from the right edge (FormResize).
}

void Tfrm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StBar"));
    bar->setSizeGripEnabled(true);
    // Panels 1 to 4 are as wide as their longest texts need in the font in
    // use, and never narrower than their design widths; panel 0 takes the
    // rest and cuts a long file name in the middle.
    const QString count = QStringLiteral("0000000");
    const QList<QStringList> longest = {
        {},
        {QStringLiteral("Номеров в базе: ") + count, QStringLiteral("Контекстов: ") + count,
         QStringLiteral("Номеров в базе: Пусто"), QStringLiteral("Контекстов: Пусто"),
         QStringLiteral("Вход не выполнен")},
        {QStringLiteral("Изменен"), QStringLiteral("Сохранен")},
        {QStringLiteral("Редактирование"), QStringLiteral("Просмотр")},
        {QStringLiteral("FTP: Подключен"), QStringLiteral("FTP: Отключен")},
    };
    static const int designWidths[5] = {200, 150, 100, 100, 70};
    for (int i = 0; i < 5; ++i) {
        auto *panel = new StatusPanel(i, bar);
        panel->setFrameStyle(i == 3 ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
        if (i >= 3)
            panel->setAlignment(Qt::AlignCenter);
        if (i == 0) {
            panel->setElideMiddle(true);
            panel->setMinimumWidth(0);
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(panel, 1);
        } else {
            panel->setFixedWidth(panel->widthFor(longest[i], designWidths[i]));
            bar->addWidget(panel);
        }
        StBarPanel[size_t(i)] = panel;
    }
}

void Tfrm::setStatusText(int panel, const QString &text)
{
    StBarPanel[size_t(panel)]->setText(text);
    // Panel 0 may show a long name cut short; the tooltip has it whole.
    if (panel == 0)
        StBarPanel[0]->setToolTip(text);
}

QString Tfrm::statusText(int panel) const
{
    return StBarPanel[size_t(panel)]->text();
}

void Tfrm::FormCreate()
{
    PGcontrol->setCurrentIndex(TabInfo);
}

void Tfrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormResize();
    // After the window has appeared, so that start-up messages stand over it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void Tfrm::FormShow()
{
    frmcfg->AmiLoadSettings();
    configTab->LoadSettings();
    m_started = true;
}

void Tfrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void Tfrm::FormResize()
{
    const int W = width();
    const int H = height();
    peersTab->applyLayout(W, H);
    configTab->applyLayout(W, H, pnl_logo->height(), statusBar()->height());
    Image6->move(W - 10 - Image6->width(), (pnl_logo->height() - Image6->height()) / 2);
    amiTab->applyLayout(W, H);
    // Status panel 0 follows the width by itself: it takes what the others leave.
}

void Tfrm::PGcontrolChange()
{
    UpdateStatusBar();
}

void Tfrm::Btn_loginClick()
{
    ftpfrm->showModal();
}

void Tfrm::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool Tfrm::FormCloseQuery()
{
    const bool leave = MessageBox::confirm(
        this, QStringLiteral("Для того чтобы выйти нажмите \"Да\". Чтобы продолжить работу в программе нажмите \"Нет\""));
    // An unapplied number text and unsaved dialplan text: applied or saved,
    // dropped, or (Отмена) the window stays.
    if (!leave || !peersTab->settleUnappliedEdit() || !dialplanTab->confirmDiscardChanges())
        return false;
    ResetSession();
    return true;
}

void Tfrm::DeleteFtpWorkingCopies()
{
    ftpfrm->DeleteFtpWorkingCopies();
}

// A reset cannot be called off (a lost connection, the FTP dialogs), but what
// the user typed is applied or saved first if they want it; in FTP mode a copy
// that cannot be sent is kept aside with the working copies.
void Tfrm::settleUserEdits()
{
    peersTab->settleUnappliedEdit(false);
    dialplanTab->confirmDiscardChanges(false);
}

void Tfrm::ResetSession()
{
    settleUserEdits();
    m_state.FtpConnected = false;
    m_state.FtpLoggedIn = false;
    dialplanTab->resetControls();
    peersTab->resetControls();
    // The fetched copies go; on the saved copies there are none, and those
    // saved copies stay (a changed one is kept aside as well).
    if (m_state.Settings.mode == SourceMode::Ftp)
        DeleteFtpWorkingCopies();
    amiTab->closeConnection();
    m_state.PeerText.clear();
    m_state.ContextList.clear();
    for (int i = 0; i < 4; ++i)
        setStatusText(i, QString());
}
