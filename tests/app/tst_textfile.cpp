#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QtTest>

class TestTextFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void writeEndsEveryLineWithCrLf();
    void readWriteKeepsForeignBytes();
    void failedWriteKeepsOldFile();
    void directoryIsNoFile();
    void readHookReportsFailure();
    void displayDecoding_data();
    void displayDecoding();
};

void TestTextFile::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("lone line end") << QByteArray("\n") << QList<QByteArray>{""};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("cr") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final line end") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("blank lines kept") << QByteArray("\r\n\r\na") << QList<QByteArray>{"", "", "a"};
    QTest::newRow("nul and high bytes") << QByteArray("a\0b\xff\n", 5) << QList<QByteArray>{QByteArray("a\0b\xff", 4)};
}

void TestTextFile::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(TextFile::splitLines(data), lines);
}

void TestTextFile::writeEndsEveryLineWithCrLf()
{
    WorkDir dir;
    QVERIFY(TextFile::writeLines(QStringLiteral("out.conf"), {"a", "", "b"}));
    QCOMPARE(TestFiles::read(QStringLiteral("out.conf")), QByteArray("a\r\n\r\nb\r\n"));
}

void TestTextFile::readWriteKeepsForeignBytes()
{
    WorkDir dir;
    // Windows-1251 comment, a NUL byte and a very long line come back unchanged.
    const QByteArray cp1251Comment("; \xcf\xf0\xe8\xe2\xe5\xf2");
    const QByteArray longLine(3 * 1024 * 1024, 'x');
    const QList<QByteArray> lines = {cp1251Comment, QByteArray("a\0b", 3), longLine};
    QVERIFY(TextFile::writeLines(QStringLiteral("f.conf"), lines));
    QList<QByteArray> back;
    QVERIFY(TextFile::readLines(QStringLiteral("f.conf"), &back));
    QCOMPARE(back, lines);
}

void TestTextFile::failedWriteKeepsOldFile()
{
    WorkDir dir;
    TestFiles::write(QStringLiteral("keep.conf"), "old\n");
    QDir().mkdir(QStringLiteral("keep.conf.dir"));
    QString error;
    // A path inside a missing folder cannot be written; the error says why.
    QVERIFY(!TextFile::writeLines(QStringLiteral("missing/keep.conf"), {"new"}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(TestFiles::read(QStringLiteral("keep.conf")), QByteArray("old\n"));
}

void TestTextFile::directoryIsNoFile()
{
    WorkDir dir;
    QDir().mkdir(QStringLiteral("sip.conf"));
    QVERIFY(!TextFile::isExistingFile(QStringLiteral("sip.conf")));
    QVERIFY(!TextFile::isExistingFile(QString()));
    TestFiles::write(QStringLiteral("x.conf"), "");
    QVERIFY(TextFile::isExistingFile(QStringLiteral("x.conf")));
}

void TestTextFile::readHookReportsFailure()
{
    TextFile::setReadHook([](const QString &, QByteArray *, QString *error) {
        *error = QStringLiteral("I/O error");
        return false;
    });
    QList<QByteArray> lines;
    QString error;
    QVERIFY(!TextFile::readLines(QStringLiteral("any"), &lines, &error));
    QCOMPARE(error, QStringLiteral("I/O error"));
    TextFile::setReadHook({});
}

void TestTextFile::displayDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("ascii") << QByteArray("context=office") << QStringLiteral("context=office") << true;
    QTest::newRow("utf8 cyrillic") << QByteArray("\xd0\x9e\xd1\x84\xd0\xb8\xd1\x81") << QStringLiteral("Офис") << true;
    QTest::newRow("cp1251 cyrillic") << QByteArray("\xce\xf4\xe8\xf1") << QStringLiteral("Офис") << false;
    QTest::newRow("cp1251 yo and unassigned byte") << QByteArray("\xa8\x98") << QString(QChar(0x0401)) + QChar(0x0098)
                                                   << false;
}

void TestTextFile::displayDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    const auto encoding = DisplayText::detect(bytes);
    QCOMPARE(encoding == DisplayText::Encoding::Utf8, utf8);
    QCOMPARE(DisplayText::decode(bytes), text);
    bool lossless = false;
    QCOMPARE(DisplayText::encode(text, encoding, &lossless), bytes);
    QVERIFY(lossless);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
