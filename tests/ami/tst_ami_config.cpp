// amiclient.conf and the AMI settings dialog.
#include "ami/gui/Tfrmcfg.h"

#include "app/gui/Widgets.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

// A relative name, so each test reads and writes the file in whatever directory is current for it.
const QString kConf = QStringLiteral("amiclient.conf");

// Only types the four texts; no button is pressed, so each test decides when to confirm.
void fill(Tfrmcfg &dlg, const QString &host, const QString &port, const QString &user, const QString &password)
{
    dlg.lb_server_ip->setText(host);
    dlg.lb_server_port->setText(port);
    dlg.lb_username->setText(user);
    dlg.lb_pwd->setText(password);
}

} // namespace

class TestAmiConfig : public QObject
{
    Q_OBJECT

private slots:
    void loadReadsKnownKeys_data();
    void loadReadsKnownKeys();
    void saveWritesThreeLines_data();
    void saveWritesThreeLines();
    void missingFileIsSilent();
    void okRefusesEmptyFields_data();
    void okRefusesEmptyFields();
    void okCutsTextsTo255Bytes();
    void cancelKeepsTypedTextButStoresNothing();
    void failedWriteKeepsDialogOpen();
};

// Each row gives raw file bytes and the host, port and md5 flag that loading must produce. Spaces
// are dropped from keys and values but tabs stay. Keys match case-sensitively, the value starts
// after the first equals sign, and a later line overrides an earlier one.
void TestAmiConfig::loadReadsKnownKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("md5");

    QTest::newRow("written form") << QByteArray("host = pbx\r\nport = 5038\r\nmd5 = on\r\n") << QByteArray("pbx")
                                  << QByteArray("5038") << true;
    QTest::newRow("LF line ends, no blanks") << QByteArray("host=pbx\nport=5038\nmd5=on") << QByteArray("pbx")
                                             << QByteArray("5038") << true;
    // Spaces are dropped inside both key and value, so "h o s t = p b x" loads host "pbx".
    QTest::newRow("blanks inside the key") << QByteArray("h o s t = p b x\r\n") << QByteArray("pbx") << QByteArray()
                                           << false;
    // md5 is on only for the exact lowercase value "on"; "ON" here and "yes" below both leave it
    // off.
    QTest::newRow("md5 value is case-sensitive") << QByteArray("md5 = ON\r\n") << QByteArray() << QByteArray() << false;
    QTest::newRow("md5 yes is off") << QByteArray("md5 = yes\r\n") << QByteArray() << QByteArray() << false;
    QTest::newRow("value after the first equals sign") << QByteArray("host=a=b\r\n") << QByteArray("a=b")
                                                       << QByteArray() << false;
    QTest::newRow("later line wins") << QByteArray("port=1\r\nport=2\r\nmd5=on\r\nmd5=off\r\n") << QByteArray()
                                     << QByteArray("2") << false;
    QTest::newRow("key is case-sensitive") << QByteArray("Host=pbx\r\nPORT=1\r\n") << QByteArray() << QByteArray()
                                           << false;
    QTest::newRow("tabs stay") << QByteArray("host=\tpbx\r\n\tport=1\r\n") << QByteArray("\tpbx") << QByteArray()
                               << false;
    // Only host, port and md5 come from the file; user and secret lines are skipped, so the
    // credentials stay empty after loading.
    QTest::newRow("user and password are never read")
        << QByteArray("user=admin\r\nsecret=x\r\nhost=pbx\r\n") << QByteArray("pbx") << QByteArray() << false;
    // A 300-byte host loads as its first 255 bytes.
    QTest::newRow("long value cut to 255 bytes") << QByteArray("host=" + QByteArray(300, 'h')) << QByteArray(255, 'h')
                                                 << QByteArray() << false;
}

