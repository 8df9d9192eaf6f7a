/*
 * Drives the peers tab of the main window through real clicks, keys and data files, checking what
 * it shows for a selected number and how it copes with odd or failing base files. Each test writes
 * the config files into the working directory through Fixture or TestFiles, builds a Tfrm, starts
 * it with Fixture::start, and then reads the tab's widgets and frm.state(). TextFile::setReadHook
 * replaces file reading, so a test can count reads or make them fail. m_messages collects the
 * messages the window shows, and several tests expect it to stay empty.
 */
#include "app/TextFile.h"
#include "app/gui/Tfrm.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each slot is one Qt Test case, and a slot ending in _data feeds table rows to the slot of the
// same name without that suffix.
class TestPeersTab : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void clickShowsNumberAndContext_data();
    void clickShowsNumberAndContext();
    void clickOnSelectedNumberReadsItAgain();
    void extendedViewShowsPeerText();
    void emptyContextListNamesContext();
    void badBaseFiles_data();
    void badBaseFiles();
    void unreadableFiles();
    void largeBase();

};

void TestPeersTab::clickShowsNumberAndContext_data()
{
    // Columns: the list row to click, the expected context label, the expected combo index (-1
    // when nothing is selected) and the apply button's tooltip, which is empty when there is no
    // hint.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<QString>("applyHint");

    QTest::newRow("context found") << 1 << QStringLiteral("Контекст: [sales]") << 1 << QString();
    QTest::newRow("no context line") << 2 << QStringLiteral("Контекст: не задан в разделе номера") << -1
                                     << QStringLiteral("У номера нет строки context: добавьте её в расширенных свойствах");
    QTest::newRow("unknown context") << 3 << QStringLiteral("Контекст: [night] Не существует") << -1 << QString();
}

void TestPeersTab::clickShowsNumberAndContext()
{
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(int, comboIndex);
    QFETCH(QString, applyHint);

    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    // Shows the peers tab so the list is on screen before rowRect and the mouse click use its
    // geometry.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);

    // A click goes through the list as a person's would.
    const QRect rect = tab->lBox1->rowRect(row);
    QTest::mouseClick(tab->lBox1->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(tab->lBox1->currentRow(), row);
    // Nothing of the number shown before (100, office) stays on screen; an
    // apply could change nothing, so it waits for the user's pick.
    QCOMPARE(tab->Label1->text(), label);
    QCOMPARE(tab->ComboBox1->currentIndex(), comboIndex);
    // The apply button stays disabled on every row, even the one whose context is found, until the
    // user picks a context.
    QVERIFY(!tab->Button1->isEnabled());
    QCOMPARE(tab->Button1->toolTip(), applyHint);
    QCOMPARE(m_messages->count(), 0);
}

void TestPeersTab::clickOnSelectedNumberReadsItAgain()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    int reads = 0;
    // Counts every read and serves the file's current bytes, so a sip.conf rewritten later in the
    // test is seen on the next read.
    TextFile::setReadHook([&reads](const QString &path, QByteArray *data, QString *) {
        ++reads;
        *data = TestFiles::read(path);
        return true;
    });
    auto clickRow = [tab](int row) {
        const QRect rect = tab->lBox1->rowRect(row);
        QTest::mouseClick(tab->lBox1->viewport(), Qt::LeftButton, {}, rect.center());
    };

    // Another row: read once, not once for the change and again for the click.
    clickRow(1);
    QCOMPARE(reads, 1);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [sales]"));

    // The same row again: the number is read afresh from the file.
    QByteArray changed = Fixture::sipConf();
    changed.replace("context = sales", "context = office");
    TestFiles::write(QStringLiteral("sip.conf"), changed);
    clickRow(1);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [office]"));

    // Keys still move and show.
    tab->lBox1->setFocus();
    QTest::keyClick(tab->lBox1, Qt::Key_Down);
    QCOMPARE(tab->lBox1->currentRow(), 2);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: не задан в разделе номера"));
    // Clears the hook so that later reads go to the real files.
    TextFile::setReadHook({});
}

