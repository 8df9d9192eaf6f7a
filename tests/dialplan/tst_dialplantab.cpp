/*
 * Drives the dialplan tab of the main window through its buttons and editor to check loading, view
 * and edit modes, saving, prompts about unsaved text and moving between contexts. Each test writes
 * its data files through the fixtures, starts a Tfrm and then works on the tab's widgets directly.
 * m_messages, from WindowTestCase, records every message box and hands out queued answers, so
 * tests assert on exact texts and choose the user's reply beforehand. typeAt and editorBytes are
 * the shared ways to change and read the editor; editorBytes goes through fileBytes, so
 * comparisons are made against the bytes a save would write. Reading the file on disk afterwards
 * shows whether a save happened.
 */
#include "app/TextFile.h"
#include "app/gui/Tfrm.h"
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "peers/gui/PeersTab.h"
#include "DialplanFixture.h"
#include "support/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QInputMethodEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

using DialplanFixture::startOn;

// The unsaved-changes prompt, compared verbatim against the recorded message texts.
const QString kQuestion = QStringLiteral("План набора изменен. Сохранить изменения?");

// Switches edit mode on and types text at the start of a line.
void typeAt(Tfrm &frm, int line, const QString &text)
{
    DialplanTab *tab = frm.dialplanTab;
    // Clicked only in view mode, because a second click would leave edit mode and could raise the
    // unsaved-changes prompt.
    if (tab->ExtMemo->isReadOnly())
        tab->ToolButton10->click();
    // Column 0, so the text is inserted at the very start of the given line.
    tab->ExtMemo->setCursorPosition(line, 0);
    // Text beyond Latin-1 arrives as the input method's commit, as typed
    // Cyrillic does.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(tab->ExtMemo, &event);
}

QByteArray editorBytes(Tfrm &frm)
{
    QByteArray bytes;
    // On failure the bytes stay empty, so the caller's comparison fails with a warning logged
    // instead of aborting.
    if (!frm.dialplanTab->ExtMemo->fileBytes(&bytes))
        qWarning("editor text not encodable");
    return bytes;
}

// Item texts in combo-box order, used to compare the context list as a whole.
QStringList contextItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

// m_messages and the test-directory handling come from WindowTestCase; every slot starts its own
// Tfrm.
class TestDialplanTab : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void editorKeepsFileBytes_data();
    void editorKeepsFileBytes();
    void failedReadKeepsPreviousContexts();
    void editModeAndViewMode();
    void leavingEditMode_data();
    void leavingEditMode();
    void saveKeepsEveryOtherLineByteForByte();
    void saveRefusesCharacterTheFileCannotHold();
    void failedSaveKeepsTheText();
    void saveRefusedByTheCheck();
    void reloadAndExitAskFirst();
    void resetSavesOrDropsAsAsked_data();
    void resetSavesOrDropsAsAsked();
    void goToSelectsTheHeader_data();
    void goToSelectsTheHeader();
    void arrowsStopAtBothEnds();
    void searchPanel();
};

