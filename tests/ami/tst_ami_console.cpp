// The "Asterisk AMI" tab as the user drives it, against a local server that
// answers as the exchange does.
#include "FakeAmiServer.h"

#include "ami/AmiSession.h"
#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"
#include "ami/gui/Tfrmcfg.h"
#include "app/gui/Icons.h"
#include "app/gui/Tfrm.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

void configure(Tfrm &frm, const QString &port, const QString &password = QString::fromLatin1(FakeAmiServer::kSecret),
               bool md5 = false)
{
    Tfrmcfg *dlg = frm.frmcfg;
    dlg->lb_server_ip->setText(QStringLiteral("127.0.0.1"));
    dlg->lb_server_port->setText(port);
    dlg->lb_username->setText(QString::fromLatin1(FakeAmiServer::kUser));
    dlg->lb_pwd->setText(password);
    dlg->ckbox->setChecked(md5);
    dlg->btn1Click();
}

// An empty terminal gives an empty list; splitting an empty string would give one empty line
// instead.
QStringList terminalLines(const AmiTab *tab)
{
    const QString text = tab->AMITerminal->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Compares rendered 32-pixel images, since two icons can only be told apart by the picture they
// draw.
bool showsPicture(const QToolButton *button, Icons::Id id)
{
    return button->icon().pixmap(32).toImage() == Icons::pixmap(id, 32).toImage();
}

// The console in its logged-out look: button up with its logged-out picture,
// the buttons that need a login disabled.
void verifyLoggedOut(const AmiTab *tab)
{
    QVERIFY(!tab->ToolButton1->isChecked());
    QVERIFY(showsPicture(tab->ToolButton1, Icons::AmiDisconnected));
    QVERIFY(!tab->ToolButton19->isEnabled());
    QVERIFY(!tab->ToolButton21->isEnabled());
}

// Status text in field 1 once the login is accepted; tests wait for it to know the session is up.
const QString kLoggedIn = QStringLiteral("Вход выполнен");

} // namespace

// Each test gets a fresh main window; the base class supplies m_messages, which records message
// boxes and can answer them.
class TestAmiConsole : public WindowTestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectWithoutSettingsWarns();
    void sessionFromLoginToLogoff_data();
    void sessionFromLoginToLogoff();
    void sipReloadFollowsTheDriver();
    void commandLine();
    void failedLogin();
    void failedConnectSaysWhy_data();
    void failedConnectSaysWhy();
    void exchangeClosingResetsConsole();
    void sessionResetClosesWithoutTouchingControls();
    void settingsButtonOpensDialog();
    void terminalKeepsTheLastLines();
    void reloadOfABrokenFileAsksFirst();

private:
    // Confirms the settings for this server and logs in with the connect button.
    void logIn(FakeAmiServer &server);

    // A window of its own for each test, in the base's fresh directory.
    std::unique_ptr<Tfrm> m_frm;
    AmiTab *m_tab = nullptr;
};

// The window is built after the base init so it starts in the base's fresh directory. m_tab only
// points into the window and is not owned.
void TestAmiConsole::init()
{
    WindowTestCase::init();
    m_frm = std::make_unique<Tfrm>();
    m_tab = m_frm->amiTab;
}

void TestAmiConsole::cleanup()
{
    // The window goes first, so its sockets and dialogs are gone before the base cleanup runs.
    m_frm.reset();
    WindowTestCase::cleanup();
}

// Waiting for the login status means the server's first recorded message is the login, and later
// indexes start at 1.
void TestAmiConsole::logIn(FakeAmiServer &server)
{
    configure(*m_frm, QString::number(server.port()));
    m_tab->ToolButton1->click();
    QTRY_COMPARE(m_frm->statusText(1), kLoggedIn);
}

// Without stored settings, the connect button only warns; no connection is tried and the console
// stays logged out with an empty terminal.
void TestAmiConsole::connectWithoutSettingsWarns()
{
    FakeAmiServer server;
    m_tab->ToolButton1->click();

    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Вы не указали все необходимые параметры!")});
    QCOMPARE(m_messages->entries().constFirst().kind, MessageBox::Warning);
    verifyLoggedOut(m_tab);
    QVERIFY(terminalLines(m_tab).isEmpty());
}

