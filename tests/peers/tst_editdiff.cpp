#include "peers/EditDiff.h"
#include "peers/PeerEdits.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace PeerBase;

Q_DECLARE_METATYPE(PeerBase::LineEdits)

namespace {

QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "line " + QByteArray::number(i) + '\n';
    return out;
}

// Ends each line, the last one included, with LF, which is the form patch writes its output in.
QByteArray lfLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + '\n';
    return out;
}

} // namespace

class TestEditDiff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appliesWithPatch_data();
    void appliesWithPatch();
    void exactForm();
};

void TestEditDiff::appliesWithPatch_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<LineEdits>("edits");
    QTest::addColumn<int>("hunks");

    const QByteArray twenty = numberedLines(20);
    QTest::newRow("one replaced line") << twenty << LineEdits{{9, 1, {"changed"}}} << 1;
    QTest::newRow("six unchanged lines between share a hunk")
        << twenty << LineEdits{{3, 1, {"a"}}, {10, 1, {"b"}}} << 1;
    QTest::newRow("seven do not") << twenty << LineEdits{{3, 1, {"a"}}, {11, 1, {"b"}}} << 2;
    QTest::newRow("removal at the top, insertion at the end")
        << twenty << LineEdits{{0, 2, {}}, {20, 0, {"new 1", "new 2"}}} << 2;
    QTest::newRow("insertion between lines") << twenty << LineEdits{{5, 0, {"x", "y"}}} << 1;
    // An empty base with one insertion still yields a single hunk.
    QTest::newRow("into an empty file") << QByteArray() << LineEdits{{0, 0, {"[100]", "type = friend", ""}}} << 1;
    QTest::newRow("emptying a file") << QByteArray("a\nb\n") << LineEdits{{0, 2, {}}} << 1;
    // Non-UTF-8 bytes, CR LF ends and a trailing tab must pass through the diff unchanged for
    // patch to apply it.
    QTest::newRow("Windows-1251 bytes and blanks kept")
        << QByteArray("; \xcf\xf0\xee\r\n[100]\r\ncontext = \xed\xee\xf7\xfc ; x\t\r\n")
        << LineEdits{{2, 1, {"context = \xe4\xe5\xed\xfc"}}} << 1;
    // Only the lines that differ count: equal lines at either end of an edit are context.
    QTest::newRow("edit with equal ends") << twenty << LineEdits{{4, 3, {"line 5", "middle", "line 7"}}} << 1;
    // An edit that puts back the same text changes nothing, so the diff is empty and has no
    // headers.
    QTest::newRow("line replaced by itself") << twenty << LineEdits{{4, 1, {"line 5"}}} << 0;
}

// The diff is checked the way a user would use it: patch applies it to the
// file's lines and gives the lines the write would give.
void TestEditDiff::appliesWithPatch()
{
    QFETCH(QByteArray, file);
    QFETCH(LineEdits, edits);
    QFETCH(int, hunks);

    const ParsedBase base(file);
    const QByteArray diff = unifiedDiff(base, edits, "sip.conf", "sip.conf");
    // Each hunk header follows the newline of the line before it, the "+++" header for the first
    // one, so counting "\n@@ " counts every hunk once.
    QCOMPARE(int(diff.count("\n@@ ")), hunks);
    if (hunks == 0) {
        QVERIFY(diff.isEmpty());
        return;
    }
    QVERIFY(diff.startsWith("--- sip.conf\n+++ sip.conf\n@@ "));

    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original"));
    const QString patchFile = dir.filePath(QStringLiteral("diff"));
    const QString result = dir.filePath(QStringLiteral("result"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // The original is written from base.lines() with LF ends, so patch sees the lines the diff was
    // made from, whatever line ends the source had.
    QVERIFY(write(original, lfLines(base.lines())));
    QVERIFY(write(patchFile, diff));
    QProcess patch;
    patch.start(QStringLiteral("patch"), {QStringLiteral("--batch"), QStringLiteral("--silent"), QStringLiteral("-o"),
                                          result, original, patchFile});
    // Waits at most 30 seconds for patch; a nonzero exit shows its error output as the failure
    // message.
    QVERIFY(patch.waitForFinished(30000));
    QVERIFY2(patch.exitCode() == 0, patch.readAllStandardError().constData());
    QFile out(result);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), lfLines(base.renderLines(edits)));
}

void TestEditDiff::exactForm()
{
    const ParsedBase base("[100]\r\nsecret=a\r\ncontext = office ; old\r\n\r\n[101]\r\ncontext=sales\r\n");
    const ContextChange change = ChangePeerContext(base, "100", "night");
    QCOMPARE(unifiedDiff(base, change.edits, "a/sip.conf", "b/sip.conf", 1),
             QByteArray("--- a/sip.conf\n"
                        "+++ b/sip.conf\n"
                        "@@ -2,3 +2,3 @@\n"
                        " secret=a\n"
                        "-context = office ; old\n"
                        "+context = night\n"
                        " \n"));
    // A one-line range is written without its count, an empty one names the line before it.
    const ParsedBase one("a\n");
    QCOMPARE(unifiedDiff(one, {{1, 0, {"b"}}}, "x", "x", 0), QByteArray("--- x\n+++ x\n@@ -1,0 +2 @@\n+b\n"));
}

QTEST_GUILESS_MAIN(TestEditDiff)
#include "tst_editdiff.moc"
