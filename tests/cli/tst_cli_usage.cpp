// vestaro-cli's answers to bad input, its help and the template of add.
#include "CliRunner.h"
#include "peers/PeersFixture.h"

#include "app/Version.h"
#include "peers/PeerTemplate.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Selects how refusals prepares the settings file: LocalSettings keeps the standard one,
// NoSettings deletes it and FtpSettings replaces it with one in FTP mode.
enum class Setup { LocalSettings, NoSettings, FtpSettings };

// The five option pairs that add needs besides the number. mid(0, 8) drops the --host pair and
// mid(4) drops --user and --secret-file, so a row can give its own values for them.
const QStringList kAddValues = {
    QStringLiteral("--user"),  QStringLiteral("u"),    QStringLiteral("--secret-file"), QStringLiteral("secret.txt"),
    QStringLiteral("--context"), QStringLiteral("office"), QStringLiteral("--codec"), QStringLiteral("alaw"),
    QStringLiteral("--host"),  QStringLiteral("dynamic"),
};

// Each literal is read as UTF-8, so a row can pass a character such as Ω as one argument.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

} // namespace

// Lets QTest::addColumn<Setup> and QFETCH carry the enum.
Q_DECLARE_METATYPE(Setup)

class TestCliUsage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void help_data();
    void help();
    void addFromTemplate_data();
    void addFromTemplate();

private:
    // Owned here: it is made in init and deleted in cleanup, so every test function, and every row
    // of a data-driven one, runs in a new work folder.
    WorkDir *m_dir = nullptr;
};

void TestCliUsage::init()
{
    // The folder is made before the standard files so that they are written into it.
    m_dir = new WorkDir;
    Fixture::writeStandardDir();
    // The secret file named in kAddValues.
    TestFiles::write(QStringLiteral("secret.txt"), "s3\n");
}

void TestCliUsage::cleanup()
{
    delete m_dir;
    // Reset so that no pointer to the deleted folder is left behind.
    m_dir = nullptr;
}

