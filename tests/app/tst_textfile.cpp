/*
 * Tests the text-file layer and the display text on top of it. TextFile splits bytes into lines at
 * LF, CR LF or a lone CR. When reading, it drops a leading UTF-8 mark and refuses UTF-16 and
 * UTF-32 marks. It ends every written line with CR LF and turns errno values into Russian reasons
 * that are put into messages naming the file. DisplayText picks UTF-8 or Windows-1251 for a whole
 * file, decodes for display and encodes back, refusing characters the encoding cannot hold;
 * DataFiles copies listed files into a folder. The read-hook test changes TextFile's reading for
 * the whole process and sets it back at its end.
 */
#include "app/DataFiles.h"
#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class TestTextFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void byteOrderMark_data();
    void byteOrderMark();
    void writeEndsEveryLineWithCrLf();
    void readWriteKeepsForeignBytes();
    void failedWriteKeepsOldFile();
    void directoryIsNoFile();
    void readHookReportsFailure();
    void displayDecoding_data();
    void displayDecoding();
    void encodingRefusesWhatItCannotHold_data();
    void encodingRefusesWhatItCannotHold();
    void oneEncodingForTheWholeFile();
    void errorReasons_data();
    void errorReasons();
    void errorsNameFileAndReason();
    void copyDataFiles();
};

void TestTextFile::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");

    // Empty input gives no lines, while a lone line end gives one empty line, so a final line end
    // never adds a trailing empty line.
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("lone line end") << QByteArray("\n") << QList<QByteArray>{""};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    // A lone CR ends a line just as LF does.
    QTest::newRow("cr") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final line end") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    // Only CR followed by LF is one line end; LF followed by CR is two, so an empty line comes
    // between a and b.
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("blank lines kept") << QByteArray("\r\n\r\na") << QList<QByteArray>{"", "", "a"};
    // The explicit length 5 keeps the NUL inside the array instead of ending the literal there;
    // NUL and high bytes stay in the line.
    QTest::newRow("nul and high bytes") << QByteArray("a\0b\xff\n", 5) << QList<QByteArray>{QByteArray("a\0b\xff", 4)};
}

void TestTextFile::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(TextFile::splitLines(data), lines);
}

void TestTextFile::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lines"); // joined by '|'; empty when refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("UTF-8 mark dropped") << QByteArray("\xef\xbb\xbf" "101\r\n102\r\n") << QByteArray("101|102")
                                         << QString();
    // The same three bytes after the start are ordinary content and stay in the second line.
    QTest::newRow("no mark") << QByteArray("101\n\xef\xbb\xbf") << QByteArray("101|\xef\xbb\xbf") << QString();
    // UTF-16 and UTF-32 rows give explicit lengths because of their NUL bytes; the refusal column
    // is the encoding name expected in the error.
    QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe" "1\0" "0\0", 6) << QByteArray() << QStringLiteral("UTF-16 LE");
    QTest::newRow("UTF-16 BE") << QByteArray("\xfe\xff\0" "1", 4) << QByteArray() << QStringLiteral("UTF-16 BE");
    // The UTF-32 LE mark begins with the two bytes of the UTF-16 LE mark, so this row checks that
    // the longer mark is the one reported.
    QTest::newRow("UTF-32 LE") << QByteArray("\xff\xfe\0\0" "1\0\0\0", 8) << QByteArray()
                               << QStringLiteral("UTF-32 LE");
}

// Lists, templates and settings files a person wrote in a Windows editor.
void TestTextFile::byteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lines);
    QFETCH(QString, refusal);
    WorkDir dir;
    TestFiles::write(QStringLiteral("list.txt"), bytes);
    QList<QByteArray> read;
    QString error;
    // readTextLines must return true exactly when no refusal is expected.
    QCOMPARE(TextFile::readTextLines(QStringLiteral("list.txt"), &read, &error), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QCOMPARE(read, lines.split('|'));
        return;
    }
    // The error is a fixed sentence with the refused encoding's name inserted, and is checked only
    // for refused rows.
    QCOMPARE(error, QStringLiteral("файл в кодировке ") + refusal
                        + QStringLiteral("; сохраните его в кодировке UTF-8 или Windows-1251"));
}

void TestTextFile::writeEndsEveryLineWithCrLf()
{
    WorkDir dir;
    QVERIFY(TextFile::writeLines(QStringLiteral("out.conf"), {"a", "", "b"}));
    // The blank line and the last line also get CR LF, so three lines give a\r\n\r\nb\r\n.
    QCOMPARE(TestFiles::read(QStringLiteral("out.conf")), QByteArray("a\r\n\r\nb\r\n"));
}

