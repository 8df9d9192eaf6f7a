/*
 * Tests the peers tab's editing paths through the window: applying a picked context, the extended
 * text editor with its changed and saved marks, the question about unapplied text when the row,
 * the switch or the window changes, and failed writes. A context or text apply rewrites sip.conf
 * with CR LF ends and keeps the other bytes. Status panel 2 shows Изменен or Сохранен, and panel 3
 * shows the editing mode. Message answers are queued in order before the action that asks, and the
 * recorder's texts and count show what was asked.
 */
#include "PeersFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace PeersFixture;

class TestPeerEditing : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void contextApply_data();
    void contextApply();
    void contextPickedOnlyByTheUser();
    void extendedSwitch();
    void changedMarkerAndTextApply();
    void textApplyRefusesSectionLines();
    void unappliedTextQuestion_data();
    void unappliedTextQuestion();
    void untickWithUnappliedText();
    void exitWithUnappliedText();
    void failedWrite_data();
    void failedWrite();
};

void TestPeerEditing::contextApply_data()
{
    // Each row gives the dialplan, the combo index to pick, the line expected in place of 101's
    // context line, and the label shown afterwards.
    QTest::addColumn<QByteArray>("dialplan");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("label");

    // Index 0 of the fixture dialplan is office; the old line's spacing and its comment give way
    // to the plain "context = office".
    QTest::newRow("comment of the old line goes") << Fixture::extensionsConf() << 0 << QByteArray("context = office")
                                                  << QStringLiteral("Контекст: [office]");
    // "[ночь]" in Windows-1251: the name is written as the dialplan's own bytes.
    QTest::newRow("Windows-1251 context name")
        << QByteArray("[office]\r\n[\xed\xee\xf7\xfc]\r\nexten => s,1,Hangup()\r\n") << 1
        << QByteArray("context = \xed\xee\xf7\xfc") << QStringLiteral("Контекст: [ночь]");
}

void TestPeerEditing::contextApply()
{
    QFETCH(QByteArray, dialplan);
    QFETCH(int, pick);
    QFETCH(QByteArray, written);
    QFETCH(QString, label);

    // The standard directory is written first, then its extensions.conf is replaced by the row's
    // dialplan, so the combo lists that dialplan's contexts.
    Fixture::writeStandardDir();
    TestFiles::write(QStringLiteral("extensions.conf"), dialplan);
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 1); // 101
    // Selecting a number alone leaves the apply button disabled; only the user's pick enables it.
    QVERIFY(!tab->Button1->isEnabled());
    pickContext(tab, pick);
    QVERIFY(tab->Button1->isEnabled());

    int reads = 0;
    countReads(QStringLiteral("sip.conf"), &reads);
    // Counting starts after the pick, so only the apply's own reads are counted.
    QTest::mouseClick(tab->Button1, Qt::LeftButton);

    QByteArray expected = crlfEverywhere(Fixture::sipConf());
    expected.replace("context = sales ; moved in May", written);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    QCOMPARE(tab->Label1->text(), label);
    QCOMPARE(tab->ComboBox1->currentIndex(), pick);
    QVERIFY(!tab->Button1->isEnabled());
    // After the reload the selection stays on 101.
    QCOMPARE(tab->lBox1->currentRow(), 1);
    QCOMPARE(m_messages->count(), 0);
    // One read for the change, one for showing the number again.
    QCOMPARE(reads, 2);
}

void TestPeerEditing::contextPickedOnlyByTheUser()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    // Showing a number selects its context: that is not the user's pick.
    clickRow(tab, 3);
    clickRow(tab, 1);
    // Index 1 comes from showing 101's section, not from a user pick, so apply stays disabled.
    QCOMPARE(tab->ComboBox1->currentIndex(), 1);
    QVERIFY(!tab->Button1->isEnabled());
    // Nothing selected: the apply button does nothing.
    tab->selectRow(-1);
    // The slot is called directly because the button is disabled; with no row it must leave the
    // file untouched.
    tab->Button1Click();
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());
}

void TestPeerEditing::extendedSwitch()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;

    // Ticking the switch with nothing selected shows the warning, and the box unticks itself.
    tab->selectRow(-1);
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Вы не выбрали ни одного номера для редактирования!")});
    QVERIFY(!tab->CheckBox1->isChecked());
    QVERIFY(!tab->Memo1->isEnabled());

    clickRow(tab, 1);
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QVERIFY(tab->CheckBox1->isChecked());
    QVERIFY(tab->Memo1->isEnabled());
    // The memo shows the section with LF between lines, and the comment on the context line is
    // kept.
    QCOMPARE(tab->Memo1->toPlainText(), QStringLiteral("[101]\ncontext = sales ; moved in May"));
    QCOMPARE(frm.statusText(3), QStringLiteral("Редактирование"));
    QCOMPARE(frm.statusText(2), QString());

    // Unticking without edits asks nothing, so the count below is still just the first warning.
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QVERIFY(!tab->Memo1->isEnabled());
    QVERIFY(tab->Memo1->toPlainText().isEmpty());
    QCOMPARE(frm.statusText(2), QString());
    QCOMPARE(frm.statusText(3), QString());
    QCOMPARE(m_messages->count(), 1);
}

