// Every number command of the tool on a PJSIP base (--pjsip or sip_driver=pjsip):
// what it prints, what it writes, and that lines outside the number's objects
// come back as they were.
#include "CliRunner.h"
#include "support/TestSupport.h"

#include "app/TextFile.h"

namespace {

// LF line ends. 101 complete through its template, 102 with an empty user
// name and password and an aor that takes no contact; "trunk" is no number.
const QByteArray kPjsip = "; phones\n[phone](!)\ntype=endpoint\ncontext=office\ndisallow=all\nallow=alaw\n\n"
                          "[101](phone)\nauth=101\naors=101\n[101]\ntype=auth\nauth_type=userpass\nusername=101\n"
                          "password=s3cret\n[101]\ntype=aor\nmax_contacts=1\n\n"
                          "[102](phone)\ncontext=sales ; desk\nauth=102\naors=102\n[102]\ntype=auth\nusername=\n"
                          "password=\n[102]\ntype=aor\n\n[trunk]\ntype=endpoint\ncontext=office\n";
// The dialplan defines office, sales and night, so moving a number to night raises no warning; the
// rows that expect an empty standard error depend on that.
const QByteArray kDialplan = "[office]\nexten => 100,1,Hangup()\n[sales]\n[night]\n";

// Splits on single spaces and drops empty pieces, so the trailing space of the fixed prefix adds
// no empty argument; no argument built this way can contain a space.
QStringList words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The file as written: every line ends with CR LF.
QByteArray crlf(const QByteArray &lf)
{
    // Every LF becomes CR LF, so the input must hold bare LF only: a CR LF already present would
    // turn into CR CR LF.
    QByteArray out = lf;
    return out.replace("\n", "\r\n");
}

// The text is taken by value, so the constant passed in stays as it is. QByteArray::replace
// changes every occurrence, and each before text used in the rows occurs once in kPjsip, so each
// call is a single edit.
QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after)
{
    return text.replace(before, after);
}

} // namespace

class TestCliPjsip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void settingsChooseTheDriver();
};

// Each row gives the words after the fixed base and dialplan options, the exit code, standard
// output, a piece of standard error and the base expected afterwards.
void TestCliPjsip::commands_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out"); // standard output, exactly
    QTest::addColumn<QString>("err"); // contained in standard error (empty: nothing)
    QTest::addColumn<QByteArray>("file"); // pjsip.conf afterwards (LF; null: as it was)

    // [phone](!) is a template and trunk is not a number, so only 101 and 102 are listed; 102
    // counts despite its empty user name.
    QTest::newRow("numbers: endpoints named by a number")
        << "numbers" << 0 << QByteArray("101\n102\n") << QString() << QByteArray();
    // 101 takes context office from its template, while 102 overrides it with sales, so only 101
    // is in office.
    QTest::newRow("numbers of a context, through the template")
        << "numbers --context office" << 0 << QByteArray("101\n") << QString() << QByteArray();
    // The three sections of 101 are printed as they stand in the file, followed by one
    // tab-separated line with the effective context, inherited from the template, and whether the
    // dialplan has it.
    QTest::newRow("show: every object's section and the effective context")
        << "show 101" << 0
        << QByteArray("[101](phone)\nauth=101\naors=101\n[101]\ntype=auth\nauth_type=userpass\nusername=101\n"
                      "password=s3cret\n[101]\ntype=aor\nmax_contacts=1\ncontext\toffice\texists\n")
        << QString() << QByteArray();
    QTest::newRow("show: no such number") << "show 103" << 1 << QByteArray() << QStringLiteral("Номер 103")
                                          << QByteArray();
    // 101 has no context line of its own, so one is inserted right after its header, with spaces
    // around "="; the template's context=office stays as it is.
    QTest::newRow("set-context: a line of its own after the header, the template untouched")
        << "set-context 101 night" << 0 << QByteArray() << QString()
        << replaced(kPjsip, "[101](phone)\n", "[101](phone)\ncontext = night\n");
    // Only the value changes: the line is written as "context = night" and the " ; desk" after it
    // is kept.
    QTest::newRow("set-context: its own line rewritten, the comment kept")
        << "set-context 102 night" << 0 << QByteArray() << QString()
        << replaced(kPjsip, "context=sales ; desk", "context = night ; desk");
    QTest::newRow("set-context --dry-run writes nothing")
        << "set-context 101 night --dry-run" << 0
        << QByteArray("# При записи все концы строк файла станут CR LF\n--- pjsip.conf\n+++ pjsip.conf\n"
                      "@@ -6,6 +6,7 @@\n allow=alaw\n \n [101](phone)\n+context = night\n auth=101\n aors=101\n [101]\n")
        << QString() << QByteArray();
    // The three objects are appended after the last line with a blank line after each. The
    // password is the secret file's line without its newline, and --nat adds the four NAT lines.
    QTest::newRow("add: endpoint, auth and aor")
        << "add 105 --user 105 --secret-file secret --context office --codec ulaw --host dynamic --nat" << 0
        << QByteArray() << QString()
        << kPjsip
            + "[105]\ntype = endpoint\ncontext = office\ndisallow = all\nallow = ulaw\nauth = 105\naors = 105\n"
              "direct_media = no\nrtp_symmetric = yes\nforce_rport = yes\nrewrite_contact = yes\n\n"
              "[105]\ntype = auth\nauth_type = userpass\nusername = 105\npassword = secret9\n\n"
              "[105]\ntype = aor\nmax_contacts = 1\n\n";
    // Refused with code 1 and nothing written; standard error names the number.
    QTest::newRow("add: an existing endpoint is refused")
        << "add 101 --user 101 --secret-file secret --context office --codec alaw --host dynamic" << 1 << QByteArray() << QStringLiteral("101")
        << QByteArray();
    // Removing 102's three sections keeps the blank lines before and after them, so two blank
    // lines now stand before [trunk].
    QTest::newRow("delete: its objects go, the blank lines stay")
        << "delete 102" << 0 << QByteArray() << QString()
        << replaced(kPjsip,
                    "[102](phone)\ncontext=sales ; desk\nauth=102\naors=102\n[102]\ntype=auth\nusername=\n"
                    "password=\n[102]\ntype=aor\n",
                    "");
    // The list has 3 entries and 999 is not in the base, so the run ends with code 1 and a summary
    // on standard error. The changes to 101 and 102 are still written, the same as in the two
    // set-context rows.
    QTest::newRow("switch: each number's endpoint")
        << "switch list night" << 1
        << QByteArray("Загружен файл списка: list\nЗамена контекста: night\nКолличество записей на обработку: 3\n"
                      "Идет обработка...\nНомер: 101 обработан\nНомер: 102 обработан\n"
                      "Номер: 999 не существует в базе\nВсе номера из списка обработанны!\n")
        << QStringLiteral("не обработано номеров: 1 из 3")
        << replaced(replaced(kPjsip, "[101](phone)\n", "[101](phone)\ncontext = night\n"), "context=sales ; desk",
                    "context = night ; desk");
    QTest::newRow("check: repairs what has a default, reports the rest")
        << "check" << 0
        << QByteArray("101\t0\t0\tВ норме\n102\t1\t2\tИсправлен частично\n\nНомер 102\nБыло:\n  стр. 26: username=\n"
                      "Стало:\n  стр. 26: username = 102\nДобавлено:\n  после стр. 29: max_contacts = 1\n"
                      "Не исправлено:\n  пустой password в разделе auth [102]\n")
        << QString()
        << replaced(replaced(kPjsip, "username=\n", "username = 102\n"), "[102]\ntype=aor\n",
                    "[102]\ntype=aor\nmax_contacts = 1\n");
    // The written list is checked in commands, which reads out.txt for export rows.
    QTest::newRow("export: the numbers, CR LF") << "export out.txt" << 0 << QByteArray() << QString() << QByteArray();
}

