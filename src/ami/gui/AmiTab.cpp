/*
 * Builds the AMI console tab and ties its controls to the one AmiSession it owns. Clicks on the
 * connect button, the reload button and its menu, and Enter in the command line call the session;
 * the session's signals come back to update the terminal, status panel 1 and the buttons through
 * showLoggedIn. No field of the tab holds the login state, so handlers read and set the controls
 * themselves. The settings dialog must be handed in with setSettingsDialog before a login or a
 * settings click, since both use it.
 */
#include "ami/gui/AmiTab.h"

#include "ami/AmiProtocol.h"
#include "ami/AmiSession.h"
#include "ami/gui/AmiTerminal.h"
#include "ami/gui/Tfrmcfg.h"
#include "app/AppState.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using Widgets::named;

AmiTab::AmiTab(Shell *shell)
    : QWidget(shell->mainWindow())
    , m_shell(shell)
    , m_session(new AmiSession(this))
{
    setObjectName(QStringLiteral("TabSheet2"));
    buildToolBar();
    AMITerminal = named(new AmiTerminal(this), "AMITerminal");
    AMITerminal->setAccessibleName(QStringLiteral("Терминал AMI"));
    buildCommandPanel();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar2);
    // Only the terminal stretches: the toolbar and the fixed 50-pixel command panel keep their
    // heights.
    layout->addWidget(AMITerminal, 1);
    layout->addWidget(AMIPanel);

    // Connected last: the connections and their lambdas use AMITerminal, which must exist by then.
    connectSession();
}

void AmiTab::setSettingsDialog(Tfrmcfg *dialog)
{
    // The pointer is null until this runs, and AmiLogin and ToolButton22Click both dereference it,
    // so it must be set before either can be clicked.
    m_settingsDialog = dialog;
}