void TestDialplanTab::editorKeepsFileBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("contexts");

    QTest::newRow("mixed line ends, no final end")
        << QByteArray("[a]\r\nexten => 1,1,Noop\n[b]\rexten => 2,1,Noop") << QStringList{QStringLiteral("a"),
                                                                                      QStringLiteral("b")};
    QTest::newRow("windows-1251 comment")
        << QByteArray("; \xcf\xeb\xe0\xed \xed\xe0\xe1\xee\xf0\xe0\r\n[office]\r\n") << QStringList{QStringLiteral("office")};
    QTest::newRow("utf-8 context name") << QByteArray("[\xd0\xbe\xd1\x84\xd0\xb8\xd1\x81]\n")
                                        << QStringList{QStringLiteral("офис")};
    // The explicit length 12 keeps the two NUL bytes; "[a]\n" is 4, the NULs 2, "exten" 5 and "\n"
    // 1.
    QTest::newRow("nul bytes") << QByteArray("[a]\n\0\0exten\n", 12) << QStringList{QStringLiteral("a")};
    // A 3 MiB line between two headers; both contexts must still be found.
    QTest::newRow("multi-megabyte line") << QByteArray("[a]\n") + QByteArray(3 * 1024 * 1024, 'x') + "\n[b]\n"
                                         << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestDialplanTab::editorKeepsFileBytes()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, contexts);

    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    // The settings file and sip.conf are written first so that start reaches the dialplan with a
    // normal setup.
    TestFiles::write(QStringLiteral("extensions.conf"), content);
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    // Loading any of these contents raises no message.
    QCOMPARE(m_messages->count(), 0);
    QVERIFY(frm.state().DialplanLoaded);
    QStringList shown;
    for (int i = 0; i < frm.dialplanTab->context_box->count(); ++i)
        shown << frm.dialplanTab->context_box->itemText(i);
    QCOMPARE(shown, contexts);
    // An empty combo box has no current item (-1); otherwise the first context is selected.
    QCOMPARE(frm.dialplanTab->context_box->currentIndex(), contexts.isEmpty() ? -1 : 0);
    QVERIFY(frm.dialplanTab->ExtMemo->isReadOnly());
    // What the editor holds gives back the file byte for byte.
    QVERIFY(editorBytes(frm) == content);
    // Loading must not rewrite the file on disk.
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), content);
}

void TestDialplanTab::failedReadKeepsPreviousContexts()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    QCOMPARE(frm.peersTab->ComboBox1->count(), 3);

    // A read hook that always fails makes every read report an error.
    TextFile::setReadHook([](const QString &, QByteArray *, QString *) { return false; });
    QVERIFY(!frm.dialplanTab->LoadContextList());
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается открыть файл: extensions.conf")});
    // A failed read empties the editor and the context list, while the peers tab's combo box keeps
    // its 3 entries.
    QVERIFY(editorBytes(frm).isEmpty());
    QVERIFY(frm.state().ContextList.isEmpty());
    QCOMPARE(frm.peersTab->ComboBox1->count(), 3);

    // A missing file changes nothing at all.
    TextFile::setReadHook({});
    // With the hook removed, reading works again and refills the contexts before the missing-file
    // case.
    QVERIFY(frm.dialplanTab->LoadContextList());
    QVERIFY(QFile::remove(QStringLiteral("extensions.conf")));
    QVERIFY(!frm.dialplanTab->LoadContextList());
    // The earlier context list and editor text stay as they were.
    QCOMPARE(frm.state().ContextList.size(), 3);
    QVERIFY(!editorBytes(frm).isEmpty());
}

void TestDialplanTab::editModeAndViewMode()
{
    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    DialplanTab *tab = frm.dialplanTab;
    // Status field 3 holds the mode text and field 2 the modified or saved state.
    QCOMPARE(frm.statusText(3), QStringLiteral("Просмотр"));
    QVERIFY(!tab->ToolButton9->isEnabled());

    // View mode: keys change nothing.
    tab->ExtMemo->setCursorPosition(1, 0);
    // In view mode the editor is read-only, so Return, a letter and Delete leave its bytes
    // unchanged.
    QTest::keyClick(tab->ExtMemo, Qt::Key_Return);
    QTest::keyClicks(tab->ExtMemo, QStringLiteral("x"));
    QTest::keyClick(tab->ExtMemo, Qt::Key_Delete);
    QCOMPARE(editorBytes(frm), Fixture::extensionsConf());
    QVERIFY(!tab->ToolButton9->isEnabled());
    QCOMPARE(frm.statusText(2), QString());

    // ToolButton10 is the checkable edit-mode switch; entering edit mode alone does not enable
    // ToolButton9, which saves.
    tab->ToolButton10->click();
    QVERIFY(!tab->ExtMemo->isReadOnly());
    QVERIFY(tab->ToolButton10->isChecked());
    QCOMPARE(frm.statusText(3), QStringLiteral("Редактирование"));
    QVERIFY(!tab->ToolButton9->isEnabled());

    // Typing a word, without Enter or Delete, is a change that can be saved.
    QTest::keyClicks(tab->ExtMemo, QStringLiteral("x"));
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
    QVERIFY(tab->ToolButton9->isEnabled());
}