void TestTextFile::readWriteKeepsForeignBytes()
{
    WorkDir dir;
    // Windows-1251 comment, a NUL byte and a very long line come back unchanged.
    const QByteArray cp1251Comment("; \xcf\xf0\xe8\xe2\xe5\xf2");
    // 3 * 1024 * 1024 = 3145728 bytes on one line, so reading must not cut lines at any shorter
    // length.
    const QByteArray longLine(3 * 1024 * 1024, 'x');
    // The explicit length 3 keeps the NUL inside the line.
    const QList<QByteArray> lines = {cp1251Comment, QByteArray("a\0b", 3), longLine};
    QVERIFY(TextFile::writeLines(QStringLiteral("f.conf"), lines));
    QList<QByteArray> back;
    QVERIFY(TextFile::readLines(QStringLiteral("f.conf"), &back));
    // writeLines adds CR LF and readLines removes it again, so the list comes back equal, bytes
    // included.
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
    // The existing file of the same name, with its LF ending, stays byte for byte as it was.
    QCOMPARE(TestFiles::read(QStringLiteral("keep.conf")), QByteArray("old\n"));
}

void TestTextFile::directoryIsNoFile()
{
    WorkDir dir;
    QDir().mkdir(QStringLiteral("sip.conf"));
    // A directory with a file's name does not count as an existing file, and neither does an empty
    // path.
    QVERIFY(!TextFile::isExistingFile(QStringLiteral("sip.conf")));
    QVERIFY(!TextFile::isExistingFile(QString()));
    TestFiles::write(QStringLiteral("x.conf"), "");
    // An empty file still counts as existing.
    QVERIFY(TextFile::isExistingFile(QStringLiteral("x.conf")));
}

void TestTextFile::readHookReportsFailure()
{
    // The hook takes over every TextFile read that follows; it gets the path, the buffer and the
    // error text, and returns false to report failure.
    TextFile::setReadHook([](const QString &, QByteArray *, QString *error) {
        *error = QStringLiteral("I/O error");
        return false;
    });
    QList<QByteArray> lines;
    QString error;
    // readLines passes the hook's error text on unchanged and returns false.
    QVERIFY(!TextFile::readLines(QStringLiteral("any"), &lines, &error));
    QCOMPARE(error, QStringLiteral("I/O error"));
    // Clearing the hook with an empty function, so the tests after this one read real files again.
    TextFile::setReadHook({});
}

void TestTextFile::displayDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Whether detect must choose UTF-8 for these bytes.
    QTest::addColumn<bool>("utf8");

    // Plain ASCII is taken as UTF-8.
    QTest::newRow("ascii") << QByteArray("context=office") << QStringLiteral("context=office") << true;
    QTest::newRow("utf8 cyrillic") << QByteArray("\xd0\x9e\xd1\x84\xd0\xb8\xd1\x81") << QStringLiteral("Офис") << true;
    // The same word in Windows-1251 bytes decodes to the same text, with detect choosing
    // Windows-1251.
    QTest::newRow("cp1251 cyrillic") << QByteArray("\xce\xf4\xe8\xf1") << QStringLiteral("Офис") << false;
    // Bytes that only look like UTF-8 are not taken as UTF-8: decoded they would not come back.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("АЇ") << false;
    // A surrogate code point in three bytes is not valid UTF-8, so each byte decodes as one
    // Windows-1251 character.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("н\u00a0Ђ") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("фђЂЂ") << false;
    // A byte with no Windows-1251 letter is expected as the control character of the same value,
    // U+0098, so encoding gives the byte back.
    QTest::newRow("cp1251 yo and unassigned byte") << QByteArray("\xa8\x98") << QString(QChar(0x0401)) + QChar(0x0098)
                                                   << false;
}

void TestTextFile::displayDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    // detect chooses from the whole buffer; decode and encode must then use that choice.
    const auto encoding = DisplayText::detect(bytes);
    QCOMPARE(encoding == DisplayText::Encoding::Utf8, utf8);
    QCOMPARE(DisplayText::decode(bytes, encoding), text);
    // Detecting over the split lines must agree with detecting over the whole buffer.
    QCOMPARE(DisplayText::detect(TextFile::splitLines(bytes)), encoding);
    QByteArray back;
    // Encoding the decoded text must give back the original bytes, so decoding loses nothing for
    // any row.
    QVERIFY(DisplayText::encode(text, encoding, &back));
    QCOMPARE(back, bytes);
}

