/*
 * Drives the peers tools of the main window through the GUI: the check dialog that repairs
 * sip.conf and lists what it did, the sorting of its rows, the dialog that switches many numbers
 * to one context, search, filter and export on the peers tab, and the reuse of a base already
 * read. Each test builds a Tfrm over files written to the current directory, works its widgets by
 * clicks or by calling their slots, then compares dialog rows, recorded message boxes and the
 * bytes of sip.conf on disk. onModal is needed because a click that opens a modal dialog only
 * returns once that dialog closes. makeUnwritable puts a folder where sip.conf was, so that the
 * write fails while reads still get the content.
 */
#include "PeersFixture.h"
#include "peers/gui/CheckRowsModel.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/RunLog.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace PeersFixture;

namespace {

// Two numbers, CR LF throughout. The check counts one error in [100], type=peer, which it rewrites
// as "type = friend", and one empty value, secret=, which it leaves. [101] comes out with no
// errors and no empties.
const QByteArray kRepairable = "[100]\r\ntype=peer\r\nsecret=\r\ncontext=office\r\n\r\n"
                               "[101]\r\ncontext=sales\r\nhost=dynamic\r\n";

// Moves the file's modification time an hour back, so a write made afterwards gives a later time
// than the one recorded before it, and a test can tell whether the file was rewritten.
void age(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// The files are written before the window starts, so it loads them. sip.conf is aged after its
// write so a later rewrite shows up as a newer timestamp.
void startWith(Tfrm &frm, const QByteArray &sip)
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), sip);
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    age(QStringLiteral("sip.conf"));
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
}

// Reads sip.conf from memory and makes it impossible to write: a folder takes its place.
void makeUnwritable(const QByteArray &content)
{
    // Needed because sip.conf becomes a folder: reads of sip.conf return the given bytes, and
    // every other path is read from disk as usual.
    TextFile::setReadHook([content](const QString &path, QByteArray *data, QString *) {
        *data = path.endsWith(QLatin1String("sip.conf")) ? content : TestFiles::read(path);
        return true;
    });
    // The original bytes stay in sip.keep, so a test can show they were left as they were.
    QVERIFY(QFile::rename(QStringLiteral("sip.conf"), QStringLiteral("sip.keep")));
    // Writing to a path that is a folder fails, which gives the "this is a folder" message the
    // tests expect.
    QVERIFY(QDir().mkdir(QStringLiteral("sip.conf")));
}

// A row's cells joined by " | ".
QString cells(const CheckRowsModel *rows, int row)
{
    QStringList out;
    // Reads every column in display role. For the check rows that is number, errors, empties and
    // state, as in "100 | 1 | 1 | …".
    for (int c = 0; c < CheckRowsModel::ColumnCount; ++c)
        out << rows->index(row, c).data().toString();
    return out.join(QStringLiteral(" | "));
}

// Runs work on the modal dialog that the click opens, then closes it.
template <typename Dialog, typename Work>
void onModal(QAbstractButton *opener, Work work)
{
    bool ran = false;
    // A zero timer fires from the modal dialog's own event loop, which the click below enters. It
    // only acts when the active modal widget is a Dialog; otherwise work is skipped and the
    // QVERIFY fails.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog) {
            work(dialog);
            ran = true;
            // Closing ends the dialog's loop, so the click below returns. That is also why
            // capturing ran by reference holds: the click does not return before the lambda has
            // run.
            dialog->close();
        }
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    QVERIFY(ran);
}

} // namespace

// m_messages records the texts and kinds of message boxes and can give the next box's answer;
// m_dir supplies paths in the test's folder.
class TestPeerTools : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void checkRepairsAndShowsWhatItDid();
    void checkWriteFailureChangesNothing();
    void checkRowsSortByEachColumn_data();
    void checkRowsSortByEachColumn();
    void massSwitchRun();
    void massSwitchFailures();
    void massSwitchListFromWindowsEditor();
    void searchFilterExport();
    void keptBaseWhileUnchanged();
};