void AmiTab::buildToolBar()
{
    ToolBar2 = Widgets::makeToolBar("ToolBar2", this);
    ToolButton1 = Widgets::addToolButton(ToolBar2, "ToolButton1", Icons::icon(Icons::AmiDisconnected),
                                         QStringLiteral("Подключиться к AMI"), {}, true);
    Widgets::addSeparator(ToolBar2, "ToolButton16");
    ToolButton19 = Widgets::addToolButton(ToolBar2, "ToolButton19", Icons::icon(Icons::CommandLine),
                                          QStringLiteral("Командная строка"), {}, true);
    // The command-line and reload buttons stay disabled until showLoggedIn(true) after an accepted
    // login.
    ToolButton19->setEnabled(false);
    Widgets::addSeparator(ToolBar2, "ToolButton20");

    ReloadPop = named(new QMenu(this), "ReloadPop");
    MenuItem1 = ReloadPop->addAction(QStringLiteral("Перегрузить план набора"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = ReloadPop->addAction(QStringLiteral("Перегрузить SIP номера"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem3 = ReloadPop->addAction(QStringLiteral("Перегрузить Asterisk"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));

    ToolButton21 = Widgets::addToolButton(ToolBar2, "ToolButton21", Icons::icon(Icons::Reload),
                                          QStringLiteral("Перегрузить Asterisk"), {});
    ToolButton21->setText(QStringLiteral("Перегрузить Asterisk"));
    ToolButton21->setMenu(ReloadPop);
    // Clicking the button's face runs a full reload; its arrow opens ReloadPop.
    ToolButton21->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton21->setFixedWidth(50); // room for the menu arrow
    ToolButton21->setEnabled(false);
    Widgets::addSeparator(ToolBar2, "ToolButton8");
    ToolButton22 = Widgets::addToolButton(ToolBar2, "ToolButton22", Icons::icon(Icons::Settings),
                                          QStringLiteral("Настройки подключения AMI"), {});

    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(ToolButton19, &QToolButton::clicked, this, [this] { ToolButton19Click(); });
    connect(ToolButton21, &QToolButton::clicked, this, [this] { ToolButton21Click(); });
    connect(ToolButton22, &QToolButton::clicked, this, [this] { ToolButton22Click(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(); });
    connect(MenuItem3, &QAction::triggered, this, [this] { MenuItem3Click(); });
}

void AmiTab::buildCommandPanel()
{
    AMIPanel = named(new QWidget(this), "AMIPanel");
    AMIPanel->setFixedHeight(50);
    Label4 = named(new QLabel(QStringLiteral("Введите команду CLI>"), AMIPanel), "Label4");
    Label4->move(5, 2);
    AMICommand = named(new QComboBox(AMIPanel), "AMICommand");
    AMICommand->setEditable(true);
    // No history: the list stays empty and Enter only sends.
    AMICommand->setInsertPolicy(QComboBox::NoInsert);
    // A starting geometry only; applyLayout later widens the box to the tab's width.
    AMICommand->setGeometry(5, 20, 600, 26);
    Label4->setBuddy(AMICommand);
    // Hidden until the command-line button is checked, which ToolButton19Click follows.
    AMIPanel->hide();
    // Enter is taken where keys arrive: the combo box has the focus and passes
    // the other keys on to its line edit.
    AMICommand->installEventFilter(this);
}

void AmiTab::connectSession()
{
    // Only a note here: the controls change when the exchange answers the login.
    connect(m_session, &AmiSession::connected, this,
            [this] { AMITerminal->appendNote(QStringLiteral("Авторизация")); });
    connect(m_session, &AmiSession::linesReceived, AMITerminal, &AmiTerminal::appendLines);
    connect(m_session, &AmiSession::loginAccepted, this, [this] {
        m_shell->setStatusText(1, QStringLiteral("Вход выполнен"));
        showLoggedIn(true);
    });
    connect(m_session, &AmiSession::loginFailed, this, [this] {
        // A refused login clears the terminal before the status panel says so.
        AMITerminal->clear();
        m_shell->setStatusText(1, QStringLiteral("Вход не выполнен"));
        showLoggedIn(false);
    });
    // A wrong address or a closed port must not look like a live session: say
    // why and show the console logged out again.
    connect(m_session, &AmiSession::connectFailed, this, [this](const QString &reason) {
        showLoggedIn(false);
        AMITerminal->appendNote(QStringLiteral("Ошибка: ") + reason);
    });
    // The terminal keeps its text here: it shows what led to the loss.
    connect(m_session, &AmiSession::connectionLost, this, [this](const QString &reason) {
        showLoggedIn(false);
        // Status panel 1 is emptied as after a logoff, since no login holds any more.
        m_shell->setStatusText(1, QString());
        AMITerminal->appendNote(QStringLiteral("Ошибка: ") + reason);
    });
}

void AmiTab::showLoggedIn(bool loggedIn)
{
    // Setting the check state here does not emit clicked, so this never re-enters
    // ToolButton1Click.
    ToolButton1->setChecked(loggedIn);
    ToolButton1->setToolTip(loggedIn ? QStringLiteral("Отключиться от AMI") : QStringLiteral("Подключиться к AMI"));
    ToolButton1->setIcon(Icons::icon(loggedIn ? Icons::AmiConnected : Icons::AmiDisconnected));
    ToolButton19->setEnabled(loggedIn);
    ToolButton21->setEnabled(loggedIn);
}

void AmiTab::ToolButton1Click()
{
    // The click has already flipped the check state, so checked means the user asked to connect
    // and unchecked to disconnect.
    if (ToolButton1->isChecked())
        AmiLogin();
    else
        AmiLogoff();
}

void AmiTab::AmiLogin()
{
    const AmiSettings &settings = m_settingsDialog->settings();
    if (!settings.isComplete()) {
        MessageBox::warning(this, QStringLiteral("Вы не указали все необходимые параметры!"));
        // Undoes the check the click made, since no attempt starts.
        ToolButton1->setChecked(false);
        return;
    }
    // A failed attempt comes back through connectFailed.
    m_session->AmiLogin(settings, m_settingsDialog->AmiMd5());
}

void AmiTab::AmiLogoff()
{
    // The session sends the logoff only if connected; the console is reset below whatever the
    // session did.
    m_session->AmiLogoff();
    AMITerminal->clear();
    showLoggedIn(false);
    m_shell->setStatusText(1, QString());
}

void AmiTab::ToolButton19Click()
{
    // The panel follows the button's state, and focus moves to the command box only when it is
    // shown.
    AMIPanel->setVisible(ToolButton19->isChecked());
    if (AMIPanel->isVisible())
        AMICommand->setFocus();
}

void AmiTab::ToolButton21Click()
{
    // The same full reload as MenuItem3Click: the button's face and the menu's last item match.
    sendReload(AmiProtocol::Reload::All);
}

void AmiTab::MenuItem1Click()
{
    sendReload(AmiProtocol::Reload::Dialplan);
}

void AmiTab::MenuItem2Click()
{
    // The number reload depends on the SIP driver in the program's settings, so it is chosen at
    // click time.
    sendReload(AmiProtocol::numberReload(m_shell->state().Settings.sipDriver));
}

void AmiTab::MenuItem3Click()
{
    sendReload(AmiProtocol::Reload::All);
}

void AmiTab::sendReload(AmiProtocol::Reload what)
{
    // Nothing is sent when the user declines reloading files with errors; the reload id range lets
    // its answer be told from a typed command's.
    if (reloadConfirmed(what))
        m_session->AmiSendCommand(AmiProtocol::reloadCommand(what), AmiSession::kReloadIdRange);
}

void AmiTab::ToolButton22Click()
{
    // Modal; an Ok there replaces the settings() that the next AmiLogin reads.
    m_settingsDialog->exec();
}

bool AmiTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter in the command box is taken; returning true keeps the combo box from handling
    // that key itself.
    if (watched == AMICommand && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AMICommandKeyPress(QChar(13)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool AmiTab::AMICommandKeyPress(QChar key)
{
    // Other characters return false so they stay plain typing.
    if (key != QChar(13))
        return false;
    // Sent as typed, also when empty; without a connection nothing goes out,
    // but the line is emptied all the same.
    m_session->AmiSendCommand(AMICommand->currentText().toUtf8(), AmiSession::kTypedIdRange);
    AMICommand->clearEditText();
    return true;
}

void AmiTab::closeConnection()
{
    m_session->closeConnection();
}

bool AmiTab::isConnected() const
{
    return m_session->isConnected();
}

void AmiTab::applyLayout(int W, int H)
{
    Q_UNUSED(H);
    // Keeps a margin for the box's left edge at 5: a tab 400 wide gives a box 385 wide, and widths
    // under 15 give 0; the height stays as set.
    AMICommand->resize(qMax(0, W - 15), AMICommand->height());
}