// Loading must also copy host and port into the edits, leave user and password empty, keep the
// checkbox hidden and raise no message.
void TestAmiConfig::loadReadsKnownKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, port);
    QFETCH(bool, md5);
    WorkDir dir;
    MessageLog log;
    TestFiles::write(kConf, file);

    Tfrmcfg dlg(nullptr);
    dlg.AmiLoadSettings();

    QCOMPARE(dlg.settings().AmiHost, host);
    QCOMPARE(dlg.settings().AmiPort, port);
    QCOMPARE(dlg.lb_server_ip->text(), QString::fromUtf8(host));
    QCOMPARE(dlg.lb_server_port->text(), QString::fromUtf8(port));
    QCOMPARE(dlg.AmiMd5(), md5);
    QVERIFY(dlg.settings().AmiUser.isEmpty());
    QVERIFY(dlg.settings().AmiPassword.isEmpty());
    QVERIFY(dlg.lb_username->text().isEmpty());
    // isVisibleTo judges the checkbox as it would look once the dialog is shown, since the dialog
    // is never opened here.
    QVERIFY(!dlg.ckbox->isVisibleTo(&dlg));
    QCOMPARE(log.count(), 0);
}

// Saving always writes exactly the three keys with " = " and CRLF line ends, whatever form the
// loaded file had.
void TestAmiConfig::saveWritesThreeLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("round trip") << QByteArray("host=pbx\nport = 5038\nmd5 = on\n")
                                << QByteArray("host = pbx\r\nport = 5038\r\nmd5 = on\r\n");
    // "ON" loaded as off, so the saved line is "md5 = off".
    QTest::newRow("md5 ON saves as off") << QByteArray("host=pbx\nport=5038\nmd5 = ON\n")
                                         << QByteArray("host = pbx\r\nport = 5038\r\nmd5 = off\r\n");
}

// User and password are typed after loading because the file never holds them. After OK they live
// only in settings() and not in the file, and the dialog ends accepted.
void TestAmiConfig::saveWritesThreeLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    WorkDir dir;
    MessageLog log;
    TestFiles::write(kConf, file);

    Tfrmcfg dlg(nullptr);
    dlg.AmiLoadSettings();
    dlg.lb_username->setText(QStringLiteral("admin"));
    dlg.lb_pwd->setText(QStringLiteral("s3cret"));
    dlg.btn1Click();

    QCOMPARE(TestFiles::read(kConf), saved);
    QCOMPARE(dlg.settings().AmiUser, QByteArray("admin"));
    QCOMPARE(dlg.settings().AmiPassword, QByteArray("s3cret"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(log.count(), 0);
}

// A missing file leaves every field empty and md5 off without any message, and the first OK then
// creates the file.
void TestAmiConfig::missingFileIsSilent()
{
    WorkDir dir;
    MessageLog log;
    Tfrmcfg dlg(nullptr);
    dlg.AmiLoadSettings();
    QVERIFY(dlg.lb_server_ip->text().isEmpty());
    QVERIFY(dlg.lb_server_port->text().isEmpty());
    QVERIFY(!dlg.AmiMd5());
    QCOMPARE(log.count(), 0);

    fill(dlg, QStringLiteral("10.0.0.1"), QStringLiteral("5038"), QStringLiteral("admin"), QStringLiteral("pw"));
    dlg.btn1Click();
    QCOMPARE(TestFiles::read(kConf), QByteArray("host = 10.0.0.1\r\nport = 5038\r\nmd5 = off\r\n"));
}

void TestAmiConfig::okRefusesEmptyFields_data()
{
    // Each row lists the four edit texts in that order; any empty one must stop OK.
    QTest::addColumn<QStringList>("texts"); // address, port, user, password
    QTest::newRow("only the password empty") << QStringList{QStringLiteral("pbx"), QStringLiteral("5038"),
                                                            QStringLiteral("admin"), QString()};
    QTest::newRow("all empty") << QStringList{QString(), QString(), QString(), QString()};
    // A port of one space and a password of two spaces are not empty, so only the address and user
    // edits get painted.
    QTest::newRow("address and user empty, blanks count as text")
        << QStringList{QString(), QStringLiteral(" "), QString(), QStringLiteral("  ")};
}

// A refused OK shows one information message, paints each empty edit, writes no file, stores no
// settings and leaves result() at 0, since the dialog neither accepts nor rejects.
void TestAmiConfig::okRefusesEmptyFields()
{
    QFETCH(QStringList, texts);
    WorkDir dir;
    MessageLog log;
    Tfrmcfg dlg(nullptr);
    fill(dlg, texts[0], texts[1], texts[2], texts[3]);
    const QList<QLineEdit *> fields{dlg.lb_server_ip, dlg.lb_server_port, dlg.lb_username, dlg.lb_pwd};

    dlg.btn1Click();

    QCOMPARE(log.texts(), QStringList{QStringLiteral("Введите все необходимые параметры!")});
    QCOMPARE(log.entries().constFirst().kind, MessageBox::Information);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Widgets::fieldColor(fields[i]), texts[i].isEmpty() ? Widgets::kMissingFieldColor : QColor(Qt::white));
    QVERIFY(!QFile::exists(kConf));
    QVERIFY(dlg.settings().AmiHost.isEmpty());
    QCOMPARE(dlg.result(), 0);

    // Typing into a painted field turns it white again.
    for (QLineEdit *field : fields) {
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(Widgets::fieldColor(field), QColor(Qt::white));
    }
}