void TestPeersTab::extendedViewShowsPeerText()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    // With CheckBox1 checked, each selection fills Memo1 with the number's section, its lines
    // joined by a newline.
    tab->CheckBox1->setChecked(true);
    tab->lBox1->setCurrentRow(1);
    // The Windows-1251 comment is not part of the number's text; the rest is shown as written.
    QCOMPARE(frm.state().PeerText, (QList<QByteArray>{"[101]", "context = sales ; moved in May"}));
    QCOMPARE(tab->Memo1->toPlainText(), QStringLiteral("[101]\ncontext = sales ; moved in May"));

    tab->lBox1->setCurrentRow(3);
    // Row 3's line has no spaces around '=' and is shown that way, without being normalised.
    QCOMPARE(tab->Memo1->toPlainText(), QStringLiteral("[103]\ncontext=night"));
}

void TestPeersTab::emptyContextListNamesContext()
{
    // The files are written one by one so that extensions.conf holds only a comment and defines no
    // context.
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), "; no contexts yet\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // No click is needed here, because right after start the label already describes the first
    // number, whose context is office.
    QCOMPARE(frm.state().ContextCount, 0);
    // The number's context is named, with nothing to select or apply.
    QCOMPARE(frm.peersTab->Label1->text(), QStringLiteral("Контекст: [office] Не существует"));
    QCOMPARE(frm.peersTab->ComboBox1->currentIndex(), -1);
    QVERIFY(!frm.peersTab->Button1->isEnabled());
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    // On the contexts tab, status section 1 reports the empty context list.
    QCOMPARE(frm.statusText(1), QStringLiteral("Контекстов: Пусто"));
}

void TestPeersTab::badBaseFiles_data()
{
    // Columns: the raw sip.conf bytes and the numbers the list must show, in file order.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("numbers");

    // The explicit length keeps the embedded NUL bytes, which the one-argument constructor would
    // stop at. The header broken by a NUL is dropped, while [100] and [200] stay.
    QTest::newRow("nul bytes") << QByteArray("[100]\0\r\ncontext=a\0b\r\n[1\0]\r\n[200]", 33)
                               << QStringList{QStringLiteral("100"), QStringLiteral("200")};
    QTest::newRow("invalid utf-8") << QByteArray("[100]\r\ncallerid=\xff\xfe\xc3\r\n[\xc3\x28]\r\n[101]\r\n")
                                   << QStringList{QStringLiteral("100"), QStringLiteral("101")};
    QTest::newRow("cp1251 comments, mixed line ends, no final line end")
        << QByteArray("; \xcf\xf0\xe8\r[100]\ncontext=a\r\n[101]") << QStringList{QStringLiteral("100"),
                                                                                   QStringLiteral("101")};
    // The 4 MiB header line yields no number, and only the [7] after it is listed.
    QTest::newRow("one huge line") << QByteArray(4 * 1024 * 1024, '[') + "]\r\n[7]"
                                   << QStringList{QStringLiteral("7")};
    // Named sections and "[100 ]" with a trailing space are not taken as numbers, so the list
    // stays empty.
    QTest::newRow("only headers of other kinds") << QByteArray("[general]\n[trunk]\n[100 ]\n") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestPeersTab::badBaseFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, numbers);

    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), content);
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    QCOMPARE(m_messages->count(), 0);
    QStringList shown;
    // Collects every row's text so that the whole list is compared in order.
    for (int i = 0; i < frm.peersTab->lBox1->count(); ++i)
        shown << frm.peersTab->lBox1->text(i);
    QCOMPARE(shown, numbers);
    QCOMPARE(frm.state().NumberCount, int(numbers.size()));
    // SipFileLoaded is set even when the file is empty or holds no numbers.
    QVERIFY(frm.state().SipFileLoaded);
    // Reading never changes a file.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), content);
}