void TestPeerTools::checkRepairsAndShowsWhatItDid()
{
    Tfrm frm;
    startWith(frm, kRepairable);
    PeersTab *tab = frm.peersTab;
    Tfrm_check *dialog = frm.frm_check;
    // Before the check, the panel shows the first number as it was read, with type=peer.
    QCOMPARE(frm.state().PeerText, (QList<QByteArray>{"[100]", "type=peer", "secret=", "context=office"}));

    bool enabledAtOpen = false;
    QStringList rows;
    QString tip;
    QString summary;
    bool enabledAfterRun = true;
    // ToolButton6 opens the check dialog modally; btn1 runs the check inside it.
    onModal<Tfrm_check>(tab->ToolButton6, [&](Tfrm_check *d) {
        enabledAtOpen = d->btn1->isEnabled();
        QTest::mouseClick(d->btn1, Qt::LeftButton);
        for (int r = 0; r < d->rows()->rowCount(); ++r)
            rows << cells(d->rows(), r);
        tip = d->rows()->index(0, 0).data(Qt::ToolTipRole).toString();
        summary = d->Label3->text();
        enabledAfterRun = d->btn1->isEnabled();
        // The bar counts one step per number, so 2 of 2 for [100] and [101].
        QCOMPARE(d->pBar1->value(), 2);
        QCOMPARE(d->pBar1->maximum(), 2);
        // Activating the first row shows its details in a message box (the tooltip text, headed by
        // the number) and shows number 100 in the panel again, repaired.
        d->ListINfoActivated(0);
    });
    QVERIFY(enabledAtOpen);
    QVERIFY(!enabledAfterRun);
    QCOMPARE(rows, (QStringList{QStringLiteral("100 | 1 | 1 | Исправлен"), QStringLiteral("101 | 0 | 0 | В норме")}));
    QCOMPARE(summary, QStringLiteral("Проверено номеров: 2, исправлено: 1, в норме: 1"));
    // Read after onModal returns, so the dialog has already been closed.
    QCOMPARE(dialog->Label3->text(), QString()); // closed: nothing left
    QCOMPARE(tip, QStringLiteral("Было:\n  стр. 2: type=peer\nСтало:\n  стр. 2: type = friend\n"
                                 "Пустой secret оставлен как есть:\n  стр. 3: secret="));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Номер 100\n") + tip});
    QByteArray expected = kRepairable;
    expected.replace("type=peer", "type = friend");
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    // The selected number is shown again, repaired.
    QCOMPARE(frm.state().PeerText[1], QByteArray("type = friend"));

    // Closing empties the list and readies the next check.
    QCOMPARE(dialog->rows()->rowCount(), 0);
    // After closing, a new check can be run and the bar starts again from zero.
    QVERIFY(dialog->btn1->isEnabled());
    QCOMPARE(dialog->pBar1->value(), 0);

    // Checked again: everything in order but the empty secret; the file,
    // CR LF throughout already, is not rewritten.
    const QDateTime written = QFileInfo(QStringLiteral("sip.conf")).lastModified();
    age(QStringLiteral("sip.conf"));
    dialog->btn1Click();
    // No error is left, but the empty secret is still counted.
    QCOMPARE(cells(dialog->rows(), 0), QStringLiteral("100 | 0 | 1 | Исправлен"));
    QVERIFY(QFileInfo(QStringLiteral("sip.conf")).lastModified() < written);
    // Closes the dialog; it was not opened modally here, so no onModal is needed.
    dialog->btn2Click();
}