void TestTextFile::encodingRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("refused");

    // Ω has no Windows-1251 byte.
    QTest::newRow("cp1251: greek letter") << QStringLiteral("офис-Ω") << false << QStringLiteral("Ω");
    // € is expected to encode, and only the first character that cannot be held, Ω, is named, not
    // the one after it.
    QTest::newRow("cp1251: the first of two") << QStringLiteral("a€Ωあ") << false << QStringLiteral("Ω");
    // A character outside the BMP is two UTF-16 units, and must be named whole rather than as half
    // of the pair.
    QTest::newRow("cp1251: emoji as one character")
        << (QStringLiteral("x") + QString::fromUcs4(U"\U0001F600")) << false << QString::fromUcs4(U"\U0001F600");
    // UTF-8 holds every character, but a lone surrogate is no character, so even UTF-8 refuses it.
    QTest::newRow("utf8: lone surrogate") << (QStringLiteral("ok") + QChar(0xD800) + QStringLiteral("z")) << true
                                          << QString(QChar(0xD800));
}

void TestTextFile::encodingRefusesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    QFETCH(QString, refused);
    const auto encoding = utf8 ? DisplayText::Encoding::Utf8 : DisplayText::Encoding::Cp1251;
    // The output is filled beforehand to show that a refused encode leaves it as it was.
    QByteArray out("untouched");
    QString named;
    QVERIFY(!DisplayText::encode(text, encoding, &out, &named));
    QCOMPARE(named, refused);
    QCOMPARE(out, QByteArray("untouched"));
    // For every row, including the emoji and the lone surrogate, the refusal message must contain
    // no '?'.
    QVERIFY(!DisplayText::refusal(named, encoding, QStringLiteral("sip.conf")).contains(QLatin1Char('?')));

    // The message puts the character in guillemets, then its code point as U+ with four hex
    // digits, then the file name and the encoding name.
    QCOMPARE(DisplayText::refusal(QStringLiteral("Ω"), DisplayText::Encoding::Cp1251, QStringLiteral("sip.conf")),
             QStringLiteral("Символ «Ω» (U+03A9) нельзя записать в файл sip.conf: файл в кодировке Windows-1251."));
}

void TestTextFile::oneEncodingForTheWholeFile()
{
    // One Windows-1251 line makes the whole file Windows-1251, also for a line
    // that on its own would read as UTF-8.
    const QList<QByteArray> lines = {"; \xcf\xf0\xee\xe4\xe0\xe6\xe8", "\xd0\x9e"};
    // detect returns a single encoding for the whole list of lines.
    const auto encoding = DisplayText::detect(lines);
    QCOMPARE(encoding, DisplayText::Encoding::Cp1251);
    // decodeLines joins the decoded lines with '\n' and adds no final line end; the second line's
    // two bytes become two Windows-1251 characters.
    QCOMPARE(DisplayText::decodeLines(lines, encoding), QStringLiteral("; Продажи\nРћ"));
}

void TestTextFile::errorReasons_data()
{
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");

    // EACCES and EPERM give the same reason, whether reading or writing.
    QTest::newRow("permission") << int(EACCES) << false << QStringLiteral("нет доступа");
    QTest::newRow("not permitted") << int(EPERM) << true << QStringLiteral("нет доступа");
    // ENOENT depends on the direction: a missing file when reading, a missing folder when writing.
    QTest::newRow("no file") << int(ENOENT) << false << QStringLiteral("файл не найден");
    QTest::newRow("no folder") << int(ENOENT) << true << QStringLiteral("папка не найдена");
    QTest::newRow("disk full") << int(ENOSPC) << true << QStringLiteral("нет места на диске");
    QTest::newRow("read-only") << int(EROFS) << true << QStringLiteral("файловая система только для чтения");
    QTest::newRow("folder") << int(EISDIR) << false << QStringLiteral("это папка");
    // Any other errno falls back to the system's strerror text, so this row's expectation follows
    // the locale the test runs under.
    QTest::newRow("other") << int(EIO) << false << QString::fromLocal8Bit(strerror(EIO));
}

void TestTextFile::errorReasons()
{
    QFETCH(int, errorNumber);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QCOMPARE(TextFile::reasonFor(errorNumber, writing), reason);
}