void TestPeerEditing::changedMarkerAndTextApply()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 0); // 100: its header has a template mark after the bracket
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    // The text apply button stays disabled until the text changes.
    QVERIFY(!tab->Button3->isEnabled());

    // Typing marks the text changed; moving the caret does not clear the mark.
    tab->Memo1->moveCursor(QTextCursor::End);
    typeText(tab->Memo1, QStringLiteral("\nnat=yes"));
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
    QVERIFY(tab->Button3->isEnabled());
    QTest::keyClick(tab->Memo1, Qt::Key_Up);
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));

    // The typed line lands right after 100's last shown line, context=office, and every line of
    // the file gets CR LF.
    QTest::mouseClick(tab->Button3, Qt::LeftButton);
    QByteArray expected = crlfEverywhere(Fixture::sipConf());
    expected.replace("context=office\r\n", "context=office\r\nnat=yes\r\n");
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    QCOMPARE(frm.statusText(2), QStringLiteral("Сохранен"));
    QVERIFY(!tab->Button3->isEnabled());
    QCOMPARE(m_messages->count(), 0);

    // After an apply the caret moves freely; a paste marks the text again.
    QTest::keyClick(tab->Memo1, Qt::Key_Down);
    QCOMPARE(frm.statusText(2), QStringLiteral("Сохранен"));
    QVERIFY(!tab->Button3->isEnabled());
    // insertPlainText sends no key event, yet the text is still marked changed again.
    tab->Memo1->insertPlainText(QStringLiteral("\nqualify=yes"));
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
    QVERIFY(tab->Button3->isEnabled());
}

void TestPeerEditing::textApplyRefusesSectionLines()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 2);
    // A typed header would add a section; the apply refuses it, writes nothing and keeps the text
    // marked unapplied.
    typeAtEndOfText(tab, QStringLiteral("\n[104]\nsecret=d"));
    QTest::mouseClick(tab->Button3, Qt::LeftButton);
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Нельзя добавлять или удалять разделы номера: строка, начинающаяся с «[», "
                                        "допустима только как заголовок раздела.")});
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
    QVERIFY(tab->Button3->isEnabled());
}

void TestPeerEditing::unappliedTextQuestion_data()
{
    // answer is the button queued for the question, written says whether 102's new line reaches
    // the file, and rowAfter is where the selection ends.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("rowAfter");

    // Choice0 applies and moves on, Choice1 drops the text and moves on, and Choice2 cancels and
    // keeps 102 selected.
    QTest::newRow("Применить") << int(MessageBox::Choice0) << true << 3;
    QTest::newRow("Не применять") << int(MessageBox::Choice1) << false << 3;
    QTest::newRow("Отмена") << int(MessageBox::Choice2) << false << 2;
}

void TestPeerEditing::unappliedTextQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    QFETCH(int, rowAfter);

    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 2); // 102
    typeAtEndOfText(tab, QStringLiteral("\nhost=dynamic"));
    const QString edited = tab->Memo1->toPlainText();

    // The answer is queued before the click, because the question comes up while the row is
    // changing.
    m_messages->answerNext(MessageBox::Answer(answer));
    clickRow(tab, 3);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Текст номера 102 изменен. Применить изменения?")});
    QCOMPARE(tab->lBox1->currentRow(), rowAfter);
    // Without a write the file keeps its LF ends, so the CR LF form is expected only when the text
    // was applied.
    QByteArray expected = Fixture::sipConf();
    if (written) {
        expected = crlfEverywhere(expected);
        expected.replace("secret=c\r\n", "secret=c\r\nhost=dynamic\r\n");
    }
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    // Moving on shows 103 afresh with text apply disabled; cancelling leaves the edited text in
    // place, still marked changed.
    if (rowAfter == 3) {
        QCOMPARE(tab->Memo1->toPlainText(), QStringLiteral("[103]\ncontext=night"));
        QVERIFY(!tab->Button3->isEnabled());
    } else {
        QCOMPARE(tab->Memo1->toPlainText(), edited);
        QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
    }
    // The next change of number asks again only if the text is still unapplied.
    clickRow(tab, 0);
    // After a cancel the text is still unapplied, so moving to row 0 asks a second time.
    QCOMPARE(m_messages->count(), rowAfter == 3 ? 1 : 2);
}

