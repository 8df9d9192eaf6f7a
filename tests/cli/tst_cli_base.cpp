// The tool's whole-base commands against the core operations they call: on the
// same fixture, the same records and the same bytes in the files.
#include "CliRunner.h"
#include "support/TestSupport.h"

#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"

namespace {

// LF line ends; 101 wrong and empty values, 102 in order, 103 in two sections
// (an empty secret in the first), 104 without a context line.
const QByteArray kSip = "[general]\ncontext=default\n\n[101]\ntype=peer\nnat=never\nsecret=\ncallerid=\n"
                        "context=office ; floor 1\n\n[102]\ntype=friend\nhost=dynamic\ncontext = night\n\n"
                        "[103]\nsecret=\ncontext=office\n\n[104]\nallow=\n[103]\ncontext=night\n";
// "[ночь]" in Windows-1251, and a base in the same encoding.
const QByteArray kNight1251 = "[\xed\xee\xf7\xfc]";
// CR LF line ends and a callerid with non-ASCII bytes; both peers sit in office, so this base has
// no number in night or in the Windows-1251 context.
const QByteArray kSip1251 = "[201]\r\ncallerid=\xc8\xe2\xe0\xed\r\ncontext=office\r\n\r\n[202]\r\ncontext=office\r\n";
// Written by init before every row, so office, night and the Windows-1251 context exist, and
// "elsewhere" is the only context a row asks for that the dialplan lacks.
const QByteArray kDialplan = "[office]\r\n[night]\r\n" + kNight1251 + "\r\nexten => s,1,Hangup()\r\n";

// Splits at spaces and skips empty pieces, so no argument can hold a space; a context that needs
// exact bytes goes in as its own list item instead.
QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Expected stdout of the numbers command: each number followed by LF, the last one too; an empty
// list gives an empty array.
QByteArray records(const QList<QByteArray> &numbers)
{
    QByteArray out;
    for (const QByteArray &n : numbers)
        out += n + '\n';
    return out;
}

} // namespace

// Each test parses the fixture with the core library to get the expected result, then runs the
// tool with --dry-run and again for real, comparing stdout, stderr and the file bytes with that
// result.
class TestCliBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switchContext_data();
    void switchContext();
    void check_data();
    void check();
    void filterAndExport_data();
    void filterAndExport();

private:
    CliRunner::Result cli(const QString &arguments, const QStringList &more = {});
    // QtTest calls init and cleanup around every data row, so each row starts in a fresh directory
    // that holds only the dialplan.
    WorkDir *m_dir = nullptr;
};

void TestCliBase::init()
{
    m_dir = new WorkDir;
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
}

void TestCliBase::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

// Every command gets the same two files; the relative names resolve in the directory that init
// sets up.
CliRunner::Result TestCliBase::cli(const QString &arguments, const QStringList &more)
{
    const QStringList files = words("--sip sip.conf --dialplan extensions.conf");
    // Unlike words, this split keeps empty pieces, so a double space in arguments would pass an
    // empty argument; more is appended as whole items.
    return CliRunner::run(files + arguments.split(QLatin1Char(' ')) + more);
}

void TestCliBase::switchContext_data()
{
    QTest::addColumn<QByteArray>("sip");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("context");
    // These are the bytes handed to the core call, spelled as the dialplan spells them; the CLI
    // gets the context column as UTF-8 text.
    QTest::addColumn<QByteArray>("written"); // the context as it goes into the file
    QTest::addColumn<int>("code");

    QTest::newRow("every number found, CR LF list")
        << kSip << QByteArray("101\r\n102\r\n") << "night" << QByteArray("night") << 0;
    // The row expects exit 1 with "не обработано номеров" on stderr, and the single blank line
    // should be the one Skipped outcome that makes stderr report one empty line.
    QTest::newRow("blank line, trailing space, missing, repeated, no context line")
        << kSip << QByteArray("101\n\n102 \n999\n103\n101\n104") << "night" << QByteArray("night") << 1;
    // No numbers gives no edits, so the dry run prints nothing and the file keeps its bytes.
    QTest::newRow("empty list: nothing to write") << kSip << QByteArray() << "night" << QByteArray("night") << 0;
    // mid(1, 4) drops the brackets of kNight1251 and keeps the four context bytes; the list also
    // comes in reverse file order, 202 before 201.
    QTest::newRow("Windows-1251 context written as the dialplan's bytes")
        << kSip1251 << QByteArray("202\n201\n") << QString::fromUtf8("ночь") << kNight1251.mid(1, 4) << 0;
    // An unknown context still exits 0; the only sign is the "Не существует в" note on stderr.
    QTest::newRow("a context the dialplan lacks")
        << kSip << QByteArray("102\n") << "elsewhere" << QByteArray("elsewhere") << 0;
}