// Saved texts are cut to 255 bytes of UTF-8, not 255 characters.
void TestAmiConfig::okCutsTextsTo255Bytes()
{
    WorkDir dir;
    MessageLog log;
    Tfrmcfg dlg(nullptr);
    // 200 two-byte letters: 400 bytes, cut in the middle of a letter.
    const QString longUser(200, QChar(0x0436));
    // 200 letters U+0436 take 400 bytes. Cutting at 255 keeps 127 whole letters plus the first
    // byte of the next one, and the test expects exactly that byte prefix.
    fill(dlg, QStringLiteral("pbx"), QStringLiteral("5038"), longUser, QString(300, QLatin1Char('p')));
    dlg.btn1Click();
    QCOMPARE(dlg.settings().AmiUser, longUser.toUtf8().left(255));
    QCOMPARE(dlg.settings().AmiPassword, QByteArray(255, 'p'));
}

// Cancel rejects the dialog. The edited address stays in its edit, but neither settings() nor the
// file change.
void TestAmiConfig::cancelKeepsTypedTextButStoresNothing()
{
    WorkDir dir;
    MessageLog log;
    TestFiles::write(kConf, "host = pbx\r\nport = 5038\r\nmd5 = off\r\n");
    Tfrmcfg dlg(nullptr);
    dlg.AmiLoadSettings();

    dlg.lb_server_ip->setText(QStringLiteral("other"));
    dlg.btn2Click();

    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.settings().AmiHost, QByteArray("pbx"));
    QCOMPARE(TestFiles::read(kConf), QByteArray("host = pbx\r\nport = 5038\r\nmd5 = off\r\n"));
    QCOMPARE(dlg.lb_server_ip->text(), QStringLiteral("other"));
}

// A folder with the file's name makes the write fail. The dialog then shows one error, stays open
// with result 0, and still holds the typed user in settings().
void TestAmiConfig::failedWriteKeepsDialogOpen()
{
    WorkDir dir;
    MessageLog log;
    QVERIFY(QDir().mkdir(kConf)); // a folder where the file should go
    Tfrmcfg dlg(nullptr);
    fill(dlg, QStringLiteral("pbx"), QStringLiteral("5038"), QStringLiteral("admin"), QStringLiteral("pw"));
    dlg.btn1Click();

    QCOMPARE(log.count(), 1);
    QCOMPARE(log.entries().constFirst().kind, MessageBox::Error);
    QCOMPARE(log.texts().constFirst(), QStringLiteral("Не удается записать файл amiclient.conf: это папка"));
    QCOMPARE(dlg.result(), 0);
    QCOMPARE(dlg.settings().AmiUser, QByteArray("admin"));
}

QTEST_MAIN(TestAmiConfig)
#include "tst_ami_config.moc"