void TestDialplanTab::leavingEditMode_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("staysInEditMode");
    QTest::addColumn<bool>("fileChanged");

    // -1 queues no answer, because with no change no question is expected; Choice0 saves, Choice1
    // discards, Choice2 cancels.
    QTest::newRow("no changes: no question") << false << -1 << false << false;
    QTest::newRow("save") << true << int(MessageBox::Choice0) << false << true;
    QTest::newRow("do not save") << true << int(MessageBox::Choice1) << false << false;
    QTest::newRow("cancel") << true << int(MessageBox::Choice2) << true << false;
}

void TestDialplanTab::leavingEditMode()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(bool, staysInEditMode);
    QFETCH(bool, fileChanged);

    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    DialplanTab *tab = frm.dialplanTab;
    // typeAt enters edit mode itself; without a change the mode is entered by a plain click.
    if (change)
        typeAt(frm, 2, QStringLiteral(";"));
    else
        tab->ToolButton10->click();
    // Captured before leaving edit mode, to compare with what a save writes.
    const QByteArray edited = editorBytes(frm);
    if (answer >= 0)
        m_messages->answerNext(MessageBox::Answer(answer));

    // The second click tries to leave edit mode, which asks first when there is a change.
    tab->ToolButton10->click();

    QCOMPARE(m_messages->texts(), change ? QStringList{kQuestion} : QStringList{});
    QCOMPARE(!tab->ExtMemo->isReadOnly(), staysInEditMode);
    QCOMPARE(tab->ToolButton10->isChecked(), staysInEditMode);
    QCOMPARE(frm.statusText(3), staysInEditMode ? QStringLiteral("Редактирование") : QStringLiteral("Просмотр"));
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), fileChanged ? edited : Fixture::extensionsConf());
    // Leaving edit mode shows the file as stored; staying keeps the text.
    QCOMPARE(editorBytes(frm), staysInEditMode ? edited : TestFiles::read(QStringLiteral("extensions.conf")));
    // The save button stays enabled only when cancelling keeps the unsaved change.
    QCOMPARE(tab->ToolButton9->isEnabled(), staysInEditMode);
}

void TestDialplanTab::saveKeepsEveryOtherLineByteForByte()
{
    // Windows-1251 comment, a byte no code page maps (0x98), mixed line ends,
    // no line end at the end.
    const QByteArray original = "; \xcf\xeb\xe0\xed \x98\r\n[office]\nexten => 1,1,Dial(SIP/1)\r"
                                "; \xea\xee\xed\xe5\xf6\r\n[sales]";
    Tfrm frm;
    QVERIFY(startOn(frm, original));
    DialplanTab *tab = frm.dialplanTab;
    // Typed as an input-method commit, so the Cyrillic reaches the editor as it would from a
    // keyboard.
    typeAt(frm, 2, QStringLiteral("; тест "));
    tab->ToolButton9->click();

    QCOMPARE(m_messages->count(), 0);
    // Every line end is written as CRLF, including a new one after the last line, and the typed
    // text is encoded in the file's own code page before the old line.
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")),
             QByteArray("; \xcf\xeb\xe0\xed \x98\r\n[office]\r\n; \xf2\xe5\xf1\xf2 exten => 1,1,Dial(SIP/1)\r\n"
                        "; \xea\xee\xed\xe5\xf6\r\n[sales]\r\n"));
    QVERIFY(!tab->ToolButton9->isEnabled());
    QVERIFY(!tab->ExtMemo->isModified());
    QCOMPARE(frm.statusText(2), QStringLiteral("Сохранен"));
    QCOMPARE(frm.statusText(3), QStringLiteral("Редактирование"));
    // The change bar: the edited line is now a saved one.
    QCOMPARE(tab->ExtMemo->markerFindNext(0, 1 << DialplanEditor::SavedMarker), 2);
    QCOMPARE(tab->ExtMemo->markerFindNext(0, 1 << DialplanEditor::ChangedMarker), -1);
}

