/*
 * Drives the migration dialog from the peers tab. Clicking the tab's Migrate button opens a modal
 * dialog that blocks until it is closed. A zero-delay timer, armed first, runs the checks inside
 * that dialog's event loop: the preview of the selected number, the preview of all numbers, the
 * move, and a second look that finds them all present. The checked flag shows that the lambda ran
 * to its end. After it, the written pjsip.conf is read, and sip.conf must keep its original bytes.
 */
#include "../peers/PeersFixture.h"

#include "migration/gui/TfrmMigrate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

using namespace PeersFixture;

class TestMigrateWindow : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void previewAndMove();
};

void TestMigrateWindow::previewAndMove()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 1); // 101
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        // The timer fires once the modal loop is running, so the migration dialog is the active
        // modal widget by then.
        auto *dialog = qobject_cast<TfrmMigrate *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A failed check leaves the lambda: the dialog closes all the same.
        const auto close = qScopeGuard([dialog] { dialog->close(); });
        // The selected number's preview at once: its section beside what it becomes.
        QVERIFY(dialog->RadioSelected->isChecked());
        QCOMPARE(dialog->NumbersList->count(), 1);
        QVERIFY(dialog->SipText->toPlainText().startsWith(QStringLiteral("[101]\n; Продажи\ncontext = sales")));
        QVERIFY(dialog->PjsipText->toPlainText().startsWith(
            QStringLiteral("[101]\ntype = endpoint\n; Продажи\ncontext = sales ; moved in May\n")));
        QVERIFY(dialog->ReportText->toPlainText().startsWith(QStringLiteral("secret: У номера нет пароля")));
        // Every number: the template becomes PJSIP templates once.
        dialog->RadioAll->setChecked(true);
        // Changing the choice disables Migrate until a new preview is made.
        QVERIFY(!dialog->MigrateButton->isEnabled());
        QTest::mouseClick(dialog->PreviewButton, Qt::LeftButton);
        // Every number is listed, and row 0 shows the shared template written once, before number
        // 100.
        QCOMPARE(dialog->NumbersList->count(), 4);
        dialog->NumbersList->setCurrentRow(0);
        QVERIFY(dialog->PjsipText->toPlainText().startsWith(
            QStringLiteral("[office-phone-endpoint](!)\ntype = endpoint\ncontext = default\n\n[100](office-phone-endpoint)\n")));
        QTest::mouseClick(dialog->MigrateButton, Qt::LeftButton);
        // The confirmation names the target path shown in the dialog and the count of 4.
        QCOMPARE(m_messages->texts().last(), QStringLiteral("Перенесено в %1: 4 номера").arg(dialog->PjsipPath->text()));
        // A second run finds every number there already.
        QCOMPARE(dialog->NumbersList->item(0)->text(), QStringLiteral("100 (конфликт)"));
        // All four numbers are now conflicts, so nothing is left to move.
        QVERIFY(!dialog->MigrateButton->isEnabled());
        QTest::mouseClick(dialog->CloseButton, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(tab->MigrateButton, Qt::LeftButton);
    QVERIFY(checked);
    const QByteArray pjsip = TestFiles::read(QStringLiteral("pjsip.conf"));
    // The file on disk uses CRLF line ends, unlike the LF text in the preview.
    QVERIFY(pjsip.contains("[100](office-phone-endpoint)\r\ntype = endpoint\r\n"));
    QVERIFY(pjsip.contains("[103]\r\ntype = endpoint\r\ncontext = night\r\n"));
    // Nothing else changed: sip.conf keeps its bytes.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());
}

QTEST_MAIN(TestMigrateWindow)
#include "tst_migratewindow.moc"