void TestPeerEditing::untickWithUnappliedText()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    // No row is clicked, so the edited text belongs to the first number, 100, as the question
    // shows.
    typeAtEndOfText(tab, QStringLiteral(";"));
    // Choice2 cancels the untick: the switch stays ticked and the typed character stays.
    m_messages->answerNext(MessageBox::Choice2);
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Текст номера 100 изменен. Применить изменения?")});
    QVERIFY(tab->CheckBox1->isChecked());
    QVERIFY(tab->Memo1->isEnabled());
    QVERIFY(tab->Memo1->toPlainText().endsWith(QLatin1Char(';')));
}

// Leaving the program asks about an unapplied text: Отмена keeps the window,
// Применить writes it before the window goes.
void TestPeerEditing::exitWithUnappliedText()
{
    // Each close below gets two queued answers: Yes for the close's first question, then the
    // choice for the question about the text.
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    typeAtEndOfText(frm.peersTab, QStringLiteral("\nhost=dynamic"));
    const QString question = QStringLiteral("Текст номера 100 изменен. Применить изменения?");

    m_messages->answerNext(MessageBox::Yes);
    m_messages->answerNext(MessageBox::Choice2);
    // close() returns false when the window stays, and nothing has been written.
    QVERIFY(!frm.close());
    QCOMPARE(m_messages->texts().last(), question);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());

    // Clearing the recorder makes the count below cover only the second close.
    m_messages->clear();
    m_messages->answerNext(MessageBox::Yes);
    m_messages->answerNext(MessageBox::Choice0);
    QVERIFY(frm.close());
    QCOMPARE(m_messages->count(), 2);
    QVERIFY(TestFiles::read(QStringLiteral("sip.conf")).contains("host=dynamic\r\n"));
}

void TestPeerEditing::failedWrite_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("folderGone"); // else the target is a directory

    // Each operation is run with both ways of making the write fail.
    for (const char *operation : {"context", "text", "delete", "add"}) {
        QTest::addRow("%s, folder gone", operation) << QString::fromLatin1(operation) << true;
        QTest::addRow("%s, target is a directory", operation) << QString::fromLatin1(operation) << false;
    }
}

void TestPeerEditing::failedWrite()
{
    QFETCH(QString, operation);
    QFETCH(bool, folderGone);

    // The base lives in a subfolder named in the settings file, so the folder can be moved away or
    // the file replaced by a directory.
    QVERIFY(QDir().mkdir(QStringLiteral("base")));
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings("base/sip.conf"));
    TestFiles::write(QStringLiteral("base/sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    // Row 1, 101, is the selected number for every operation; the text case also types a character
    // so that there is a change to apply.
    clickRow(tab, 1);
    if (operation == QLatin1String("text")) {
        typeAtEndOfText(tab, QStringLiteral("x"));
    }

    // The file still reads (from memory), but cannot be written where it was.
    TextFile::setReadHook([](const QString &path, QByteArray *data, QString *) {
        *data = path.endsWith(QLatin1String("sip.conf")) ? Fixture::sipConf() : Fixture::extensionsConf();
        return true;
    });
    if (folderGone) {
        // With the folder renamed, base/sip.conf has no folder to be written in, and the old bytes
        // sit under moved/.
        QVERIFY(QDir().rename(QStringLiteral("base"), QStringLiteral("moved")));
    } else {
        // The file is kept under another name while a directory takes its path, so it cannot be
        // opened for writing.
        QVERIFY(QFile::rename(QStringLiteral("base/sip.conf"), QStringLiteral("sip.keep")));
        QVERIFY(QDir().mkdir(QStringLiteral("base/sip.conf")));
    }

    // The slots are called directly, so the state of the buttons plays no part.
    if (operation == QLatin1String("context")) {
        pickContext(tab, 0);
        tab->Button1Click();
    } else if (operation == QLatin1String("text")) {
        tab->Button3Click();
    } else if (operation == QLatin1String("delete")) {
        tab->ToolButton3Click();
    } else {
        NewPeerFields peer{QStringLiteral("200"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("alaw"),
                           QStringLiteral("dynamic"), "office"};
        // AppendPeer returns false when the write fails.
        QVERIFY(!tab->AppendPeer(peer));
    }

    QStringList texts = m_messages->texts();
    // The delete first asks its question, which goes ahead, and only then reports the failed
    // write.
    if (operation == QLatin1String("delete"))
        QCOMPARE(texts.takeFirst(), QStringLiteral("Вы действительно хотите удалить номер: 101"));
    QCOMPARE(texts.size(), 1);
    // The message names the file and then a reason that varies, so only the start is compared.
    QVERIFY2(texts.first().startsWith(QStringLiteral("Не удается записать файл sip.conf: ")), qPrintable(texts.first()));
    QCOMPARE(TestFiles::read(folderGone ? QStringLiteral("moved/sip.conf") : QStringLiteral("sip.keep")),
             Fixture::sipConf());
    // Nothing was reloaded: the list still shows the same numbers.
    QCOMPARE(tab->lBox1->count(), 4);
    QCOMPARE(tab->lBox1->currentRow(), 1);
}

QTEST_MAIN(TestPeerEditing)
#include "tst_peerediting.moc"