void TestDialplanTab::saveRefusesCharacterTheFileCannotHold()
{
    const QByteArray original = "; \xcf\xeb\xe0\xed\r\n[office]\r\n";
    Tfrm frm;
    QVERIFY(startOn(frm, original));
    // A character outside the file's code page blocks the save.
    typeAt(frm, 1, QStringLiteral("; 中"));
    frm.dialplanTab->ToolButton9->click();

    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Символ «中» (U+4E2D) нельзя записать в файл extensions.conf: файл в "
                                        "кодировке Windows-1251.")});
    // A refused save leaves the file untouched and the editor still marked as modified.
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), original);
    QVERIFY(frm.dialplanTab->ToolButton9->isEnabled());
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
}

void TestDialplanTab::failedSaveKeepsTheText()
{
    QVERIFY(QDir().mkdir(QStringLiteral("etc")));
    // The dialplan lives in the subdirectory etc, so removing that directory after the edit makes
    // the write fail.
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings("sip.conf", "etc/extensions.conf"));
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("etc/extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // The contexts tab is shown before typing into its editor.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    typeAt(frm, 2, QStringLiteral(";"));
    QVERIFY(QDir(QStringLiteral("etc")).removeRecursively());

    frm.dialplanTab->ToolButton9->click();

    QCOMPARE(m_messages->count(), 1);
    // Only the prefix is checked, because the rest of the message carries the system's error text.
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("Не удается записать файл etc/extensions.conf: ")),
             qPrintable(m_messages->texts().first()));
    QVERIFY(frm.dialplanTab->ToolButton9->isEnabled());
    QVERIFY(frm.dialplanTab->ExtMemo->isModified());
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
}

// A reload of the data files (after a deletion, a new number, a mass switch,
// a login) and the exit do not drop unsaved dialplan text without asking.
void TestDialplanTab::saveRefusedByTheCheck()
{
    // ";" before the first header leaves its lines before any section:
    // Asterisk would refuse the file.
    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    typeAt(frm, 0, QStringLiteral(";"));

    // The check runs on the edited text before anything is written.
    frm.dialplanTab->ToolButton9->click();

    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Изменение не записано: файл стал бы недопустим для Asterisk\n\n"
                                        "строка 2: строка до первого раздела: Asterisk не примет файл")});
    // After the refusal the file is unchanged, and the save button and modified state stay as they
    // were.
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), Fixture::extensionsConf());
    QVERIFY(frm.dialplanTab->ToolButton9->isEnabled());
    QVERIFY(frm.dialplanTab->ExtMemo->isModified());
    QCOMPARE(frm.statusText(2), QStringLiteral("Изменен"));
}

void TestDialplanTab::reloadAndExitAskFirst()
{
    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    typeAt(frm, 2, QStringLiteral(";"));
    const QByteArray edited = editorBytes(frm);

    // Choice2 cancels the prompt during the reload.
    m_messages->answerNext(MessageBox::Choice2);
    frm.LoadDataFiles();
    QCOMPARE(m_messages->texts(), QStringList{kQuestion});
    QCOMPARE(editorBytes(frm), edited);
    // Cancelling keeps only the dialplan text; the other data files are still reloaded.
    QCOMPARE(frm.state().NumberCount, 4); // the numbers were read all the same

    m_messages->clear();
    // The first queued answer goes to the question that close asks before the dialplan prompt;
    // Choice2 then cancels, so the window stays open.
    m_messages->answerNext(MessageBox::Yes);
    m_messages->answerNext(MessageBox::Choice2);
    QVERIFY(!frm.close());
    QCOMPARE(m_messages->count(), 2);
    QCOMPARE(m_messages->texts().last(), kQuestion);
    QCOMPARE(editorBytes(frm), edited);

    m_messages->clear();
    // Choice1 drops the edit, so the reload shows the file as stored and disables saving.
    m_messages->answerNext(MessageBox::Choice1);
    frm.LoadDataFiles();
    QCOMPARE(m_messages->texts(), QStringList{kQuestion});
    QCOMPARE(editorBytes(frm), Fixture::extensionsConf());
    QVERIFY(!frm.dialplanTab->ToolButton9->isEnabled());

    // Nothing unsaved: no question.
    m_messages->clear();
    frm.LoadDataFiles();
    QCOMPARE(m_messages->count(), 0);
}