void TestPeersTab::unreadableFiles()
{
    Fixture::writeStandardDir();
    {
        // A directory in place of sip.conf counts as a missing file: no message.
        QVERIFY(QFile::remove(QStringLiteral("sip.conf")));
        QVERIFY(QDir().mkdir(QStringLiteral("sip.conf")));
        Tfrm frm;
        QVERIFY(Fixture::start(frm));
        QCOMPARE(m_messages->count(), 0);
        QVERIFY(!frm.state().SipFileLoaded);
        // ToolButton2 stays disabled without a loaded sip.conf, while the dialplan still loads on
        // its own.
        QVERIFY(!frm.peersTab->ToolButton2->isEnabled());
        QVERIFY(frm.state().DialplanLoaded);
        QVERIFY(QDir().rmdir(QStringLiteral("sip.conf")));
        // Puts a real sip.conf back for the second half of the test.
        TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    }

    // Files that exist but fail to read: each gets its message, nothing is loaded.
    TextFile::setReadHook([](const QString &path, QByteArray *data, QString *error) {
        if (path == QLatin1String("Vestaro.conf")) {
            *data = Fixture::localSettings();
            return true;
        }
        *error = QStringLiteral("Input/output error");
        return false;
    });
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // Each says what failed, the file and why.
    QStringList expected{QStringLiteral("Произошла ошибка при загрузке файла: sip.conf: Input/output error"),
                         QStringLiteral("Не удается открыть файл: extensions.conf: Input/output error")};
    // Only the first two messages are compared, in load order: sip.conf first, then
    // extensions.conf.
    QCOMPARE(m_messages->texts().mid(0, 2), expected);
    QVERIFY(!frm.state().SipFileLoaded);
    QVERIFY(!frm.state().DialplanLoaded);
    QCOMPARE(frm.peersTab->lBox1->count(), 0);

    // A number shown while its file cannot be read says so.
    TextFile::setReadHook({});
    // With the hook cleared, LoadDataFiles reloads the same window and fills the list with the
    // four standard numbers.
    frm.LoadDataFiles();
    QCOMPARE(frm.peersTab->lBox1->count(), 4);
    m_messages->clear();
    // This hook fails without setting an error text, so the message names only the file.
    TextFile::setReadHook([](const QString &, QByteArray *, QString *) { return false; });
    frm.peersTab->lBox1->setCurrentRow(1);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается открыть файл: sip.conf")});
    // A failed read leaves PeerText empty instead of keeping the previous number's text.
    QVERIFY(frm.state().PeerText.isEmpty());
}

void TestPeersTab::largeBase()
{
    QByteArray base;
    // Each record is 36 bytes ("[100000]\r\n" is 10, "secret=x\r\n" is 10 and "context=office\r\n"
    // is 16), so reserving 40 per record keeps the buffer from growing inside the loop.
    base.reserve(200000 * 40);
    for (int i = 0; i < 200000; ++i)
        base += "[" + QByteArray::number(100000 + i) + "]\r\nsecret=x\r\ncontext=office\r\n";
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), base);
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    QCOMPARE(frm.peersTab->lBox1->count(), 200000);
    // Numbers run from 100000 to 299999 in file order, so the last entry of NumberList is 299999.
    QCOMPARE(frm.state().NumberList.last(), QByteArray("299999"));
    frm.peersTab->lBox1->setCurrentRow(199999);
    QCOMPARE(frm.state().PeerText.first(), QByteArray("[299999]"));
    QCOMPARE(frm.peersTab->Label1->text(), QStringLiteral("Контекст: [office]"));

    // The keys move through the list as through any list, each number shown.
    NumberListView *list = frm.peersTab->lBox1;
    list->setFocus();
    // Home jumps to row 0 and Down moves to row 1, and each move reads that number's section.
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(frm.state().PeerText.first(), QByteArray("[100000]"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(frm.state().PeerText.first(), QByteArray("[100001]"));
    // A screen reader reads the rows as the list shows them.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(list);
    QVERIFY(a11y && a11y->child(1));
    QCOMPARE(a11y->child(1)->text(QAccessible::Name), QStringLiteral("100001"));
}

QTEST_MAIN(TestPeersTab)
#include "tst_peerstab.moc"
