/*
 * Tests saving and loading peer templates whose password line is sealed with a per-user key file.
 * init gives each test a fresh WorkDir, and keyPath places the key inside it.
 * TemplateSecret::loadKey reads the 32-byte key or creates it, SaveTemplate and LoadTemplate work
 * on files, and renderTemplate and parseTemplate work on bytes with the key passed in. The tests
 * check the line layout, line ends, encodings and byte order marks. They also check that a
 * password which cannot be unsealed is flagged while the other lines still read.
 */
#include "peers/PeerTemplate.h"
#include "peers/TemplateSecret.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>

using namespace PeerTemplates;

class TestPeerTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keyMadeOnFirstUse();
    void sealedPasswordRoundTrip();
    void fileLines_data();
    void fileLines();
    void unreadablePassword_data();
    void unreadablePassword();
    void saveFailure();
    void byteOrderMarkSkipped();

private:
    // Owned by the test object: it is created in init and deleted in cleanup, so no key file
    // carries over between tests.
    WorkDir *m_dir = nullptr;
    QString keyPath() const { return m_dir->file(QStringLiteral("config/Vestaro/template.key")); }
};

void TestPeerTemplate::init()
{
    m_dir = new WorkDir;
}

void TestPeerTemplate::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestPeerTemplate::keyMadeOnFirstUse()
{
    QByteArray key;
    QString error;
    // Without the create flag a missing key fails; with it, the key is made.
    QVERIFY(!TemplateSecret::loadKey(keyPath(), false, &key, &error));
    QVERIFY(TemplateSecret::loadKey(keyPath(), true, &key, &error));
    QCOMPARE(key.size(), 32);
    // Mode 0600 in a folder of mode 0700.
    const int groupOrOther = 0x0077;
    // Qt's permission flags: ReadOwner 0x4000 + WriteOwner 0x2000 + ReadUser 0x0400 + WriteUser
    // 0x0200 = 0x6600, and every other bit must be clear.
    QCOMPARE(int(QFileInfo(keyPath()).permissions()) & 0x7777, 0x6600);
    // The 0x0077 mask covers the group and other bits of the key's folder, which must all be
    // clear.
    QCOMPARE(int(QFileInfo(QFileInfo(keyPath()).absolutePath()).permissions()) & groupOrOther, 0);

    QByteArray again;
    // A second load with create allowed returns the same key instead of making a new one.
    QVERIFY(TemplateSecret::loadKey(keyPath(), true, &again, &error));
    QCOMPARE(again, key);

    // A key file of the wrong length is refused, and the error names its path.
    TestFiles::write(keyPath(), "short");
    QVERIFY(!TemplateSecret::loadKey(keyPath(), true, &again, &error));
    QVERIFY(error.contains(keyPath()));
}

void TestPeerTemplate::sealedPasswordRoundTrip()
{
    PeerTemplate t;
    t.password = QStringLiteral("Пароль1");
    t.context = QStringLiteral("office");
    // The chained assignment sets all three fields to "no".
    t.nat = t.canreinvite = t.numberAsUser = QStringLiteral("no");
    const QString path = m_dir->file(QStringLiteral("t.txt"));
    QString error;
    QVERIFY2(SaveTemplate(path, t, keyPath(), &error), qPrintable(error));

    const QByteArray bytes = TestFiles::read(path);
    QVERIFY(!bytes.contains(t.password.toUtf8()));
    // Sealed: no line is the password, one is the sealed text (whose last
    // character is as random as the rest).
    const QList<QByteArray> lines = bytes.split('\n');
    QVERIFY(std::none_of(lines.cbegin(), lines.cend(),
                         [&t](const QByteArray &line) { return line.trimmed() == t.password.toUtf8(); }));
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                        [](const QByteArray &line) { return line.startsWith("vestaro-sealed:1:"); }));
    // The remaining lines are plain and end in CRLF: the context, two empty fields, then the three
    // "no" values.
    QVERIFY(bytes.endsWith("\r\noffice\r\n\r\n\r\nno\r\nno\r\nno\r\n"));

    TemplateRead read;
    QVERIFY(LoadTemplate(path, keyPath(), &read, &error));
    // values has one entry per template line, and the password comes back unsealed.
    QCOMPARE(read.values.size(), kTemplateLines);
    QCOMPARE(read.values[0], t.password);
    QVERIFY(!read.passwordUnreadable);

    // The sealed line does not tell the password's length.
    QByteArray key;
    QVERIFY(TemplateSecret::loadKey(keyPath(), false, &key, &error));
    // Seals of 1 and 10 characters have the same size, and two seals of the same text differ, so
    // each seal is randomised.
    QCOMPARE(TemplateSecret::seal("a", key).size(), TemplateSecret::seal("abcdefghij", key).size());
    QVERIFY(TemplateSecret::seal("a", key) != TemplateSecret::seal("a", key));
}