void TestPeerTools::checkWriteFailureChangesNothing()
{
    Tfrm frm;
    startWith(frm, kRepairable);
    makeUnwritable(kRepairable);
    Tfrm_check *dialog = frm.frm_check;
    // Called directly, without opening the dialog: the slot works on the loaded base alone.
    dialog->btn1Click();

    const CheckRowsModel *rows = dialog->rows();
    // Two number rows, then one failure row with the reason.
    QCOMPARE(rows->rowCount(), 3);
    // The rows and a box say that nothing was stored.
    QCOMPARE(cells(rows, 0), QStringLiteral("100 | 1 | 1 | Не сохранено"));
    QCOMPARE(cells(rows, 1), QStringLiteral("101 | 0 | 0 | В норме"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Проверено номеров: 2, не сохранено: 1, в норме: 1"));
    QVERIFY(rows->isFailure(2));
    QCOMPARE(rows->index(2, 0).data().toString(), QStringLiteral("Не удается записать файл sip.conf: это папка. "
                                                                  "Исправления не сохранены: файл остался прежним."));
    // The failure row spans every column, so its long text is not cut at the number column.
    QVERIFY(dialog->ListINfo->isFirstColumnSpanned(2, {}));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.keep")), kRepairable);
    // A run that ended, even failing, leaves btn1 disabled until the dialog is closed.
    QVERIFY(!dialog->btn1->isEnabled());
    // Not shown again: the panel still has what was read before.
    QCOMPARE(frm.state().PeerText[1], QByteArray("type=peer"));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается записать файл sip.conf: это папка")});
    // The box is shown as an error, not a warning.
    QCOMPARE(m_messages->entries().first().kind, MessageBox::Error);
    dialog->btn2Click();
}

// Column and order are passed as ints and cast back in the test. The check has numbers 10, 9, 100
// and x with errors 12, 2, 12, 0 and empties 0, 1, 3, 0. By number, ascending sorts by value with
// x after the numbers: 9, 10, 100, x; descending is the exact reverse. Errors descending: the two
// 12s keep list order (10 before 100), then 2 (9), then 0 (x). Empties ascending: 0 (10), 0 (x), 1
// (9), 3 (100).
void TestPeerTools::checkRowsSortByEachColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("numbers"); // the rows' numbers after sorting, '|' between
    QTest::newRow("numbers by value") << int(CheckRowsModel::Number) << int(Qt::AscendingOrder)
                                      << QByteArray("9|10|100|x");
    QTest::newRow("numbers, descending") << int(CheckRowsModel::Number) << int(Qt::DescendingOrder)
                                         << QByteArray("x|100|10|9");
    QTest::newRow("errors as counts, ties in list order") << int(CheckRowsModel::Errors) << int(Qt::DescendingOrder)
                                                          << QByteArray("10|100|9|x");
    QTest::newRow("empties") << int(CheckRowsModel::Empties) << int(Qt::AscendingOrder) << QByteArray("10|x|9|100");
    QTest::newRow("state, repaired last") << int(CheckRowsModel::State) << int(Qt::AscendingOrder)
                                          << QByteArray("x|10|9|100");
}

// At 100 000 numbers the few repaired ones are found by sorting; the failure
// row stays last.
void TestPeerTools::checkRowsSortByEachColumn()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QByteArray, numbers);
    // Built by hand, with no file: rows are appended in the numbers' order, so the i-th row
    // belongs to the i-th number.
    PeerBase::BaseCheck check;
    check.numbers = PeerBase::NumberList{"10", "9", "100", "x"};
    // One row per number, in the list's order.
    const auto row = [&check](int errors, int empties) {
        PeerBase::PeerCheck r;
        r.errorCount = errors;
        r.emptyCount = empties;
        check.rows.append(r);
    };
    row(12, 0);
    row(2, 1);
    row(12, 3);
    row(0, 0);
    CheckRowsModel model;
    model.setCheck(PeerBase::chanSipReport(std::move(check)), DisplayText::Encoding::Utf8);
    // Added after the number rows. Every sort must leave it at index 4, after them.
    model.addFailure(QStringLiteral("failure"));
    model.sort(column, Qt::SortOrder(order));
    QByteArrayList sorted;
    // Only the four number rows are compared; the failure row is checked on its own below.
    for (int r = 0; r < 4; ++r)
        sorted << model.index(r, CheckRowsModel::Number).data().toString().toLatin1();
    QCOMPARE(sorted.join('|'), numbers);
    QVERIFY(model.isFailure(4));
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("failure"));
}

