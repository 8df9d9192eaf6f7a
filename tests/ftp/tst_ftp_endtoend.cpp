// From the user's seat against each server: log in, edit, save, and the
// server's files hold the changes.
#include "FtpDesk.h"

#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The client's commands in the protocol log, without prefix and time.
QStringList commands(const QStringList &log)
{
    static const QRegularExpression sent(QStringLiteral("^Клиент >> \\[\\d\\d:\\d\\d:\\d\\d\\]  (.*)$"));
    QStringList out;
    for (const QString &line : log) {
        const QRegularExpressionMatch m = sent.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

} // namespace

class TestFtpEndToEnd : public WindowTestCase
{
    Q_OBJECT

private slots:
    void dialplanSaved_data() { FtpTestServer::addServerColumn(); }
    void dialplanSaved();
};

void TestFtpEndToEnd::dialplanSaved()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.start());
    desk.login();
    QVERIFY(desk.loggedIn());

    DialplanTab *tab = desk.frm.dialplanTab;
    desk.frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    tab->ToolButton10->click();
    QVERIFY(!tab->ExtMemo->isReadOnly());
    tab->ExtMemo->setCursorPosition(3, 0);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("[night]\nexten => s,1,Hangup()\n"));
    QApplication::sendEvent(tab->ExtMemo, &typed);
    desk.frm.peersTab->ftplogger->clear();
    tab->ToolButton9->click();

    QCOMPARE(m_messages->count(), 0);
    const QByteArray saved = desk.server.file(QStringLiteral("extensions.conf"));
    QVERIFY2(saved.contains("\r\n[night]\r\nexten => s,1,Hangup()\r\n[office]\r\n"), saved.constData());
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), saved);
    QCOMPARE(desk.frm.statusText(2), QStringLiteral("Сохранен"));
    // Stored, then fetched again.
    const QStringList sent = commands(desk.log());
    QVERIFY2(sent.indexOf(QStringLiteral("STOR extensions.conf")) >= 0, qPrintable(sent.join(QLatin1Char('|'))));
    QVERIFY(sent.indexOf(QStringLiteral("STOR extensions.conf")) < sent.indexOf(QStringLiteral("RETR extensions.conf")));
}

QTEST_MAIN(TestFtpEndToEnd)
#include "tst_ftp_endtoend.moc"