void TestPeerTemplate::fileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("only the context used")
        << QByteArray("\r\noffice\r\n\r\n\r\nno\r\nno\r\nno\r\n")
        << QStringList{{}, QStringLiteral("office"), {}, {}, QStringLiteral("no"), QStringLiteral("no"),
                       QStringLiteral("no")};
    QTest::newRow("password as typed, LF ends, Windows-1251 host")
        << QByteArray("secret\nctx\nalaw\n\xf1\xe5\xf0\xe2\xe5\xf0\nyes\nno\nyes")
        << QStringList{QStringLiteral("secret"), QStringLiteral("ctx"), QStringLiteral("alaw"),
                       QStringLiteral("сервер"), QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("yes")};
    // A six-line file gives six values; the missing seventh line is not padded with an empty
    // value.
    QTest::newRow("six lines") << QByteArray("p\r\nc\r\nx\r\nh\r\nyes\r\nno\r\n")
                               << QStringList{QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("x"),
                                              QStringLiteral("h"), QStringLiteral("yes"), QStringLiteral("no")};
    QTest::newRow("lines after the seventh are not read")
        << QByteArray("\n\n\n\nno\nno\nno\nextra\n")
        << QStringList{{}, {}, {}, {}, QStringLiteral("no"), QStringLiteral("no"), QStringLiteral("no")};
    // An empty file gives no values at all, not seven empty ones.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestPeerTemplate::fileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, values);
    // None of these rows has a sealed line, so an empty key is enough and passwordUnreadable stays
    // false.
    const TemplateRead read = parseTemplate(bytes, QByteArray());
    QCOMPARE(read.values, values);
    QVERIFY(!read.passwordUnreadable);
}

void TestPeerTemplate::unreadablePassword_data()
{
    QTest::addColumn<int>("damage"); // 0: another key, 1: no key, 2: altered line

    QTest::newRow("another user's key") << 0;
    QTest::newRow("no key") << 1;
    QTest::newRow("altered line") << 2;
}

void TestPeerTemplate::unreadablePassword()
{
    QFETCH(int, damage);
    QByteArray key;
    QVERIFY(TemplateSecret::loadKey(keyPath(), true, &key, nullptr));
    PeerTemplate t;
    t.password = QStringLiteral("pw");
    t.host = QStringLiteral("h");
    QByteArray bytes = renderTemplate(t, key);
    QByteArray readKey = key;
    if (damage == 0)
        readKey = QByteArray(32, 'k');
    if (damage == 1)
        readKey.clear();
    // Byte 20 lies past the 17-character sealed-line prefix on the first line, inside the sealed
    // text. It is flipped between 'A' and 'B', so it always changes.
    if (damage == 2)
        bytes[20] = bytes[20] == 'A' ? 'B' : 'A';
    const TemplateRead read = parseTemplate(bytes, readKey);
    QVERIFY(read.passwordUnreadable);
    QCOMPARE(read.values.value(0), QString());
    QCOMPARE(read.values.value(3), QStringLiteral("h"));
}

void TestPeerTemplate::saveFailure()
{
    PeerTemplate t;
    t.password = QStringLiteral("pw");
    // A directory where the file should go makes the save fail, and the failure comes with an
    // error text.
    QVERIFY(QDir().mkdir(QStringLiteral("dir.txt")));
    QString error;
    QVERIFY(!SaveTemplate(m_dir->file(QStringLiteral("dir.txt")), t, keyPath(), &error));
    QVERIFY(!error.isEmpty());
    TemplateRead read;
    QVERIFY(!LoadTemplate(m_dir->file(QStringLiteral("missing.txt")), keyPath(), &read, &error));
}

// A template edited in a Windows editor keeps its first line.
void TestPeerTemplate::byteOrderMarkSkipped()
{
    const QString path = m_dir->file(QStringLiteral("office.tpl"));
    // The UTF-8 byte order mark must not become part of the first line, the password.
    TestFiles::write(path, "\xef\xbb\xbfsecret\r\noffice\r\nalaw\r\n\r\nno\r\nno\r\nno\r\n");
    TemplateRead read;
    QString error;
    QVERIFY(LoadTemplate(path, keyPath(), &read, &error));
    QCOMPARE(read.values.value(0), QStringLiteral("secret"));
    QCOMPARE(read.values.value(1), QStringLiteral("office"));

    // A UTF-16 LE byte order mark is rejected, and the error names the encoding.
    TestFiles::write(path, QByteArray("\xff\xfes\0", 4));
    QVERIFY(!LoadTemplate(path, keyPath(), &read, &error));
    QVERIFY2(error.contains(QStringLiteral("UTF-16 LE")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestPeerTemplate)
#include "tst_peertemplate.moc"