// Logs in once with the plain password and once by challenge; the challenge costs the server one
// extra message.
void TestAmiConsole::sessionFromLoginToLogoff_data()
{
    QTest::addColumn<bool>("md5");
    QTest::newRow("password") << false;
    QTest::newRow("challenge") << true;
}

void TestAmiConsole::sessionFromLoginToLogoff()
{
    QFETCH(bool, md5);
    FakeAmiServer server;
    configure(*m_frm, QString::number(server.port()), QString::fromLatin1(FakeAmiServer::kSecret), md5);
    // The commands start after these messages: the login alone, or the challenge request plus the
    // login.
    const int loginMessages = md5 ? 2 : 1;

    m_tab->ToolButton1->click();
    QTRY_COMPARE(m_frm->statusText(1), kLoggedIn);
    QVERIFY(m_tab->ToolButton1->isChecked());
    QVERIFY(showsPicture(m_tab->ToolButton1, Icons::AmiConnected));
    QVERIFY(m_tab->ToolButton19->isEnabled());
    QVERIFY(m_tab->ToolButton21->isEnabled());
    QTRY_VERIFY(terminalLines(m_tab).contains(QStringLiteral("Status: Fully Booted")));
    const QStringList shown = terminalLines(m_tab);
    // The terminal starts with the local note, then the server's greeting, before any answer
    // lines.
    QCOMPARE(shown.mid(0, 2), (QStringList{QStringLiteral("Авторизация"), QStringLiteral("Asterisk Call Manager/9.0.0")}));
    QVERIFY(shown.contains(QStringLiteral("Message: Authentication accepted")));

    // The three menu items and the button itself, in that order.
    m_tab->MenuItem1->trigger();
    m_tab->MenuItem2->trigger();
    m_tab->MenuItem3->trigger();
    m_tab->ToolButton21->click();
    QTRY_COMPARE(server.messages().size(), loginMessages + 4);
    // The ActionID must be 0 or a number without leading zeros, at most five digits long.
    const QRegularExpression reload(
        QStringLiteral("^Action: Command\r\nCommand: (.*)\r\nActionID: (0|[1-9][0-9]{0,4})\r\n\r\n$"));
    // MenuItem3 and ToolButton21 both send a plain reload, so the last two expected commands are
    // the same.
    const QStringList commands{QStringLiteral("dialplan reload"), QStringLiteral("sip reload"), QStringLiteral("reload"),
                               QStringLiteral("reload")};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch m = reload.match(QString::fromUtf8(server.messages()[loginMessages + i]));
        QVERIFY2(m.hasMatch(), server.messages()[loginMessages + i].constData());
        QCOMPARE(m.captured(1), commands[i]);
    }
    QTRY_VERIFY(terminalLines(m_tab).contains(QStringLiteral("Output: ran dialplan reload")));

    // Releasing the button logs off and resets the console.
    m_tab->ToolButton1->click();
    // The logoff is the last message the server records before the socket closes. The console then
    // goes back to its logged-out look with an empty terminal, no status and no message box.
    QTRY_COMPARE(server.closedCount(), 1);
    QCOMPARE(server.messages().constLast(), QByteArray("Action: logoff\r\n\r\n"));
    verifyLoggedOut(m_tab);
    QVERIFY(terminalLines(m_tab).isEmpty());
    QCOMPARE(m_frm->statusText(1), QString());
    QCOMPARE(m_messages->count(), 0);
}

