#include "dialplan/DialplanRules.h"

#include <QtTest>

class TestDialplanRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contextHeader_data();
    void contextHeader();
    void contextNamesKeepOrderAndDuplicates();
};

void TestDialplanRules::contextHeader_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isHeader");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("[office]") << true << QByteArray("office");
    QTest::newRow("general") << QByteArray("[general]") << false << QByteArray();
    QTest::newRow("general with blanks") << QByteArray("[ general ]") << false << QByteArray();
    QTest::newRow("General capitalised") << QByteArray("[General]") << true << QByteArray("General");
    QTest::newRow("globals") << QByteArray("[globals]") << true << QByteArray("globals");
    QTest::newRow("marked") << QByteArray("[default](+)") << true << QByteArray("default");
    QTest::newRow("macro") << QByteArray("[macro-dial]") << true << QByteArray("macro-dial");
    QTest::newRow("no closing bracket") << QByteArray("[broken") << true << QByteArray("");
    QTest::newRow("comment") << QByteArray("; [old]") << false << QByteArray();
    QTest::newRow("comment tight") << QByteArray(";[old]") << false << QByteArray();
    QTest::newRow("include") << QByteArray("#include other.conf") << false << QByteArray();
    QTest::newRow("exten") << QByteArray("exten => 100,1,Dial(SIP/100)") << false << QByteArray();
    QTest::newRow("blank indented") << QByteArray("   [office]") << true << QByteArray("office");
    QTest::newRow("tab indented") << QByteArray("\t[office]") << false << QByteArray();
    QTest::newRow("blank inside") << QByteArray("[my office]") << true << QByteArray("myoffice");
}

void TestDialplanRules::contextHeader()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isHeader);
    QFETCH(QByteArray, name);
    QByteArray got;
    QCOMPARE(DialplanRules::contextHeader(line, &got), isHeader);
    if (isHeader)
        QCOMPARE(got, name);
}

void TestDialplanRules::contextNamesKeepOrderAndDuplicates()
{
    const QList<QByteArray> lines = {"[general]", "[b]", "exten => 1,1,Noop", "[a]", "[b]", "[x"};
    QCOMPARE(DialplanRules::contextNames(lines), (QList<QByteArray>{"b", "a", "b", ""}));
}

QTEST_GUILESS_MAIN(TestDialplanRules)
#include "tst_dialplanrules.moc"