// A session reset (a lost FTP connection, the FTP dialogs) cannot be called
// off, but the user's text is saved first if they want it, and asked about once.
void TestDialplanTab::resetSavesOrDropsAsAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << int(MessageBox::Choice0) << true;
    QTest::newRow("do not save") << int(MessageBox::Choice1) << false;
}

void TestDialplanTab::resetSavesOrDropsAsAsked()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    typeAt(frm, 2, QStringLiteral(";"));
    const QByteArray edited = editorBytes(frm);

    m_messages->answerNext(MessageBox::Answer(answer));
    // The reset empties the editor whatever the answer; the answer only decides whether the edit
    // is written first.
    frm.ResetSession();
    QCOMPARE(m_messages->texts(), QStringList{kQuestion});
    QVERIFY(frm.dialplanTab->ExtMemo->text().isEmpty());
    // The file is found through the name held in the window's state.
    QFile file(frm.state().DialplanFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved ? edited : Fixture::extensionsConf());
}

void TestDialplanTab::goToSelectsTheHeader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("foundPos");

    const QByteArray text = "[general]\r\n; moved to [sales]\r\n[office]\r\n[sales]\r\n[Night]\r\n";
    // "[general]\r\n" is 11 bytes and "; moved to " another 11, so the commented "[sales]" is at
    // 22; the search takes it over the later header.
    QTest::newRow("first occurrence, in a comment") << text << 1 << 22;
    // Index 0 is office, since general is not listed; the 20-byte comment line puts "[office]" at
    // 11 + 20 = 31.
    QTest::newRow("header") << text << 0 << 31;
    const QByteArray cp1251 = "; \xcf\xeb\xe0\xed\r\n[\xee\xf4\xe8\xf1]\r\n";
    // The offset is counted in the editor's UTF-8 bytes, not in the file's bytes.
    QTest::newRow("windows-1251 name") << cp1251 << 0 << 12; // editor bytes: UTF-8
}

void TestDialplanTab::goToSelectsTheHeader()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(int, foundPos);

    // More lines than a screen holds, so that the header can come to the top.
    QByteArray filler;
    // 300 filler lines, so that a header can reach the top of the view only by scrolling.
    for (int i = 0; i < 300; ++i)
        filler += "exten => " + QByteArray::number(i) + ",1,Noop()\r\n";
    Tfrm frm;
    QVERIFY(startOn(frm, text + filler));
    DialplanTab *tab = frm.dialplanTab;
    // Scrolled far away from the headers, so that moving the view is needed for the top-line check
    // to pass.
    tab->ExtMemo->setFirstVisibleLine(200);
    tab->context_box->setCurrentIndex(index);
    tab->GoToSelectedContext();

    QCOMPARE(tab->FoundPos, qsizetype(foundPos));
    int from = 0, fromIndex = 0, to = 0, toIndex = 0;
    tab->ExtMemo->getSelection(&from, &fromIndex, &to, &toIndex);
    // The selection covers the bracketed name of the current context.
    QCOMPARE(tab->ExtMemo->selectedText(), QLatin1Char('[') + tab->context_box->currentText() + QLatin1Char(']'));
    // The first visible line is the line where the selection starts.
    QCOMPARE(tab->ExtMemo->firstVisibleLine(), from);
}