void TestCliBase::switchContext()
{
    QFETCH(QByteArray, sip);
    QFETCH(QByteArray, list);
    QFETCH(QString, context);
    QFETCH(QByteArray, written);
    QFETCH(int, code);

    TestFiles::write(QStringLiteral("sip.conf"), sip);
    TestFiles::write(QStringLiteral("list.txt"), list);
    const QList<QByteArray> numbers = TextFile::splitLines(list);
    const PeerBase::ParsedBase base(sip);
    // Computed from the original bytes before either run, so the dry run and the real run are both
    // checked against the same edits and outcomes.
    const PeerBase::MassSwitch core = PeerBase::SwitchContextByList(base, numbers, written);

    const CliRunner::Result preview = cli(QStringLiteral("switch list.txt --dry-run"), { context });
    QVERIFY2(preview.code == code,
        qPrintable(QStringLiteral("exit %1, stderr: %2").arg(preview.code).arg(QString::fromUtf8(preview.err))));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), sip);
    // The preview prints something exactly when the core has edits to show.
    QCOMPARE(preview.out.isEmpty(), core.edits.isEmpty());

    const CliRunner::Result run = cli(QStringLiteral("switch list.txt"), { context });
    QVERIFY2(run.code == code,
        qPrintable(QStringLiteral("exit %1, stderr: %2").arg(run.code).arg(QString::fromUtf8(run.err))));
    QStringList log = PeerBase::MassSwitchLog::opening(QStringLiteral("list.txt"), context, numbers.size());
    // The range 0 to numbers.size() puts the whole list into one block of number lines, in UTF-8.
    log += PeerBase::MassSwitchLog::numberLines(numbers, core.outcomes, DisplayText::Encoding::Utf8, 0, numbers.size());
    log.append(PeerBase::MassSwitchLog::closing());
    // The log lines are joined with LF and end with one more LF.
    QCOMPARE(QString::fromUtf8(run.out), log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // With no edits the file must keep its exact bytes; otherwise it must equal the base rendered
    // with the core edits.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), core.edits.isEmpty() ? sip : base.render(core.edits));
    // Said on standard error: a missing context, blank lines, numbers left out.
    const QString err = QString::fromUtf8(run.err);
    QCOMPARE(err.contains(QStringLiteral("Не существует в")), context == QLatin1String("elsewhere"));
    QCOMPARE(err.contains(QStringLiteral("пустых строк в списке: 1")),
        core.outcomes.count(PeerBase::ContextOutcome::Skipped) == 1);
    QCOMPARE(err.contains(QStringLiteral("не обработано номеров")), code != 0);
}

void TestCliBase::check_data()
{
    QTest::addColumn<QByteArray>("sip");
    // Whether the core check wants to rewrite the file; it is compared with the core first, so a
    // fixture that no longer fits fails there.
    QTest::addColumn<bool>("written");

    QTest::newRow("wrong and empty values, a number in two sections") << kSip << true;
    QTest::newRow("in order, CR LF: file untouched")
        << QByteArray("[1]\r\ntype=friend\r\n\r\n[2]\r\nnat=yes\r\n") << false;
    // A single empty secret in an otherwise bare section is enough to need a write.
    QTest::newRow("only an empty secret: rewritten with CR LF") << QByteArray("[1]\nsecret=\n") << true;
    QTest::newRow("Windows-1251 base in order") << kSip1251 << false;
}