void TestPeerTools::massSwitchRun()
{
    Tfrm frm;
    // startOnPeers sets up the base the fixture provides; its sip.conf has numbers 100 to 103.
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    // 999 is not in the base, so its line in the log differs; 100 and 103 are switched.
    TestFiles::write(QStringLiteral("list.txt"), "100\r\n999\r\n103");
    // The browse button then fills lbed1 with the list's path and takes no real dialog.
    FileDialog::setHandler([this](FileDialog::Kind, const QString &) { return m_dir->file(QStringLiteral("list.txt")); });
    const QString listPath = m_dir->file(QStringLiteral("list.txt"));

    QString atOpen;
    QStringList log;
    QList<bool> after;
    onModal<TfrmMassEdit>(tab->ToolButton7, [&](TfrmMassEdit *d) {
        // The opening state "3 -1 [] [] 1 0": three contexts with none selected, empty path and
        // log, btn1 enabled and the bar hidden.
        atOpen = QStringLiteral("%1 %2 [%3] [%4] %5 %6")
                     .arg(d->cbox1->count())
                     .arg(d->cbox1->currentIndex())
                     .arg(d->lbed1->text(), d->mem->toPlainText())
                     .arg(d->btn1->isEnabled())
                     .arg(d->PBar->isVisible());
        // With no list and no context yet, this only gives the "not all data" warning and logs
        // nothing.
        QTest::mouseClick(d->btn1, Qt::LeftButton); // nothing chosen yet
        QTest::mouseClick(d->broswbtn, Qt::LeftButton);
        // Index 1 is sales among the three contexts.
        d->cbox1->setCurrentIndex(1); // sales
        QTest::mouseClick(d->btn1, Qt::LeftButton);
        log = d->mem->toPlainText().split(QLatin1Char('\n'));
        after << d->btn1->isEnabled() << d->btn2->isEnabled() << d->PBar->isVisible();
    });
    // An empty handler undoes the override, so later clicks use the normal dialog.
    FileDialog::setHandler({});
    QCOMPARE(atOpen, QStringLiteral("3 -1 [] [] 1 0"));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Вы указали не все данные!")});
    QCOMPARE(log, (QStringList{QStringLiteral("Загружен файл списка: ") + listPath,
                               QStringLiteral("Замена контекста: sales"),
                               QStringLiteral("Колличество записей на обработку: 3"),
                               QStringLiteral("Идет обработка..."), QStringLiteral("Номер: 100 обработан"),
                               QStringLiteral("Номер: 999 не существует в базе"), QStringLiteral("Номер: 103 обработан"),
                               QStringLiteral("Все номера из списка обработанны!")}));
    // One completed run per opening.
    QCOMPARE(after, (QList<bool>{false, true, false}));
    // The saved file is the fixture's sip.conf with CR LF throughout, and with the context lines
    // of 100 and 103 rewritten as "context = sales".
    QByteArray expected = crlfEverywhere(Fixture::sipConf());
    expected.replace("context=office", "context = sales").replace("context=night", "context = sales");
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    // The lists were loaded again.
    QCOMPARE(tab->lBox1->currentRow(), 0);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [sales]"));
}

void TestPeerTools::massSwitchFailures()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    TfrmMassEdit *dialog = frm.frmMassEdit;
    // Fills the dialog directly with the contexts to offer, without opening it; index 1 picks
    // sales.
    dialog->prepare({QStringLiteral("office"), QStringLiteral("sales")}, {"office", "sales"});
    dialog->cbox1->setCurrentIndex(1);

    // No list file: the reason, no log, another try allowed.
    dialog->lbed1->setText(QStringLiteral("missing.txt"));
    // A list that cannot be read stops the run before anything is logged, so both buttons stay
    // usable.
    dialog->btn1Click();
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Не удается прочитать файл missing.txt: файл не найден")});
    QCOMPARE(dialog->mem->toPlainText(), QString());
    QVERIFY(dialog->btn1->isEnabled() && dialog->btn2->isEnabled());

    // sip.conf cannot be written: the log and a box say so, nothing is stored or reloaded.
    m_messages->clear();
    TestFiles::write(QStringLiteral("list.txt"), "100\n");
    dialog->lbed1->setText(QStringLiteral("list.txt"));
    makeUnwritable(Fixture::sipConf());
    // The list as a filter shows it: no reload shows the fourth number again.
    const PeerBase::NumberList all = frm.peersTab->listedNumbers();
    frm.peersTab->showNumbers({all[0], all[1], all[2]});
    dialog->btn1Click();
    const QStringList log = dialog->mem->toPlainText().split(QLatin1Char('\n'));
    // The first four log lines (list loaded, context, count, processing) are as in a successful
    // run; only what follows them is compared.
    QCOMPARE(log.mid(4), (QStringList{QStringLiteral("Номер: 100 не сохранен"),
                                      QStringLiteral("Не удается записать файл sip.conf: это папка. Контексты не "
                                                     "изменены: файл остался прежним.")}));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается записать файл sip.conf: это папка")});
    QVERIFY(dialog->btn1->isEnabled() && dialog->btn2->isEnabled());
    // A failed run hides the bar and leaves both buttons enabled for another try.
    QVERIFY(dialog->PBar->isHidden());
    QCOMPARE(TestFiles::read(QStringLiteral("sip.keep")), Fixture::sipConf());
    QCOMPARE(frm.peersTab->lBox1->count(), 3);
}

