/*
 * Checks that AmiAnswer, given one action id, picks the answer to that action out of a stream that
 * mixes events and other actions' answers. Each data row feeds its received lines one at a time.
 * An answer is complete only at its closing empty line, or at the end marker for a Follows answer.
 * The kept lines leave that terminator out, and each row also says whether the answer reports an
 * error.
 */
#include "ami/AmiAnswer.h"

#include <QtTest>

class TestAmiAnswer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picksOurAnswer_data();
    void picksOurAnswer();
};

void TestAmiAnswer::picksOurAnswer_data()
{
    QTest::addColumn<QList<QByteArray>>("received");
    QTest::addColumn<QList<QByteArray>>("answer");
    QTest::addColumn<bool>("error");

    // The expected answer for id 42 has no trailing empty line, because the collected lines never
    // include the terminator.
    const QList<QByteArray> ours = {"Response: Success", "ActionID: 42", "Message: Command output follows",
                                    "Output: done"};
    QTest::newRow("after events and another action's answer")
        << (QList<QByteArray>{"Event: FullyBooted", "Status: Fully Booted", "", "Response: Success",
                              "ActionID: 4", "Message: other", ""}
            + ours + QList<QByteArray>{"", "Event: Reload", ""})
        << ours << false;
    // Without its closing empty line the answer is still pending, so the expected list is empty,
    // meaning "not complete".
    QTest::newRow("not complete without its empty line") << ours << QList<QByteArray>() << false;
    QTest::newRow("refused")
        << QList<QByteArray>{"Response: Error", "ActionID: 42", "Message: No command provided", ""}
        << QList<QByteArray>{"Response: Error", "ActionID: 42", "Message: No command provided"} << true;
    // ActionID 421 begins with "42", so the id has to match as a whole value and not as a text
    // prefix.
    QTest::newRow("an id that only begins like ours")
        << QList<QByteArray>{"Response: Success", "ActionID: 421", ""} << QList<QByteArray>() << false;
    // An older exchange: raw output, empty lines in it, up to --END COMMAND--.
    const QList<QByteArray> follows = {"Response: Follows", "Privilege: Command", "ActionID: 42", "line 1", "",
                                       "line 3", "--END COMMAND--"};
    // The empty line inside the Follows output does not end the answer; only the end marker does,
    // and the event after it stays out.
    QTest::newRow("Response: Follows") << (follows + QList<QByteArray>{"", "Event: X", ""}) << follows << false;
}

void TestAmiAnswer::picksOurAnswer()
{
    QFETCH(QList<QByteArray>, received);
    QFETCH(QList<QByteArray>, answer);
    QFETCH(bool, error);

    // Fed line by line: the network may cut anywhere between lines.
    AmiAnswer collected(42);
    for (const QByteArray &line : received)
        collected.feed({line});
    // An empty expected answer in the data stands for an answer that must not be complete.
    QCOMPARE(collected.isComplete(), !answer.isEmpty());
    if (collected.isComplete()) {
        QCOMPARE(collected.lines(), answer);
        QCOMPARE(collected.isError(), error);
    }
}

QTEST_GUILESS_MAIN(TestAmiAnswer)
#include "tst_ami_answer.moc"
