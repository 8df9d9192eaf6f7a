// "Сверить со станцией" and the check after a console reload, as the user
// meets them in the window, against the scripted exchange.
#include "FakeAmiServer.h"

#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"
#include "ami/gui/Tfrmcfg.h"
#include "peers/PeersFixture.h"
#include "verify/gui/DifferencesModel.h"
#include "verify/gui/ExchangeCheck.h"
#include "verify/gui/TfrmVerify.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

using namespace PeersFixture;

namespace {

// What the exchange runs when it has read the standard base and dialplan.
FakeAmiServer::Exchange standardExchange()
{
    FakeAmiServer::Exchange e;
    e.sipPeers = {{"100", FakeAmiServer::sipPeer("office", "\"\" <>", "(ulaw|alaw|gsm|h263)", "N")},
                  {"101", FakeAmiServer::sipPeer("sales", "\"\" <>", "(ulaw|alaw|gsm|h263)", "N", "N")},
                  {"102", FakeAmiServer::sipPeer("default", "\"\" <>", "(ulaw|alaw|gsm|h263)", "N")},
                  {"103", FakeAmiServer::sipPeer("night", "\"\" <>", "(ulaw|alaw|gsm|h263)", "N", "N")}};
    e.contexts = {{"office", {"_1XX,1"}}, {"sales", {}}, {"from-trunk", {"s,1"}}};
    return e;
}

QStringList terminalLines(const AmiTab *tab)
{
    return tab->AMITerminal->toPlainText().split(QLatin1Char('\n'));
}

QStringList rows(const DifferencesModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

class TestVerifyWindow : public WindowTestCase
{
    Q_OBJECT
private slots:
    void buttonComparesEverything();
    void writeMarksAndReloadChecks();

private:
    void logIn(Tfrm &frm, const FakeAmiServer &server);
};

void TestVerifyWindow::logIn(Tfrm &frm, const FakeAmiServer &server)
{
    Tfrmcfg *dlg = frm.frmcfg;
    dlg->lb_server_ip->setText(QStringLiteral("127.0.0.1"));
    dlg->lb_server_port->setText(QString::number(server.port()));
    dlg->lb_username->setText(QString::fromLatin1(FakeAmiServer::kUser));
    dlg->lb_pwd->setText(QString::fromLatin1(FakeAmiServer::kSecret));
    dlg->btn1Click();
    frm.amiTab->ToolButton1->click();
    QTRY_COMPARE(frm.statusText(1), QStringLiteral("Вход выполнен"));
}

void TestVerifyWindow::buttonComparesEverything()
{
    FakeAmiServer server;
    FakeAmiServer::Exchange running = standardExchange();
    running.sipPeers.remove("103");
    running.contexts.remove("from-trunk");
    server.setLoaded(running);
    Tfrm frm;
    QVERIFY(startOnPeers(frm));

    // Without a login the button says how to get one.
    frm.peersTab->VerifyButton->click();
    QCOMPARE(m_messages->texts().size(), 1);
    QVERIFY(m_messages->texts().constFirst().contains(QStringLiteral("Нет входа в AMI")));

    logIn(frm, server);
    frm.peersTab->VerifyButton->click();
    TfrmVerify *dialog = frm.amiTab->exchangeCheck()->dialog();
    QVERIFY(dialog->isVisible());
    const QString summary =
        QStringLiteral("Сверка: 3 номера совпадают, 1 расходится; 2 контекста совпадают, 1 расходится");
    QTRY_COMPARE(dialog->VerifySummary->text(), summary);
    QCOMPARE(rows(dialog->model()), (QStringList{QStringLiteral("103|номер|есть|нет"),
                                                 QStringLiteral("[from-trunk]|контекст|есть|нет")}));
    QCOMPARE(dialog->model()->headerData(DifferencesModel::InFile, Qt::Horizontal).toString(),
             QStringLiteral("в файле"));
    QCOMPARE(dialog->model()->headerData(DifferencesModel::OnExchange, Qt::Horizontal).toString(),
             QStringLiteral("на станции"));
    // The terminal says what was asked and what came of it, not the thousands
    // of answers.
    const QStringList lines = terminalLines(frm.amiTab);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("Сверка со станцией: номеров 4, контекстов 3…"),
                          QStringLiteral("Ошибка: ") + summary}));
    QVERIFY(!lines.contains(QStringLiteral("ChanObjectType: peer")));
}

void TestVerifyWindow::writeMarksAndReloadChecks()
{
    FakeAmiServer server;
    server.setLoaded(standardExchange());
    server.setSipReloadDelayMs(1500); // chan_sip takes the file well after its answer
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    logIn(frm, server);
    auto *pending = frm.statusBar()->findChild<QLabel *>(QStringLiteral("ReloadPendingPanel"));
    QVERIFY(pending);
    QVERIFY(pending->isHidden());

    // 100 moves to sales in the file: the mark shows until the reload.
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 0);
    pickContext(tab, 1);
    tab->Button1Click();
    QTRY_COMPARE(pending->text(), QStringLiteral("Изменения не применены на станции: sip.conf"));
    QVERIFY(!pending->isHidden());

    FakeAmiServer::Exchange configured = standardExchange();
    configured.sipPeers["100"] = FakeAmiServer::sipPeer("sales", "\"\" <>", "(ulaw|alaw|gsm|h263)", "N");
    server.setConfigured(configured);
    frm.amiTab->MenuItem2->trigger(); // "Перегрузить SIP номера"
    QVERIFY(pending->isHidden());
    // The answer comes at once, the exchange takes the file later: asked
    // again until it matches.
    QTRY_VERIFY_WITH_TIMEOUT(terminalLines(frm.amiTab).contains(
                                 QStringLiteral("Сверка: 1 номер совпадает, 0 расходятся")),
                             8000);
    QVERIFY(terminalLines(frm.amiTab).contains(
        QStringLiteral("Перезагрузка \"sip reload\": станция ответила «Command output follows»")));
    QVERIFY(server.questionCount() > 1);

    // A failing module reload is an error line of its own.
    server.setReloadStatus("All", 3);
    frm.amiTab->MenuItem3->trigger();
    QTRY_VERIFY(terminalLines(frm.amiTab).contains(
        QStringLiteral("Ошибка: Перезагрузка All не выполнена: ошибка (Status 3)")));
}

QTEST_MAIN(TestVerifyWindow)
#include "tst_verify_window.moc"