// A list saved by Notepad: the byte-order mark does not cost the first
// number; a UTF-16 list is refused with its encoding named.
void TestPeerTools::massSwitchListFromWindowsEditor()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    TfrmMassEdit *dialog = frm.frmMassEdit;
    dialog->prepare({QStringLiteral("office"), QStringLiteral("sales")}, {"office", "sales"});
    dialog->cbox1->setCurrentIndex(1);
    // A UTF-8 byte-order mark before the first number, with CR LF line ends.
    TestFiles::write(QStringLiteral("list.txt"), "\xef\xbb\xbf" "100\r\n");
    dialog->lbed1->setText(QStringLiteral("list.txt"));
    // A UTF-16 LE mark and "100" in two-byte units. The length of 8 is given because the bytes
    // contain zeros, which would end the string early otherwise.
    TestFiles::write(QStringLiteral("wide.txt"), QByteArray("\xff\xfe" "1\0" "0\0" "0\0", 8));

    dialog->lbed1->setText(QStringLiteral("wide.txt"));
    dialog->btn1Click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается прочитать файл wide.txt: файл в кодировке "
                                                             "UTF-16 LE; сохраните его в кодировке UTF-8 или "
                                                             "Windows-1251")});
    // The refused list logs nothing.
    QCOMPARE(dialog->mem->toPlainText(), QString());

    dialog->lbed1->setText(QStringLiteral("list.txt"));
    dialog->btn1Click();
    // A whole line "Номер: 100 обработан" shows that the mark did not become part of the first
    // number. The log is printed if the check fails.
    QVERIFY2(dialog->mem->toPlainText().contains(QStringLiteral("\nНомер: 100 обработан\n")),
             qPrintable(dialog->mem->toPlainText()));
}

void TestPeerTools::searchFilterExport()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;

    QTest::mouseClick(tab->ToolButton4, Qt::LeftButton);
    // ToolButton4 is a toggle: it stays checked while the search panel is shown.
    QVERIFY(tab->find_pnl->isVisible() && tab->ToolButton4->isChecked());
    // An empty search gives a warning and selects nothing.
    QTest::mouseClick(tab->find_btn, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Введите условие поиска!")});
    QCOMPARE(m_messages->entries().first().kind, MessageBox::Warning);

    // A hit shows the number, as a click does: the panel and "Применить"
    // are about the number found.
    QTest::keyClicks(tab->find_ed, QStringLiteral("3"));
    // Return runs the search: "3" matches only 103, at row 3, and the panel and label show that
    // number.
    QTest::keyClick(tab->find_ed, Qt::Key_Return);
    QCOMPARE(tab->lBox1->currentRow(), 3);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [night] Не существует"));
    QCOMPARE(frm.state().PeerText.value(0), QByteArray("[103]"));
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QVERIFY(tab->FindNumber(QStringLiteral("2")));
    QCOMPARE(tab->lBox1->currentRow(), 2);
    QCOMPARE(tab->Memo1->toPlainText(), QStringLiteral("[102]\nsecret=c"));
    // Unapplied text is asked about first; "Отмена" stays on the edited number.
    tab->Memo1->moveCursor(QTextCursor::End);
    PeersFixture::typeText(tab->Memo1, QStringLiteral("\nnat=no"));
    m_messages->answerNext(MessageBox::Choice2);
    // The panel has unapplied text, so a box asks first. Choice2 keeps the edited number 102
    // selected with its text.
    QVERIFY(tab->FindNumber(QStringLiteral("10")));
    QCOMPARE(m_messages->texts().last(), QStringLiteral("Текст номера 102 изменен. Применить изменения?"));
    QCOMPARE(tab->lBox1->currentRow(), 2);
    QVERIFY(tab->Memo1->toPlainText().endsWith(QStringLiteral("nat=no")));
    // Choice1 lets the search go on; "10" then stops at the first match, 100 at row 0.
    m_messages->answerNext(MessageBox::Choice1);
    QVERIFY(tab->FindNumber(QStringLiteral("10")));
    QCOMPARE(tab->lBox1->currentRow(), 0);
    QVERIFY(tab->Memo1->toPlainText().startsWith(QStringLiteral("[100]")));
    // A failed search returns false and clears the selection without a box, so the count stays at
    // 3: the warning and the two questions.
    QVERIFY(!tab->FindNumber(QStringLiteral("9")));
    QCOMPARE(tab->lBox1->currentRow(), -1);
    QCOMPARE(m_messages->count(), 3);

    // The filter: opening changes nothing, a context filters, the export
    // writes what is shown, closing brings every number back.
    QTest::mouseClick(tab->ToolButton18, Qt::LeftButton);
    QVERIFY(tab->filter_pnl->isVisible() && tab->ToolButton18->isChecked());
    QCOMPARE(tab->filterbox->currentIndex(), -1);
    QCOMPARE(tab->lBox1->count(), 4);
    // Starting from index 0, Down moves to the next entry, sales, which only 101 has; no number
    // stays selected.
    tab->filterbox->setCurrentIndex(0);
    QTest::keyClick(tab->filterbox, Qt::Key_Down); // sales
    QCOMPARE(tab->listedNumbers(), QList<QByteArray>{"101"});
    QCOMPARE(tab->lBox1->currentRow(), -1);

    FileDialog::setHandler([this](FileDialog::Kind kind, const QString &) {
        // The export writes the listed numbers, CR LF after each, to the path the save dialog
        // returns.
        return kind == FileDialog::Save ? m_dir->file(QStringLiteral("out.txt")) : QString();
    });
    QTest::mouseClick(tab->ToolButton25, Qt::LeftButton);
    QCOMPARE(TestFiles::read(QStringLiteral("out.txt")), QByteArray("101\r\n"));
    // A folder as the target makes the write fail; the box names the path.
    FileDialog::setHandler([this](FileDialog::Kind, const QString &) { return m_dir->path(); });
    QTest::mouseClick(tab->ToolButton25, Qt::LeftButton);
    QVERIFY2(m_messages->texts().last().startsWith(QStringLiteral("Не удается записать файл ") + m_dir->path()),
             qPrintable(m_messages->texts().last()));
    // An empty path stands for a cancelled dialog: no file and no box.
    FileDialog::setHandler([](FileDialog::Kind, const QString &) { return QString(); });
    QTest::mouseClick(tab->ToolButton25, Qt::LeftButton); // cancelled: nothing happens
    FileDialog::setHandler({});

    // A reload lists every number again and leaves the panel open, nothing chosen.
    frm.LoadDataFiles();
    QCOMPARE(tab->lBox1->count(), 4);
    QVERIFY(tab->filter_pnl->isVisible());
    QCOMPARE(tab->filterbox->currentIndex(), -1);
    tab->filterbox->setCurrentIndex(1);
    // From index 1, Up moves back to office, which only 100 has.
    QTest::keyClick(tab->filterbox, Qt::Key_Up); // office
    QCOMPARE(tab->listedNumbers(), QList<QByteArray>{"100"});
    // Closing the filter lists every number again and selects none.
    QTest::mouseClick(tab->ToolButton18, Qt::LeftButton);
    QVERIFY(tab->filter_pnl->isHidden() && !tab->ToolButton18->isChecked());
    QCOMPARE(tab->listedNumbers(), (QList<QByteArray>{"100", "101", "102", "103"}));
    QCOMPARE(tab->lBox1->currentRow(), -1);
}