// The number base of the driver the settings choose, as the program's state holds them.
void TestAmiConsole::sipReloadFollowsTheDriver()
{
    // messages()[0] is the login. Each trigger reads the driver from the state at that moment:
    // PJSIP reloads the res_pjsip module, chan_sip sends sip reload.
    FakeAmiServer server;
    logIn(server);
    m_frm->state().Settings.sipDriver = SipDriver::Pjsip;
    m_tab->MenuItem2->trigger();
    m_frm->state().Settings.sipDriver = SipDriver::ChanSip;
    m_tab->MenuItem2->trigger();
    QTRY_COMPARE(server.messages().size(), 3);
    const QRegularExpression sent(QStringLiteral("^Action: Command\r\nCommand: (.*)\r\nActionID: \\d+\r\n\r\n$"));
    QCOMPARE(sent.match(QString::fromUtf8(server.messages()[1])).captured(1),
             QStringLiteral("module reload res_pjsip.so"));
    QCOMPARE(sent.match(QString::fromUtf8(server.messages()[2])).captured(1), QStringLiteral("sip reload"));
}

// Enter sends the typed text as a Command action and clears the line. A second Enter with nothing
// typed still sends a command with an empty value.
void TestAmiConsole::commandLine()
{
    FakeAmiServer server;
    logIn(server);

    m_tab->ToolButton19->click();
    QVERIFY(!m_tab->AMIPanel->isHidden());
    // Keys go where a user's keys go: to the combo box, which has the focus.
    QComboBox *line = m_tab->AMICommand;
    QTest::keyClicks(line, QStringLiteral("core show version"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(line->currentText(), QString());
    QTest::keyClick(line, Qt::Key_Return); // empty: "Command: " with nothing after it
    QTRY_COMPARE(server.messages().size(), 3);

    const QRegularExpression typed(QStringLiteral("^Action: Command\r\nCommand: (.*)\r\nActionID: (0|[1-9][0-9]{0,3})\r\n\r\n$"));
    QCOMPARE(typed.match(QString::fromUtf8(server.messages()[1])).captured(1), QStringLiteral("core show version"));
    // The second message must match the pattern, so its command value is empty rather than
    // missing.
    QVERIFY(typed.match(QString::fromUtf8(server.messages()[2])).hasMatch());
    QCOMPARE(typed.match(QString::fromUtf8(server.messages()[2])).captured(1), QString());
    QTRY_VERIFY(terminalLines(m_tab).contains(QStringLiteral("Output: ran core show version")));
    // Sent commands are not kept as combo box items.
    QCOMPARE(m_tab->AMICommand->count(), 0);

    // After the logoff the command line stays open and its button keeps its
    // position; Enter sends nothing but still empties the line.
    m_tab->ToolButton1->click();
    QVERIFY(!m_tab->AMIPanel->isHidden());
    QVERIFY(m_tab->ToolButton19->isChecked());
    QTest::keyClicks(line, QStringLiteral("sip show peers"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(line->currentText(), QString());
    // Waiting for the close means anything sent after the logoff would already have reached the
    // server before received() is checked.
    QTRY_COMPARE(server.closedCount(), 1);
    QVERIFY(!server.received().contains("sip show peers"));
}

// The server answers the wrong password after 50 ms, so the local login note is seen before the
// failure. After the failure the status says so, and the console is logged out with a cleared
// terminal.
void TestAmiConsole::failedLogin()
{
    FakeAmiServer server;
    server.setFailDelayMs(50);
    configure(*m_frm, QString::number(server.port()), QStringLiteral("wrong"));

    m_tab->ToolButton1->click();
    QTRY_VERIFY(terminalLines(m_tab).contains(QStringLiteral("Авторизация")));
    QTRY_COMPARE(m_frm->statusText(1), QStringLiteral("Вход не выполнен"));
    verifyLoggedOut(m_tab);
    QVERIFY(terminalLines(m_tab).isEmpty());
    // The exchange's own close after the failure is no error to report.
    QTRY_COMPARE(server.closedCount(), 1);
    // Lets pending socket events run, so a close handled late would have added a line before the
    // check below.
    QCoreApplication::processEvents();
    QVERIFY(terminalLines(m_tab).isEmpty());
}

void TestAmiConsole::failedConnectSaysWhy_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("line");
    // A port with no listener, so the connect is refused at once rather than waiting for the
    // time-out.
    const QString closed = QString::number(FakeAmiServer::unusedPort());
    QTest::newRow("port with a letter") << QStringLiteral("50a8")
                                        << QStringLiteral("Ошибка: порт «50a8» не является числом");
    QTest::newRow("nobody listens")
        << closed << QStringLiteral("Ошибка: не удалось подключиться к 127.0.0.1:%1: в соединении отказано").arg(closed);
}

// A failed connect writes one error line, leaves no socket under the session and shows no message
// box. A second press appends a second line, so the terminal is not cleared between tries.
void TestAmiConsole::failedConnectSaysWhy()
{
    QFETCH(QString, port);
    QFETCH(QString, line);
    configure(*m_frm, port);

    m_tab->ToolButton1->click();
    // Well within the connect time-out, the console says why and looks logged out.
    QTRY_COMPARE_WITH_TIMEOUT(terminalLines(m_tab), QStringList{line}, AmiSession::kDefaultTimeoutMs);
    verifyLoggedOut(m_tab);
    QVERIFY(m_tab->session()->findChildren<QTcpSocket *>().isEmpty());
    QCOMPARE(m_messages->count(), 0);

    // The next press tries again.
    m_tab->ToolButton1->click();
    QTRY_COMPARE(terminalLines(m_tab).size(), 2);
    verifyLoggedOut(m_tab);
}

void TestAmiConsole::exchangeClosingResetsConsole()
{
    // When the server drops the socket, the console resets to its logged-out look. It keeps the
    // earlier terminal lines and appends the error as the last one, without a status or message
    // box.
    FakeAmiServer server;
    logIn(server);

    server.closeClients();
    QTRY_VERIFY(!m_tab->ToolButton1->isChecked());
    verifyLoggedOut(m_tab);
    QCOMPARE(terminalLines(m_tab).constLast(), QStringLiteral("Ошибка: сервер закрыл соединение"));
    QVERIFY(terminalLines(m_tab).contains(QStringLiteral("Message: Authentication accepted")));
    QCOMPARE(m_frm->statusText(1), QString());
    QCOMPARE(m_messages->count(), 0);

    // A new login is judged by its own answer, not by the old lines.
    server.setFailDelayMs(50);
    // The wrong password is confirmed in the dialog, so the next login uses it.
    m_frm->frmcfg->lb_pwd->setText(QStringLiteral("wrong"));
    m_frm->frmcfg->btn1Click();
    m_tab->ToolButton1->click();
    QTRY_COMPARE(m_frm->statusText(1), QStringLiteral("Вход не выполнен"));
}

// ResetSession closes the socket without sending a logoff. It leaves the button, the terminal and
// the enabled commands as they were, and only isConnected turns false.
void TestAmiConsole::sessionResetClosesWithoutTouchingControls()
{
    FakeAmiServer server;
    logIn(server);
    const QStringList before = terminalLines(m_tab);

    m_frm->ResetSession();
    QTRY_COMPARE(server.closedCount(), 1);
    QCOMPARE(server.messages().size(), 1); // the login, no logoff
    QVERIFY(m_tab->ToolButton1->isChecked());
    QVERIFY(m_tab->ToolButton21->isEnabled());
    QCOMPARE(terminalLines(m_tab), before);
    QVERIFY(!m_tab->isConnected());
}

// The dialog is modal, so the button's click blocks in its event loop. A zero-delay timer fills
// the edits by object name from inside that loop and presses OK.
void TestAmiConsole::settingsButtonOpensDialog()
{
    bool filled = false;
    QTimer::singleShot(0, this, [&filled] {
        QTRY_VERIFY(qobject_cast<Tfrmcfg *>(QApplication::activeModalWidget()));
        QWidget *dlg = QApplication::activeModalWidget();
        const std::pair<const char *, QString> texts[] = {{"lb_server_ip", QStringLiteral("pbx.local")},
                                                          {"lb_server_port", QStringLiteral("5038")},
                                                          {"lb_username", QStringLiteral("admin")},
                                                          {"lb_pwd", QStringLiteral("pw")}};
        for (const auto &[name, text] : texts)
            dlg->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
        filled = true;
        dlg->findChild<QPushButton *>(QStringLiteral("btn1"))->click();
    });
    // Should the dialog not be found, it is closed so the test cannot hang.
    QTimer::singleShot(5000, this, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });

    // click returns only after the dialog has closed, so filled can be checked right away.
    m_tab->ToolButton22->click();
    QVERIFY(filled);
    QTRY_VERIFY(!m_frm->frmcfg->isVisible());
    QCOMPARE(m_frm->frmcfg->settings().AmiHost, QByteArray("pbx.local"));
    QCOMPARE(m_frm->frmcfg->settings().AmiPassword, QByteArray("pw"));
    QCOMPARE(TestFiles::read(QStringLiteral("amiclient.conf")), QByteArray("host = pbx.local\r\nport = 5038\r\nmd5 = off\r\n"));
}


void TestAmiConsole::terminalKeepsTheLastLines()
{
    // Events of a busy exchange, in chunks that cut lines anywhere: the oldest
    // lines drop off the top, the newest stay whole and in order.
    const int extra = 25;
    // The stream holds kMaxLines + 25 lines. It is fed in 4093-byte chunks, a size that does not
    // line up with the line lengths, so lines are split across calls.
    QByteArray stream;
    for (int n = 1; n <= AmiTerminal::kMaxLines + extra; ++n)
        stream += "Event: " + QByteArray::number(n) + "\r\n";
    for (qsizetype at = 0; at < stream.size(); at += 4093)
        m_tab->session()->AmiReceive(stream.mid(at, 4093));

    const QTextDocument *document = m_tab->AMITerminal->document();
    QCOMPARE(document->blockCount(), AmiTerminal::kMaxLines);
    // The first 25 lines dropped off, so the top block is "Event: 26".
    QCOMPARE(document->firstBlock().text(), QStringLiteral("Event: %1").arg(extra + 1));
    QCOMPARE(document->lastBlock().text(), QStringLiteral("Event: %1").arg(AmiTerminal::kMaxLines + extra));
    // A local note also counts toward the limit: adding it drops "Event: 26", so the top becomes
    // "Event: 27".
    m_tab->AMITerminal->appendNote(QStringLiteral("Авторизация"));
    QCOMPARE(document->blockCount(), AmiTerminal::kMaxLines);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("Event: %1").arg(extra + 2));
}

void TestAmiConsole::reloadOfABrokenFileAsksFirst()
{
    // A window on files: sip.conf with a header Asterisk refuses.
    Fixture::writeStandardDir();
    TestFiles::write(QStringLiteral("sip.conf"), "[general]\r\n[100\r\ntype=friend\r\n");
    // The window is rebuilt after the files are written, so it starts on them.
    m_frm = std::make_unique<Tfrm>();
    m_tab = m_frm->amiTab;
    QVERIFY(Fixture::start(*m_frm));
    FakeAmiServer server;
    logIn(server);
    const qsizetype before = server.messages().size();

    // Answering No to the question sends nothing to the server.
    m_messages->answerNext(MessageBox::No);
    m_tab->MenuItem2->trigger();
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Asterisk не примет файл с ошибками и оставит прежнюю конфигурацию.\n\n"
                                        "sip.conf: ошибок 1; первая — строка 2: нет закрывающей «]»: Asterisk не "
                                        "примет файл\n\nВсё равно перезагрузить?")});
    QCOMPARE(m_messages->entries().constFirst().kind, MessageBox::Confirmation);
    // The dialplan is sound: its reload goes without a question; so does the
    // broken file's once the user says yes.
    m_tab->MenuItem1->trigger();
    m_tab->MenuItem2->trigger();
    QTRY_COMPARE(server.messages().size(), before + 2);
    QVERIFY(server.messages()[before].contains("Command: dialplan reload"));
    QVERIFY(server.messages()[before + 1].contains("Command: sip reload"));
    // Two questions in all: both sip reloads asked, and the dialplan reload did not.
    QCOMPARE(m_messages->count(), 2);
}

QTEST_MAIN(TestAmiConsole)
#include "tst_ami_console.moc"
