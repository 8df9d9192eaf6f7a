// The check inside every write of a data file: new errors refuse the write and
// leave the file as it was; errors the file already had, and warnings, do not.
#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <unistd.h>

// Each slot commits content through DataWrite::commit to a file in a WorkDir, then checks the
// Outcome fields written, refused(), newErrors, warnings and newWarnings against the bytes left on
// disk.
class TestDataWrite : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function; the empty options callback undoes setCheckOptions from
    // ftpModeLeavesIncludes, so later tests check with the default options.
    void cleanup();
    void newErrorsRefuse_data();
    void newErrorsRefuse();
    void warningsAreWritten();
    void refusalSaysTheErrors();
    void ftpModeLeavesIncludes();
    void keptReportFollowsTheFile();
    void streamedWriteIsChecked_data();
    void streamedWriteIsChecked();
};

void TestDataWrite::cleanup()
{
    DataWrite::setCheckOptions({});
}

void TestDataWrite::newErrorsRefuse_data()
{
    QTest::addColumn<DataWrite::FileKind>("kind");
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("newErrors");

    const QByteArray base = "[general]\n[t](!)\ntype=friend\n[100](t)\n[101](t)\n";
    QTest::newRow("sound change") << DataWrite::FileKind::Sip << base << base + "[102](t)\n" << 0;
    // Dropping [t] leaves [100](t) and [101](t) each naming a missing template: two new errors,
    // one per section.
    QTest::newRow("template of others deleted")
        << DataWrite::FileKind::Sip << base << QByteArray("[general]\n[100](t)\n[101](t)\n") << 2;
    // The unclosed [102 was in the old file; the lines added above it move it down, yet it still
    // counts as old, so 0 new errors.
    QTest::newRow("old error moved by lines above")
        << DataWrite::FileKind::Sip << base + "[102\n" << "; note\n" + base + "[099](t)\n[102\n" << 0;
    // Old errors are matched by count: the old file has one unclosed [102 and the new one has two,
    // so one of them is new and the write is refused.
    QTest::newRow("old error twice") << DataWrite::FileKind::Sip << base + "[102\n" << base + "[102\n[102\n" << 1;
    QTest::newRow("new file with an error") << DataWrite::FileKind::Sip << QByteArray() << base + "[x\n" << 1;
    QTest::newRow("dialplan: unclosed comment")
        << DataWrite::FileKind::Dialplan << QByteArray("[a]\nexten => s,1,NoOp\n")
        << QByteArray("[a]\n;-- off\nexten => s,1,NoOp\n") << 1;
    QTest::newRow("pjsip: second aor of a name")
        << DataWrite::FileKind::Pjsip << QByteArray("[100]\ntype=aor\n")
        << QByteArray("[100]\ntype=aor\n[100]\ntype=aor\n") << 1;
}

void TestDataWrite::newErrorsRefuse()
{
    QFETCH(DataWrite::FileKind, kind);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, newErrors);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("data.conf"));
    // An empty before leaves the path missing, so the new-file row commits to a file that does not
    // exist yet.
    if (!before.isEmpty())
        TestFiles::write(path, before);
    const DataWrite::Outcome outcome = DataWrite::commit({path, kind}, after);
    QCOMPARE(outcome.newErrors.size(), newErrors);
    // written and refused() always disagree here, decided by whether any new error was found.
    QCOMPARE(outcome.written, newErrors == 0);
    QCOMPARE(outcome.refused(), newErrors > 0);
    if (newErrors) {
        QCOMPARE(outcome.reason, DataWrite::refusal());
        // The file is as it was (or still missing).
        QCOMPARE(TextFile::isExistingFile(path), !before.isEmpty());
        if (!before.isEmpty())
            QCOMPARE(TestFiles::read(path), before);
    } else {
        QCOMPARE(TestFiles::read(path), after);
    }
}

void TestDataWrite::warningsAreWritten()
{
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("sip.conf"));
    TestFiles::write(path, "[100]\ntype=friend\nhots=1\n");
    const DataWrite::Outcome outcome = DataWrite::commit(path, "[100]\ntype=friend\nhots=1\n[101]\nhost=dynamic\n");
    QVERIFY(outcome.written);
    QCOMPARE(outcome.warnings.size(), 2);
    QCOMPARE(outcome.newWarnings.size(), 1);
    QCOMPARE(outcome.newWarnings[0].line, 4);
    QCOMPARE(DataWrite::warningSummary(outcome), QStringLiteral("Новых предупреждений проверки: 1"));
}