void TestDialplanTab::arrowsStopAtBothEnds()
{
    Tfrm frm;
    QVERIFY(startOn(frm, "[a]\r\n[b]\r\n; [c] is old\r\n[c]\r\n"));
    DialplanTab *tab = frm.dialplanTab;
    // The commented "[c]" is not a header, so the list holds three names.
    QCOMPARE(contextItems(tab->context_box), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // SpeedButton1 steps back and SpeedButton2 steps forward; at the first context only forward is
    // enabled.
    QVERIFY(!tab->SpeedButton1->isEnabled());
    QVERIFY(tab->SpeedButton2->isEnabled());

    tab->SpeedButton2->click();
    QCOMPARE(tab->ExtMemo->selectedText(), QStringLiteral("[b]"));
    QVERIFY(tab->SpeedButton1->isEnabled() && tab->SpeedButton2->isEnabled());
    tab->SpeedButton2->click();
    QCOMPARE(tab->context_box->currentIndex(), 2);
    // "[a]\r\n" and "[b]\r\n" are 5 bytes each and "; " is 2, so the first "[c]" found is at 12,
    // inside the comment.
    QCOMPARE(tab->FoundPos, qsizetype(12)); // the comment comes first
    QVERIFY(tab->SpeedButton1->isEnabled());
    QVERIFY(!tab->SpeedButton2->isEnabled());
    // At the last context, stepping forward leaves the index unchanged.
    tab->GoToNextContext();
    QCOMPARE(tab->context_box->currentIndex(), 2);

    tab->SpeedButton1->click();
    tab->SpeedButton1->click();
    QCOMPARE(tab->context_box->currentIndex(), 0);
    QCOMPARE(tab->ExtMemo->selectedText(), QStringLiteral("[a]"));
    QVERIFY(!tab->SpeedButton1->isEnabled());
    tab->GoToPreviousContext();
    QCOMPARE(tab->context_box->currentIndex(), 0);

    // A single context: the next arrow, enabled at start, goes nowhere.
    Tfrm single;
    QVERIFY(startOn(single, "[only]\r\n"));
    QVERIFY(single.dialplanTab->SpeedButton2->isEnabled());
    // With one context, stepping forward stays at index 0 and disables both arrows.
    single.dialplanTab->SpeedButton2->click();
    QCOMPARE(single.dialplanTab->context_box->currentIndex(), 0);
    QVERIFY(!single.dialplanTab->SpeedButton1->isEnabled());
    QVERIFY(!single.dialplanTab->SpeedButton2->isEnabled());
}

void TestDialplanTab::searchPanel()
{
    Tfrm frm;
    QVERIFY(startOn(frm, Fixture::extensionsConf()));
    DialplanTab *tab = frm.dialplanTab;
    tab->context_box->setCurrentIndex(1);

    // ToolButton23 toggles the search panel; opening it selects the current context's header, here
    // index 1.
    tab->ToolButton23->click();
    QVERIFY(!tab->find_panel->isHidden());
    QCOMPARE(tab->ExtMemo->selectedText(), QStringLiteral("[sales]"));

    tab->ToolButton23->click();
    QVERIFY(tab->find_panel->isHidden());
    QVERIFY(!tab->ExtMemo->hasSelectedText());
    int line = -1, index = -1;
    tab->ExtMemo->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QCOMPARE(index, 0);

    // No contexts: the panel only shows.
    Tfrm empty;
    QVERIFY(startOn(empty, "; nothing yet\r\n"));
    // Without contexts, opening the panel selects nothing.
    empty.dialplanTab->ToolButton23->click();
    QVERIFY(!empty.dialplanTab->find_panel->isHidden());
    QVERIFY(!empty.dialplanTab->ExtMemo->hasSelectedText());
}

// Unlike the rules tests, these need a GUI application object for the widgets.
QTEST_MAIN(TestDialplanTab)
#include "tst_dialplantab.moc"