void TestCliBase::check()
{
    QFETCH(QByteArray, sip);
    QFETCH(bool, written);

    TestFiles::write(QStringLiteral("sip.conf"), sip);
    const PeerBase::ParsedBase base(sip);
    const PeerBase::BaseCheck core = PeerBase::CheckBase(base, base.numbers());
    QCOMPARE(core.needsWrite, written);

    const CliRunner::Result preview = cli(QStringLiteral("check --dry-run"));
    QVERIFY2(preview.code == 0,
        qPrintable(QStringLiteral("exit %1, stderr: %2").arg(preview.code).arg(QString::fromUtf8(preview.err))));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), sip);
    // The preview prints output exactly when there is something to write.
    QCOMPARE(preview.out.isEmpty(), !written);

    const CliRunner::Result run = cli(QStringLiteral("check"));
    QVERIFY2(
        run.code == 0, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(run.code).arg(QString::fromUtf8(run.err))));
    QCOMPARE(run.err, QByteArray());
    // Detected from the raw fixture bytes, so the details of kSip1251 are expected in its own
    // encoding.
    const DisplayText::Encoding encoding = DisplayText::detect(sip);
    QString rows;
    QString details;
    // Expected stdout has one tab-separated row per checked number (number, error count, empty
    // count, state), followed by a details block for each repaired row, in the same order.
    for (qsizetype r = 0; r < core.rows.size(); ++r) {
        const PeerBase::PeerCheck &row = core.rows[r];
        rows += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(QString::fromLatin1(core.number(row)))
                    .arg(row.errorCount)
                    .arg(row.emptyCount)
                    .arg(PeerBase::checkStateText(row));
        if (row.repaired())
            details += QStringLiteral("\nНомер %1\n%2\n")
                           .arg(QString::fromLatin1(core.number(row)), PeerBase::checkDetails(core, r, encoding));
    }
    QCOMPARE(QString::fromUtf8(run.out), rows + details);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), written ? base.render(core.edits) : sip);
}

void TestCliBase::filterAndExport_data()
{
    QTest::addColumn<QByteArray>("sip");
    QTest::addColumn<QStringList>("filter");
    // Empty means no filter, and the expected list is then every number.
    QTest::addColumn<QByteArray>("context"); // as the dialplan holds it; empty: no filter

    QTest::newRow("every number") << kSip << QStringList() << QByteArray();
    // 103 has two sections, office and then night, so it counts as night because its last context
    // line is night; 102's spaced "context = night" counts too.
    QTest::newRow("by context: the last context line decides")
        << kSip << words("--context night") << QByteArray("night");
    QTest::newRow("Windows-1251 context")
        << kSip1251 << QStringList { QStringLiteral("--context"), QString::fromUtf8("ночь") } << kNight1251.mid(1, 4);
    // kSip1251 has only office contexts, so night matches nothing and numbers should print an
    // empty output.
    QTest::newRow("a context no number has: empty list") << kSip1251 << words("--context night") << QByteArray("night");
}

void TestCliBase::filterAndExport()
{
    QFETCH(QByteArray, sip);
    QFETCH(QStringList, filter);
    QFETCH(QByteArray, context);

    TestFiles::write(QStringLiteral("sip.conf"), sip);
    const PeerBase::ParsedBase base(sip);
    const PeerBase::NumberList listed
        = context.isEmpty() ? base.numbers() : PeerBase::FilterByContext(base, base.numbers(), context);

    const CliRunner::Result numbers = cli(QStringLiteral("numbers"), filter);
    QVERIFY2(numbers.code == 0,
        qPrintable(QStringLiteral("exit %1, stderr: %2").arg(numbers.code).arg(QString::fromUtf8(numbers.err))));
    QCOMPARE(numbers.out, records(listed.toList()));

    // The preview leaves an earlier export as it was; the export replaces it.
    TestFiles::write(QStringLiteral("out.txt"), "old\n");
    // The preview must show a diff header for out.txt and the removal of its old line, while the
    // file itself stays "old\n".
    const CliRunner::Result preview = cli(QStringLiteral("export out.txt --dry-run"), filter);
    QVERIFY2(preview.code == 0,
        qPrintable(QStringLiteral("exit %1, stderr: %2").arg(preview.code).arg(QString::fromUtf8(preview.err))));
    QVERIFY(preview.out.contains("--- out.txt\n+++ out.txt\n"));
    QVERIFY(preview.out.contains("\n-old\n"));
    QCOMPARE(TestFiles::read(QStringLiteral("out.txt")), QByteArray("old\n"));
    const CliRunner::Result run = cli(QStringLiteral("export out.txt"), filter);
    QVERIFY2(
        run.code == 0, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(run.code).arg(QString::fromUtf8(run.err))));
    // The real export replaces the whole file with the core's rendering of the same list.
    QCOMPARE(TestFiles::read(QStringLiteral("out.txt")), PeerBase::exportNumberList(listed));
}

QTEST_GUILESS_MAIN(TestCliBase)
#include "tst_cli_base.moc"