void TestDataWrite::refusalSaysTheErrors()
{
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("sip.conf"));
    TestFiles::write(path, "[general]\n");
    QByteArray content = "[general]\n";
    for (int i = 0; i < 25; ++i)
        content += "[" + QByteArray::number(100 + i) + "\n";
    const DataWrite::Outcome outcome = DataWrite::commit(path, content);
    const QStringList lines = DataWrite::refusalDetails(outcome).split(QLatin1Char('\n'));
    // Only 20 errors are listed, and one more line counts the rest: 25 errors give 20 lines plus
    // one for the remaining 5, 21 in all.
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.first(), QStringLiteral("строка 2: нет закрывающей «]»: Asterisk не примет файл"));
    QCOMPARE(lines.last(), QStringLiteral("… и ещё 5"));
}

void TestDataWrite::ftpModeLeavesIncludes()
{
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("extensions.conf"));
    const QByteArray content = "#include on-the-exchange.conf\n[a]\nexten => s,1,NoOp\n";
    QVERIFY(DataWrite::commit({path, DataWrite::FileKind::Dialplan}, content).refused());
    // The callback receives each Request and returns the options for that check; here every
    // request gets includes NotChecked.
    DataWrite::setCheckOptions([](const DataWrite::Request &) {
        ConfigCheck::Options options;
        options.includes = ConfigCheck::Options::Includes::NotChecked;
        return options;
    });
    const DataWrite::Outcome outcome = DataWrite::commit({path, DataWrite::FileKind::Dialplan}, content);
    QVERIFY(outcome.written);
    QCOMPARE(outcome.warnings.size(), 1); // said once: the included files are not checked
}

void TestDataWrite::keptReportFollowsTheFile()
{
    // After a write, the next one compares with what was written; a change
    // from outside is read again.
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("sip.conf"));
    QVERIFY(DataWrite::commit(path, "[general]\n[100\n").refused());
    // Put on disk from outside, the same unclosed [100 is now an old error.
    TestFiles::write(path, "[general]\n[100\n");
    QVERIFY(DataWrite::commit(path, "[general]\n[100\n[101]\ntype=friend\n").written);
    TestFiles::write(path, "[general]\n");
    // Compared with the file as it is now, [100 is new again and the write is refused; comparing
    // with the last written content would have let it pass.
    QVERIFY(DataWrite::commit(path, "[general]\n[100\n").refused());
}

void TestDataWrite::streamedWriteIsChecked_data()
{
    QTest::addColumn<bool>("inPlace"); // a second hard link keeps the file from being replaced by a rename
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("written");
    const QByteArray sound = "[general]\r\n[100]\r\ntype=friend\r\n[101]\r\ntype=friend\r\n";
    const QByteArray broken = "[general]\r\n[100]\r\ntype=friend\r\n[101\r\ntype=friend\r\n";
    QTest::newRow("rename, sound") << false << sound << true;
    QTest::newRow("rename, refused") << false << broken << false;
    QTest::newRow("in place, sound") << true << sound << true;
    QTest::newRow("in place, refused") << true << broken << false;
}

void TestDataWrite::streamedWriteIsChecked()
{
    // The content comes in pieces cut anywhere, even inside a CR LF; the
    // check sees the same bytes the file gets, and a refusal leaves neither a
    // changed file nor a temporary one.
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, after);
    QFETCH(bool, written);
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("sip.conf"));
    const QByteArray before = "[general]\r\n[100]\r\ntype=friend\r\n";
    TestFiles::write(path, before);
    const QByteArray other = QFile::encodeName(dir.file(QStringLiteral("other")));
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(), other.constData()) == 0);
    int calls = 0;
    const DataWrite::Outcome outcome = DataWrite::commit(path, [&](ByteSink &sink) {
        ++calls;
        // Seven-byte pieces: in broken the CR of the last line is byte 48 and its LF byte 49, so
        // the boundary at 49 falls inside that CR LF and the last piece is the lone LF.
        for (qsizetype at = 0; at < after.size(); at += 7)
            sink.put(after.constData() + at, std::min<qsizetype>(7, after.size() - at));
    });
    QCOMPARE(outcome.written, written);
    QCOMPARE(outcome.refused(), !written);
    QCOMPARE(TestFiles::read(path), written ? after : before);
    // Hidden files count too, so a temporary file left behind would raise the count above 1, or
    // above 2 with the link.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), inPlace ? 2 : 1);
    // The callback must give the same bytes on every run: an in-place write that goes through runs
    // it twice, every other case once.
    QCOMPARE(calls, inPlace && written ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestDataWrite)
#include "tst_datawrite.moc"