// error is a piece that standard error must contain; written tells whether sip.conf must differ
// from the standard base afterwards.
void TestCliUsage::refusals_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("written");

    const Setup local = Setup::LocalSettings;
    // Usage errors: 2, with the hint where to read more.
    QTest::newRow("no command") << local << QStringList() << 2 << QStringLiteral("не указана команда") << false;
    QTest::newRow("unknown command") << local << args({"frobnicate"}) << 2
                                     << QStringLiteral("неизвестная команда frobnicate") << false;
    QTest::newRow("unknown option") << local << args({"numbers", "--frob"}) << 2
                                    << QStringLiteral("неизвестный параметр --frob") << false;
    // show writes nothing, so --dry-run is a usage error for it.
    QTest::newRow("dry run of a command that writes nothing")
        << local << args({"show", "100", "--dry-run"}) << 2 << QStringLiteral("--dry-run") << false;
    // --sip is the last word, so it has no value.
    QTest::newRow("option without its value") << local << args({"numbers", "--sip"}) << 2
                                              << QStringLiteral("у параметра --sip нет значения") << false;
    QTest::newRow("missing argument") << local << args({"set-context", "100"}) << 2
                                      << QStringLiteral("не хватает аргументов") << false;
    QTest::newRow("extra argument") << local << args({"delete", "100", "101"}) << 2
                                    << QStringLiteral("лишний аргумент «101»") << false;
    // The message names every missing option, in this order.
    QTest::newRow("add without the values") << local << args({"add", "300", "--user", "u"}) << 2
                                            << QStringLiteral("--secret-file, --context, --codec, --host") << false;
    // Although this is a wrong command line, it exits with 1, so refusals does not expect the hint
    // line that only code 2 carries.
    QTest::newRow("both drivers' files") << local << args({"--sip", "sip.conf", "--pjsip", "p.conf", "numbers"}) << 1
                                         << QStringLiteral("--sip и --pjsip нельзя указать вместе") << false;
    QTest::newRow("ami reload of something else") << local << args({"ami", "reload", "voicemail"}) << 2
                                                   << QStringLiteral("dialplan, sip или all") << false;

    // Errors: 1, and the file as it was.
    QTest::newRow("show: number not in the base") << local << args({"show", "999"}) << 1
                                                  << QStringLiteral("Номер 999 не существует в базе") << false;
    // A word that starts with a minus in the number's place is taken as the number, not as an
    // option, and is looked up like any other.
    QTest::newRow("a number written with a minus is a number")
        << local << args({"delete", "-100"}) << 1 << QStringLiteral("Номер -100 не существует в базе") << false;
    QTest::newRow("set-context: number not in the base")
        << local << args({"set-context", "999", "office"}) << 1 << QStringLiteral("Номер 999 не существует в базе")
        << false;
    // 102 in the standard base has no context line, and set-context refuses rather than adding
    // one.
    QTest::newRow("set-context: number without a context line")
        << local << args({"set-context", "102", "office"}) << 1 << QStringLiteral("Номер 102 не обработан: у номера нет строки context")
        << false;
    // Built without args so that the argument really holds a line feed. The context is refused and
    // the base keeps every line, so no secret= line gets in.
    QTest::newRow("context with a line break")
        << local << QStringList{QStringLiteral("set-context"), QStringLiteral("100"), QStringLiteral("office\nsecret=x")}
        << 1 << QStringLiteral("перевод строки") << false;
    QTest::newRow("no Vestaro.conf and no --sip") << Setup::NoSettings << args({"numbers"}) << 1
                                                   << QStringLiteral("нет Vestaro.conf") << false;
    // With FTP settings and no files named, the command refuses.
    QTest::newRow("FTP mode") << Setup::FtpSettings << args({"numbers"}) << 1 << QStringLiteral("режим FTP") << false;
    QTest::newRow("missing file") << local << args({"--sip", "nope.conf", "numbers"}) << 1
                                  << QStringLiteral("Не удается прочитать файл nope.conf: файл не найден") << false;
    QTest::newRow("a folder instead of a file") << local << args({"--dialplan", ".", "contexts"}) << 1
                                                << QStringLiteral("Не удается прочитать файл .: это папка") << false;
    QTest::newRow("add: number in the base") << local << args({"add", "100"}) + kAddValues << 1
                                             << QStringLiteral("Введеный номер телефона SIP: 100 Уже существует в базе!")
                                             << false;
    QTest::newRow("add: not a number") << local << args({"add", "12a"}) + kAddValues << 1
                                       << QStringLiteral("Номер SIP должен быть целым числом") << false;
    // --host Ω comes first and kAddValues.mid(0, 8) leaves out the other --host pair, so Ω is the
    // only host. The message names the character, its code point and the base's encoding.
    QTest::newRow("add: a character the base's encoding lacks")
        << local << args({"add", "300", "--host", "Ω"}) + kAddValues.mid(0, 8) << 1
        << QStringLiteral("Символ «Ω» (U+03A9) нельзя записать в файл sip.conf: файл в кодировке Windows-1251.")
        << false;
    // kAddValues.mid(4) starts at --context and --user is appended after it, so the only secret
    // file named is none.txt.
    QTest::newRow("add: missing secret file") << local
                                              << args({"add", "300", "--secret-file", "none.txt"}) + kAddValues.mid(4)
                                                     + args({"--user", "u"})
                                              << 1 << QStringLiteral("none.txt: файл не найден") << false;
    QTest::newRow("switch: missing list file")
        << local << args({"switch", "none.txt", "office"}) << 1
        << QStringLiteral("Не удается прочитать файл none.txt: файл не найден") << false;
    QTest::newRow("export: into a folder") << local << args({"export", "."}) << 1
                                           << QStringLiteral("Не удается записать файл .") << false;
    // check takes no --context, so it is an unknown option and therefore a usage error.
    QTest::newRow("check takes no context") << local << args({"check", "--context", "office"}) << 2
                                            << QStringLiteral("неизвестный параметр --context") << false;

    // Allowed, with a word on standard error.
    QTest::newRow("a context the dialplan lacks") << local << args({"set-context", "100", "elsewhere"}) << 0
                                                  << QStringLiteral("Контекст: [elsewhere] Не существует") << true;
    // When both files are named, FTP settings do not stop the command; the empty error matches any
    // standard error.
    QTest::newRow("FTP mode with both files named")
        << Setup::FtpSettings << args({"--sip", "sip.conf", "--dialplan", "extensions.conf", "set-context", "100", "sales"})
        << 0 << QString() << true;
}

void TestCliUsage::refusals()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(bool, written);

    // The standard folder has a settings file, so removing it must succeed.
    if (setup == Setup::NoSettings)
        QVERIFY(QFile::remove(QStringLiteral("Vestaro.conf")));
    if (setup == Setup::FtpSettings)
        TestFiles::write(QStringLiteral("Vestaro.conf"), "client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\n"
                                                         "ftp=pbx\r\nport=21\r\n");
    // No extra options are added: each row's words are the whole command line.
    const CliRunner::Result run = CliRunner::run(arguments);
    QCOMPARE(run.code, code);
    const QString err = QString::fromUtf8(run.err);
    // An empty error is contained in any text, so such rows check only the other columns.
    QVERIFY2(err.contains(error), qPrintable(err));
    // The hint line appears exactly for usage errors, which exit with code 2, and never otherwise.
    QCOMPARE(err.contains(QStringLiteral("Подробнее: vestaro-cli")), code == 2);
    // written is true only in the two allowed rows; every other row must leave sip.conf equal to
    // the standard base.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")) != Fixture::sipConf(), written);
    // No row prints anything to standard output, including the successful set-context rows.
    QVERIFY(run.out.isEmpty());
}