void TestCliPjsip::commands()
{
    QFETCH(QString, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(QByteArray, file);
    WorkDir dir;
    // All four files are written anew for every row, so an edit made by one row never reaches the
    // next.
    TestFiles::write(QStringLiteral("pjsip.conf"), kPjsip);
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
    // The trailing newline is not part of the password that the add row expects.
    TestFiles::write(QStringLiteral("secret"), "secret9\n");
    // The list has CR LF line ends, yet the switch row prints the bare numbers.
    TestFiles::write(QStringLiteral("list"), "101\r\n102\r\n999\r\n");
    // Both files are named by options, so no settings file is needed; the row's words come after
    // them.
    const CliRunner::Result result =
        CliRunner::run(words(QStringLiteral("--pjsip pjsip.conf --dialplan extensions.conf ")) + words(arguments));
    QCOMPARE(result.out, out);
    // An empty err column means standard error must be wholly empty, so any unexpected warning
    // fails the row.
    if (err.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(result.err).contains(err), result.err.constData());
    QCOMPARE(result.code, code);
    // A null file column means the base must be byte for byte the LF text written above, that is,
    // never rewritten. Otherwise the expected LF text is compared in CR LF form, since any write
    // turns every line end into CR LF.
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), file.isNull() ? kPjsip : crlf(file));
    // Only export rows write out.txt, and its lines end with CR LF.
    if (arguments.startsWith(QLatin1String("export")))
        QCOMPARE(TestFiles::read(QStringLiteral("out.txt")), QByteArray("101\r\n102\r\n"));
}

// Without --pjsip, sip_driver=pjsip in Vestaro.conf reads the configured base
// as PJSIP's; --sip overrides it.
void TestCliPjsip::settingsChooseTheDriver()
{
    WorkDir dir;
    TestFiles::write(QStringLiteral("base.conf"), kPjsip);
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
    // Without --pjsip or --sip the base and dialplan come from this settings file, and
    // sip_driver=pjsip is what makes the numbers command read the base as PJSIP.
    TestFiles::write(QStringLiteral("Vestaro.conf"),
                     "client=off\r\nsip_base=base.conf\r\nextensions=extensions.conf\r\nbackup=off\r\nsip_driver=pjsip\r\n");
    CliRunner::Result result = CliRunner::run({QStringLiteral("numbers")});
    QCOMPARE(result.out, QByteArray("101\n102\n"));
    QCOMPARE(result.code, 0);
    // Read as sip.conf, every header of a number is one.
    result = CliRunner::run(words(QStringLiteral("--sip base.conf numbers")));
    QCOMPARE(result.out, QByteArray("101\n101\n101\n102\n102\n102\n"));
    // A command that reads the whole base says whose file it looks like.
    result = CliRunner::run(words(QStringLiteral("--sip base.conf numbers --context office")));
    QVERIFY2(QString::fromUtf8(result.err).contains(QStringLiteral("похож на базу PJSIP")), result.err.constData());
    // So do the changes of one number made in one pass over the file.
    for (const QString &command : {QStringLiteral("--sip base.conf set-context 102 office"),
                                   QStringLiteral("--sip base.conf delete 101")}) {
        result = CliRunner::run(words(command));
        QVERIFY2(QString::fromUtf8(result.err).startsWith(QStringLiteral("vestaro-cli: файл base.conf похож на базу PJSIP")),
                 result.err.constData());
    }
}

// The CLI tests need no widgets, so no GUI application is made.
QTEST_GUILESS_MAIN(TestCliPjsip)
#include "tst_cli_pjsip.moc"