void TestPeerTools::keptBaseWhileUnchanged()
{
    // The read counter covers the whole process, so each check takes the difference from the count
    // before this test.
    const int before = PeerFiles::cache().diskReads();
    Tfrm frm;
    startWith(frm, Fixture::sipConf());
    PeersTab *tab = frm.peersTab;
    // Start-up: the list and the first number from one read.
    QCOMPARE(PeerFiles::cache().diskReads() - before, 1);
    // Clicking every row, then the first again, shows each number from the base already read:
    // still one read.
    for (int row : {1, 2, 3, 0})
        clickRow(tab, row);
    QCOMPARE(PeerFiles::cache().diskReads() - before, 1);

    // Our own write is known; a change from outside is read.
    clickRow(tab, 1);
    pickContext(tab, 0);
    // Applies context 0, office, to number 101 and writes sip.conf. The base knows this write, so
    // the file is not read again.
    tab->Button1Click();
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [office]"));
    QCOMPARE(PeerFiles::cache().diskReads() - before, 1);
    QByteArray changed = TestFiles::read(QStringLiteral("sip.conf"));
    // An outside change. The trailing space changes the bytes; the label below shows the context
    // without it.
    changed.replace("context = office", "context = sales ");
    TestFiles::write(QStringLiteral("sip.conf"), changed);
    // Aging gives the file a timestamp other than the one left by the own write.
    age(QStringLiteral("sip.conf"));
    clickRow(tab, 1);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [sales]"));
    // Only the outside change costs a second read.
    QCOMPARE(PeerFiles::cache().diskReads() - before, 2);
}

QTEST_MAIN(TestPeerTools)
#include "tst_peertools.moc"