// first is the expected start of the first line of standard output.
void TestCliUsage::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("first");

    const QString overall = QStringLiteral("Использование: vestaro-cli [--sip ФАЙЛ | --pjsip ФАЙЛ]");
    QTest::newRow("--help") << args({"--help"}) << overall;
    QTest::newRow("-h") << args({"-h"}) << overall;
    QTest::newRow("help") << args({"help"}) << overall;
    QTest::newRow("COMMAND --help") << args({"show", "--help"}) << QStringLiteral("Использование: vestaro-cli show НОМЕР");
    QTest::newRow("help COMMAND") << args({"help", "add"}) << QStringLiteral("Использование: vestaro-cli add НОМЕР");
    // --help is honoured even with an unknown option after it, and the help of ami is shown
    // instead of an error.
    QTest::newRow("--help wins over a bad line") << args({"ami", "--help", "--frob"})
                                                 << QStringLiteral("Использование: vestaro-cli ami reload");
    // The literal and the VESTARO_VERSION macro are joined into one string, so the macro must
    // expand to a string literal.
    QTest::newRow("--version") << args({"--version"}) << QStringLiteral("vestaro-cli (Vestaro) " VESTARO_VERSION);
}

void TestCliUsage::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, first);
    const CliRunner::Result run = CliRunner::run(arguments);
    QCOMPARE(run.code, 0);
    // Only the first first.size() characters of the first line are compared, so the rest of the
    // help can change freely.
    QCOMPARE(QString::fromUtf8(run.out).section(QLatin1Char('\n'), 0, 0).left(first.size()), first);
    QVERIFY(run.err.isEmpty());
}

void TestCliUsage::addFromTemplate_data()
{
    // options follow the add command, input is fed to standard input, and section is what add must
    // append to sip.conf.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("section");

    // Every value comes from the template. username is 300 because numberAsUser is yes, and the
    // section ends with a blank line, all in CR LF.
    QTest::newRow("template alone") << QStringList() << QByteArray()
                                    << QByteArray("[300]\r\ntype = friend\r\nhost = dynamic\r\nnat = yes\r\n"
                                                  "context = office\r\ncanreinvite = no\r\nusername = 300\r\n"
                                                  "secret = tpl-pw\r\ndisallow = all\r\nallow = ulaw\r\n\r\n");
    // --secret-file - reads the password from standard input without its line end, while --no-nat
    // and --canreinvite flip the template's nat and canreinvite.
    QTest::newRow("options override it")
        << args({"--codec", "g729", "--no-nat", "--canreinvite", "--user", "boss", "--context", "sales",
                 "--secret-file", "-"})
        << QByteArray("from-stdin\n")
        << QByteArray("[300]\r\ntype = friend\r\nhost = dynamic\r\nnat = no\r\ncontext = sales\r\n"
                      "canreinvite = yes\r\nusername = boss\r\nsecret = from-stdin\r\ndisallow = all\r\n"
                      "allow = g729\r\n\r\n");
}

// The template's password is sealed with the user's key; the tool finds the
// key where the window keeps it.
void TestCliUsage::addFromTemplate()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, section);

    // The config folder inside the work folder: the key is saved under it, and the CLI is pointed
    // at it through XDG_CONFIG_HOME.
    const QString config = m_dir->file(QStringLiteral("config"));
    PeerTemplates::PeerTemplate t;
    t.password = QStringLiteral("tpl-pw");
    t.context = QStringLiteral("office");
    t.codec = QStringLiteral("ulaw");
    t.host = QStringLiteral("dynamic");
    t.nat = QStringLiteral("yes");
    t.canreinvite = QStringLiteral("no");
    // With yes, the username becomes the number being added.
    t.numberAsUser = QStringLiteral("yes");
    QString error;
    // The key is saved to template.key under config, where the CLI finds it once XDG_CONFIG_HOME
    // is config.
    QVERIFY2(PeerTemplates::SaveTemplate(QStringLiteral("t.txt"), t, config + QStringLiteral("/Vestaro/template.key"),
                                         &error),
             qPrintable(error));
    // The password must not appear as plain text in the saved template.
    QVERIFY(!TestFiles::read(QStringLiteral("t.txt")).contains("tpl-pw"));

    CliRunner::Options run;
    run.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // The first row's input is empty, so nothing is fed to standard input.
    run.input = input;
    const CliRunner::Result added =
        CliRunner::run(args({"add", "300", "--template", "t.txt"}) + options, run);
    QCOMPARE(added.code, 0);
    QCOMPARE(added.err, QByteArray());
    // add rewrites the whole base with CR LF line ends and appends the section at its end.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), PeersFixture::crlfEverywhere(Fixture::sipConf()) + section);

    // Without the key the password cannot be opened: it must then be given.
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    // No key exists under this folder, so the template's password cannot be opened.
    run.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->file(QStringLiteral("elsewhere")));
    const CliRunner::Result keyless = CliRunner::run(args({"add", "301", "--template", "t.txt"}) + options, run);
    // With --secret-file the password is given and add succeeds; without it add stops as a usage
    // error with code 2.
    QCOMPARE(keyless.code, options.contains(QStringLiteral("--secret-file")) ? 0 : 2);
    // The failed decryption is reported in both cases.
    QVERIFY(QString::fromUtf8(keyless.err).contains(QStringLiteral("Пароль шаблона не удалось расшифровать")));
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
