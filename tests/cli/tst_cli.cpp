// The command-line tool against the window: the same operations on the same
// files must give the same bytes and show the same things.
#include "CliRunner.h"
#include "peers/PeersFixture.h"

#include "app/gui/Tfrm.h"
#include "peers/ParsedBase.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace PeersFixture;

namespace {

// The window operations sameFilesAsWindow performs; each row's command-line arguments must do the
// same thing.
enum class WindowAction { SetContext, Delete, Add };

// A base in UTF-8 with a number in two sections and Cyrillic contexts, every line ended by CR LF.
const QByteArray kUtf8Sip = "[200]\r\ncontext=старый\r\n\r\n[201]\r\nsecret=x\r\ncontext = новый\r\n"
                            "[200]\r\n; второй раздел\r\ncontext=второй\r\n";
// Defines старый and новый but not второй, so the second section of 200 names a context that does
// not exist.
const QByteArray kUtf8Dialplan = "[старый]\r\nexten => s,1,Hangup()\r\n[новый]\r\n";
// "[ночь]" in Windows-1251.
const QByteArray kCp1251Dialplan = "[office]\r\n[\xed\xee\xf7\xfc]\r\nexten => s,1,Hangup()\r\n";

// Creates the folder and writes the settings, sip.conf and extensions.conf into it, each from the
// given bytes unchanged, so the window and the tool read identical inputs.
void writeDir(const QString &dir, const QByteArray &sip, const QByteArray &dialplan)
{
    QDir().mkpath(dir);
    TestFiles::write(dir + QStringLiteral("/Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(dir + QStringLiteral("/sip.conf"), sip);
    TestFiles::write(dir + QStringLiteral("/extensions.conf"), dialplan);
}

// Joins the lines ParsedBase splits off with an LF after each. Both the original and the window's
// result go through it, so patch works on LF lines and line-end differences are left out of the
// comparison.
QByteArray lfLines(const QByteArray &bytes)
{
    QByteArray out;
    for (const QByteArray &line : PeerBase::ParsedBase(bytes).lines())
        out += line + '\n';
    return out;
}

QStringList textLines(const QByteArray &utf8)
{
    // The tool's output is taken as UTF-8 and split at LF.
    QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
    // An output ending with a line end leaves one empty last item, which is dropped, so "a\nb\n"
    // gives a and b.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Needed so the enum can be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(WindowAction)

class TestCli : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void sameFilesAsWindow_data();
    void sameFilesAsWindow();
    void sameViewAsWindow_data();
    void sameViewAsWindow();
};

void TestCli::sameFilesAsWindow_data()
{
    QTest::addColumn<QByteArray>("sip");
    QTest::addColumn<QByteArray>("dialplan");
    QTest::addColumn<WindowAction>("action");
    // The list row clicked in the window, -1 when no row is clicked.
    QTest::addColumn<int>("row");
    // Index into the window's context list, -1 when no context is picked.
    QTest::addColumn<int>("context");
    QTest::addColumn<QStringList>("arguments");

    const QByteArray sip = Fixture::sipConf();
    const QByteArray dialplan = Fixture::extensionsConf();
    QTest::newRow("set-context: comment of the old line goes")
        << sip << dialplan << WindowAction::SetContext << 1 << 0
        << QStringList{QStringLiteral("set-context"), QStringLiteral("101"), QStringLiteral("office")};
    // The tool gets the name as Unicode text on its command line, while the window picks it from
    // the list; both must write the same bytes into sip.conf.
    QTest::newRow("set-context: Windows-1251 name written as the dialplan's bytes")
        << sip << kCp1251Dialplan << WindowAction::SetContext << 0 << 1
        << QStringList{QStringLiteral("set-context"), QStringLiteral("100"), QStringLiteral("ночь")};
    // 200 has two sections, and set-context must change the first.
    QTest::newRow("set-context: first section of a number in two")
        << kUtf8Sip << kUtf8Dialplan << WindowAction::SetContext << 0 << 1
        << QStringList{QStringLiteral("set-context"), QStringLiteral("200"), QStringLiteral("новый")};
    QTest::newRow("delete: blank and comment lines stay")
        << sip << dialplan << WindowAction::Delete << 0 << -1
        << QStringList{QStringLiteral("delete"), QStringLiteral("100")};
    QTest::newRow("delete: both sections of a number")
        << kUtf8Sip << kUtf8Dialplan << WindowAction::Delete << 0 << -1
        << QStringList{QStringLiteral("delete"), QStringLiteral("200")};
    // The Add branch reads the number, user, codec and host from positions 1, 3, 9 and 11 of this
    // list, so the order of the words must stay as it is.
    QTest::newRow("add: Cyrillic user name in a Windows-1251 base")
        << sip << dialplan << WindowAction::Add << -1 << 0
        << QStringList{QStringLiteral("add"),         QStringLiteral("300"),      QStringLiteral("--user"),
                       QStringLiteral("Иван"),        QStringLiteral("--secret-file"), QStringLiteral("secret.txt"),
                       QStringLiteral("--context"),   QStringLiteral("office"),   QStringLiteral("--codec"),
                       QStringLiteral("alaw"),        QStringLiteral("--host"),   QStringLiteral("dynamic"),
                       QStringLiteral("--nat")};
    QTest::newRow("add: UTF-8 base and context")
        << kUtf8Sip << kUtf8Dialplan << WindowAction::Add << -1 << 1
        << QStringList{QStringLiteral("add"),       QStringLiteral("202"),      QStringLiteral("--user"),
                       QStringLiteral("202"),       QStringLiteral("--secret-file"), QStringLiteral("secret.txt"),
                       QStringLiteral("--context"), QStringLiteral("новый"),    QStringLiteral("--codec"),
                       QStringLiteral("g729"),      QStringLiteral("--host"),   QStringLiteral("10.0.0.2"),
                       QStringLiteral("--canreinvite")};
}

// The window works in the test's folder, the tool in two others: one writes,
// one only shows its diff. All three must agree.
void TestCli::sameFilesAsWindow()
{
    QFETCH(QByteArray, sip);
    QFETCH(QByteArray, dialplan);
    QFETCH(WindowAction, action);
    QFETCH(int, row);
    QFETCH(int, context);
    QFETCH(QStringList, arguments);

    // The window's folder is the test's own folder, which is also the current directory the window
    // reads from.
    writeDir(m_dir->path(), sip, dialplan);
    const QString written = m_dir->file(QStringLiteral("written"));
    const QString preview = m_dir->file(QStringLiteral("preview"));
    writeDir(written, sip, dialplan);
    writeDir(preview, sip, dialplan);
    // The password as an editor saves it: with a line end.
    TestFiles::write(written + QStringLiteral("/secret.txt"), "s3\n");
    // The written folder gets the password with LF and the preview folder with CR LF; in both the
    // tool must read it as s3, the value the window enters.
    TestFiles::write(preview + QStringLiteral("/secret.txt"), "s3\r\n");

    {
        // The window lives only inside this block, and sip.conf is read after it has been
        // destroyed.
        Tfrm frm;
        QVERIFY(Fixture::start(frm));
        frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
        PeersTab *tab = frm.peersTab;
        switch (action) {
        case WindowAction::SetContext:
            clickRow(tab, row);
            pickContext(tab, context);
            QTest::mouseClick(tab->Button1, Qt::LeftButton);
            break;
        case WindowAction::Delete:
            clickRow(tab, row);
            tab->ToolButton3->click();
            break;
        case WindowAction::Add: {
            NewPeerFields fields;
            fields.number = arguments[1];
            fields.user = arguments[3];
            fields.secret = QStringLiteral("s3");
            // The context is taken by index from the window's own context list, in the text the
            // window holds.
            fields.context = frm.state().ContextList.at(context);
            fields.codec = arguments[9];
            fields.host = arguments[11];
            fields.nat = arguments.contains(QStringLiteral("--nat"));
            fields.canreinvite = arguments.contains(QStringLiteral("--canreinvite"));
            // Unlike the tool, the window gets the password as text rather than from secret.txt.
            QVERIFY(tab->AppendPeer(fields));
            break;
        }
        }
    }
    // Read by relative name, which resolves to the window's folder.
    const QByteArray byWindow = TestFiles::read(QStringLiteral("sip.conf"));
    // Every action must change the file; otherwise the comparisons below would show nothing.
    QVERIFY(byWindow != sip);

    // The tool runs in its own copy of the files, with the same arguments.
    const CliRunner::Result run = CliRunner::run(arguments, CliRunner::in(written));
    QCOMPARE(run.code, 0);
    // A successful write prints nothing on either stream.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    // The tool must leave sip.conf with exactly the bytes the window wrote.
    QCOMPARE(TestFiles::read(written + QStringLiteral("/sip.conf")), byWindow);

    // With --dry-run the tool only prints what it would change, so the file below must still hold
    // the original bytes.
    const CliRunner::Result dry = CliRunner::run(arguments + QStringList{QStringLiteral("--dry-run")}, CliRunner::in(preview));
    QCOMPARE(dry.code, 0);
    QCOMPARE(TestFiles::read(preview + QStringLiteral("/sip.conf")), sip);
    // The note comes first when the write would change line ends as well.
    const bool lineEndsChange = crlfEverywhere(sip) != sip;
    // In that case the output starts with a line beginning "# " before the diff.
    QCOMPARE(dry.out.startsWith("# "), lineEndsChange);
    // Drops the note line up to and including its LF, leaving only the diff.
    const QByteArray diff = lineEndsChange ? dry.out.mid(dry.out.indexOf('\n') + 1) : dry.out;
    // Both header lines name sip.conf, and a hunk follows directly.
    QVERIFY(diff.startsWith("--- sip.conf\n+++ sip.conf\n@@ "));

    // patch, applied to the lines, gives the lines the window wrote.
    TestFiles::write(preview + QStringLiteral("/lines"), lfLines(sip));
    TestFiles::write(preview + QStringLiteral("/diff"), diff);
    QProcess patch;
    patch.setWorkingDirectory(preview);
    // --batch keeps patch from asking questions and --silent keeps its output quiet; it applies
    // diff to the file lines.
    patch.start(QStringLiteral("patch"), {QStringLiteral("--batch"), QStringLiteral("--silent"), QStringLiteral("lines"),
                                          QStringLiteral("diff")});
    QVERIFY(patch.waitForFinished(30000));
    // Exit code 0 means every hunk applied.
    QCOMPARE(patch.exitCode(), 0);
    // The patched lines must equal the window's result in LF form.
    QCOMPARE(TestFiles::read(preview + QStringLiteral("/lines")), lfLines(byWindow));
}

void TestCli::sameViewAsWindow_data()
{
    QTest::addColumn<QByteArray>("sip");
    QTest::addColumn<QByteArray>("dialplan");

    QTest::newRow("Windows-1251 base, numbers without and with missing contexts")
        << Fixture::sipConf() << Fixture::extensionsConf();
    QTest::newRow("UTF-8 base, a number in two sections") << kUtf8Sip << kUtf8Dialplan;
}

// numbers, contexts and show print what the number tab shows.
void TestCli::sameViewAsWindow()
{
    QFETCH(QByteArray, sip);
    QFETCH(QByteArray, dialplan);
    writeDir(m_dir->path(), sip, dialplan);
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    PeersTab *tab = frm.peersTab;

    // With no options the tool runs in the current directory, the window's folder.
    const CliRunner::Result numbers = CliRunner::run({QStringLiteral("numbers")});
    QCOMPARE(numbers.code, 0);
    QStringList listed;
    // The number list as the window shows it, row by row.
    for (int i = 0; i < tab->lBox1->count(); ++i)
        listed.append(tab->lBox1->text(i));
    QCOMPARE(textLines(numbers.out), listed);

    const CliRunner::Result contexts = CliRunner::run({QStringLiteral("contexts")});
    QCOMPARE(contexts.code, 0);
    QStringList shown;
    for (int i = 0; i < tab->ComboBox1->count(); ++i)
        shown.append(tab->ComboBox1->itemText(i));
    // Both lists must match item for item and in the same order.
    QCOMPARE(textLines(contexts.out), shown);

    for (int row = 0; row < tab->lBox1->count(); ++row) {
        // Clicking the row makes Label1 and the window's PeerText refer to that number.
        clickRow(tab, row);
        const QString number = tab->lBox1->text(row);
        const CliRunner::Result show = CliRunner::run({QStringLiteral("show"), number});
        QCOMPARE(show.code, 0);
        QStringList lines = textLines(show.out);
        const QString label = tab->Label1->text();
        // When the number's section sets no context, the tool puts this same label text on
        // standard error and prints no context record.
        if (label == QStringLiteral("Контекст: не задан в разделе номера")) {
            QVERIFY(QString::fromUtf8(show.err).contains(label));
        } else {
            // "Контекст: [name]" or "Контекст: [name] Не существует".
            QVERIFY(!lines.isEmpty());
            // Otherwise the last output line is a tab-separated record: the word context, the
            // name, and exists or missing.
            const QStringList record = lines.takeLast().split(QLatin1Char('\t'));
            QCOMPARE(record.size(), 3);
            QCOMPARE(record[0], QStringLiteral("context"));
            const bool missing = label.endsWith(QStringLiteral("] Не существует"));
            // Rebuilds the label from the record, with the missing-context suffix when the label
            // has it, and compares it to what the window shows.
            QCOMPARE(QStringLiteral("Контекст: [") + record[1] + (missing ? QStringLiteral("] Не существует")
                                                                          : QStringLiteral("]")),
                     label);
            QCOMPARE(record[2], missing ? QStringLiteral("missing") : QStringLiteral("exists"));
        }
        // The remaining lines must equal the window's peer text, decoded with the base's encoding
        // and joined with LF.
        QCOMPARE(lines.join(QLatin1Char('\n')), DisplayText::decodeLines(frm.state().PeerText, frm.state().SipEncoding));
    }
}

// A full application, since the tests build the window.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