void TestTextFile::errorsNameFileAndReason()
{
    WorkDir dir;
    QDir().mkdir(QStringLiteral("folder"));
    QString reason;
    QByteArray data;
    // readAll gives only the reason, and cannotRead puts the file name in front of it.
    QVERIFY(!TextFile::readAll(QStringLiteral("missing.conf"), &data, &reason));
    QCOMPARE(TextFile::cannotRead(QStringLiteral("missing.conf"), reason),
             QStringLiteral("Не удается прочитать файл missing.conf: файл не найден"));
    // A directory gives the folder reason when read and, below, when written.
    QVERIFY(!TextFile::readAll(QStringLiteral("folder"), &data, &reason));
    QCOMPARE(reason, QStringLiteral("это папка"));
    QVERIFY(!TextFile::writeAll(QStringLiteral("folder"), "x", &reason));
    QCOMPARE(TextFile::cannotWrite(QStringLiteral("folder"), reason),
             QStringLiteral("Не удается записать файл folder: это папка"));
    // Writing under folders that do not exist gives the folder reason, like ENOENT with writing
    // true.
    QVERIFY(!TextFile::writeAll(QStringLiteral("no/such/dir/x.conf"), "x", &reason));
    QCOMPARE(reason, QStringLiteral("папка не найдена"));
    // An empty reason leaves the message as it is, with nothing appended.
    QCOMPARE(TextFile::withReason(QStringLiteral("Не удается открыть файл: sip.conf"), QString()),
             QStringLiteral("Не удается открыть файл: sip.conf"));
}

void TestTextFile::copyDataFiles()
{
    WorkDir dir;
    QDir().mkdir(QStringLiteral("etc"));
    // Mixed CR LF and LF endings and non-ASCII bytes, so the copy must be byte for byte.
    const QByteArray sip("[100]\r\ncontext=\xce\xf4\xe8\xf1\n");
    TestFiles::write(QStringLiteral("etc/sip.conf"), sip);
    // A plain file whose name is used below as the target folder.
    TestFiles::write(QStringLiteral("backup-old"), "x");

    // A configured path is copied under its last component; a missing file is skipped.
    const QString fullPath = dir.file(QStringLiteral("etc/sip.conf"));
    // An absolute path is copied under its file name; the missing gone.conf does not make the
    // result fail.
    DataFiles::CopyResult result = DataFiles::copyInto(QStringLiteral("backup"), {fullPath, QStringLiteral("gone.conf")});
    QVERIFY(result.ok());
    QCOMPARE(TestFiles::read(QStringLiteral("backup/sip.conf")), sip);
    // The skipped file leaves nothing behind, so the folder holds sip.conf only.
    QCOMPARE(QDir(QStringLiteral("backup")).entryList(QDir::Files), QStringList{QStringLiteral("sip.conf")});

    // A newer state replaces the copy.
    TestFiles::write(QStringLiteral("etc/sip.conf"), "[101]\r\n");
    // A second copy into the same folder overwrites the earlier one.
    QVERIFY(DataFiles::copyInto(QStringLiteral("backup"), {fullPath}).ok());
    QCOMPARE(TestFiles::read(QStringLiteral("backup/sip.conf")), QByteArray("[101]\r\n"));

    // No data file at all still makes the folder.
    QVERIFY(DataFiles::copyInto(QStringLiteral("ftpsession"), {}).ok());
    QVERIFY(QFileInfo(QStringLiteral("ftpsession")).isDir());

    // A file in the folder's place: nothing is copied.
    result = DataFiles::copyInto(QStringLiteral("backup-old"), {fullPath});
    // A plain file stands where the folder would go, so no folder is made.
    QVERIFY(!result.folderMade);
    // folderError only builds the message: the folder name in double quotes after a fixed text.
    QCOMPARE(DataFiles::folderError(QStringLiteral("backup")), QStringLiteral("Ошибка создания каталога \"backup\""));
    // The file in the folder's place keeps its content.
    QCOMPARE(TestFiles::read(QStringLiteral("backup-old")), QByteArray("x"));

    // A copy that cannot be written is named with its reason.
    QDir().mkpath(QStringLiteral("busy/sip.conf"));
    result = DataFiles::copyInto(QStringLiteral("busy"), {fullPath});
    // Each failed copy adds one message built like cannotWrite, naming the target path and the
    // folder reason.
    QCOMPARE(result.errors,
             QStringList{QStringLiteral("Не удается записать файл busy/sip.conf: это папка")});
}

// The tests need no GUI, so the runner creates only a core application.
QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
