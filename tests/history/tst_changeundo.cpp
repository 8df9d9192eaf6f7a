// Taking a change back out of a file that changed since: a three-way merge
// over lines, or the first line where it meets a later change.
#include "history/ChangeUndo.h"

#include <QtTest>

class TestChangeUndo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void undo_data();
    void undo();
};

void TestChangeUndo::undo_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("expected"); // the merged file; empty when it is refused
    QTest::addColumn<int>("conflictLine");
    QTest::addColumn<QByteArray>("conflictText");

    const QByteArray base = "[101]\r\ncontext=office\r\nhost=dynamic\r\n\r\n[102]\r\ncontext=office\r\n\r\n[103]\r\n"
                            "context=office\r\n";
    QByteArray switched = base;
    switched.replace("[102]\r\ncontext=office", "[102]\r\ncontext=sales");

    QTest::newRow("nothing since") << base << switched << switched << base << 0 << QByteArray();
    QByteArray laterOther = switched;
    laterOther.replace("[103]\r\ncontext=office", "[103]\r\ncontext=night");
    QByteArray expectedOther = base;
    expectedOther.replace("[103]\r\ncontext=office", "[103]\r\ncontext=night");
    QTest::newRow("another number changed since") << base << switched << laterOther << expectedOther << 0 << QByteArray();
    QByteArray laterNext = switched;
    laterNext.replace("host=dynamic", "host=10.0.0.1");
    QByteArray expectedNext = base;
    expectedNext.replace("host=dynamic", "host=10.0.0.1");
    QTest::newRow("line next to it changed since") << base << switched << laterNext << expectedNext << 0 << QByteArray();
    QByteArray added = switched + "\r\n[104]\r\ncontext=sales\r\n";
    QTest::newRow("lines added at the end since") << base << switched << added << base + "\r\n[104]\r\ncontext=sales\r\n"
                                                  << 0 << QByteArray();
    QByteArray inserted = switched;
    inserted.replace("[101]", "; head\r\n[101]");
    QByteArray expectedInserted = base;
    expectedInserted.replace("[101]", "; head\r\n[101]");
    QTest::newRow("lines inserted above since") << base << switched << inserted << expectedInserted << 0 << QByteArray();

    QByteArray again = switched;
    again.replace("[102]\r\ncontext=sales", "[102]\r\ncontext=night");
    QTest::newRow("same line changed since") << base << switched << again << QByteArray() << 6
                                             << QByteArray("context=night");
    QByteArray deleted = switched;
    deleted.replace("[102]\r\ncontext=sales\r\n", "");
    QTest::newRow("its lines deleted since") << base << switched << deleted << QByteArray() << 5 << QByteArray();

    // An added number taken back out, with a later number added after it.
    const QByteArray withNew = base + "\r\n[104]\r\ncontext=office\r\n";
    QTest::newRow("added number removed again")
        << base << withNew << withNew + "\r\n[105]\r\n" << base + "\r\n[105]\r\n" << 0 << QByteArray();
    // Two programs inserting at the same place: which order is not for the merge to guess.
    QTest::newRow("insertions at one place") << base << withNew << base + "\r\n[105]\r\ncontext=office\r\n"
                                             << QByteArray() << 11 << QByteArray("[105]");

    // Bytes stay as they are: LF and CR LF mixed, no line end at the end.
    const QByteArray mixed = "a\nb\r\nc";
    QTest::newRow("line ends kept") << mixed << QByteArray("a\nB\r\nc") << QByteArray("a\nB\r\nC")
                                    << QByteArray("a\nb\r\nC") << 0 << QByteArray();
    QTest::newRow("change of the last line without line end")
        << mixed << QByteArray("a\nb\r\nC") << QByteArray("A\nb\r\nC") << QByteArray("A\nb\r\nc") << 0 << QByteArray();
    // Undone by hand already: nothing left to do, nothing refused.
    QTest::newRow("already undone") << base << switched << base << base << 0 << QByteArray();
}

void TestChangeUndo::undo()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, expected);
    QFETCH(int, conflictLine);
    QFETCH(QByteArray, conflictText);

    ChangeUndo::Result result;
    QString error;
    QVERIFY2(ChangeUndo::undo(before, after, current, &result, &error), qPrintable(error));
    QCOMPARE(result.merged, !expected.isEmpty());
    QCOMPARE(result.content, expected);
    QCOMPARE(result.conflictLine, qsizetype(conflictLine));
    QCOMPARE(result.conflictText, conflictText);
}

QTEST_GUILESS_MAIN(TestChangeUndo)
#include "tst_changeundo.moc"
