// vestaro-cli check-config as a script runs it: which files, the lines it
// prints, the exit code.
#include "CliRunner.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

namespace {

const QByteArray kDialplan = "[office]\nexten => 100,1,Dial(SIP/100)\nexten => 100,1,Hangup()\n";
const QByteArray kSip = "[general]\n[100]\ntype=friend\ncontext=office\n[101]\ntype=friend\ncontext=sales\n";
const QByteArray kBrokenSip = "[general]\n[100\ntype=friend\n";
const QByteArray kPjsip = "[100]\ntype=endpoint\nauth=nobody\n[100]\ntype=endpoint\n";

// Each word becomes exactly one argument, with no splitting.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList out;
    for (const char *w : words)
        out << QString::fromUtf8(w);
    return out;
}

} // namespace

class TestCliCheckConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findings_data();
    void findings();
    void writeRefusedByTheCheck();
};

void TestCliCheckConfig::findings_data()
{
    QTest::addColumn<QByteArray>("sip");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");

    // No file options are given, so the files come from the settings in Vestaro.conf.
    QTest::newRow("files of Vestaro.conf; contexts from the dialplan checked too")
        << kSip << args({"check-config"}) << 0
        << QByteArray("sip.conf:7:предупреждение:контекста «sales» нет в плане набора\n"
                      "extensions.conf:3:предупреждение:добавочный 100 с приоритетом 1 уже есть в контексте "
                      "[office] (строка 2): Asterisk пропустит эту строку\n");
    QTest::newRow("an error exits with 1")
        << kBrokenSip << args({"check-config", "--sip", "sip.conf"}) << 1
        << QByteArray("sip.conf:2:ошибка:нет закрывающей «]»: Asterisk не примет файл\n");
    QTest::newRow("pjsip.conf alone")
        << kSip << args({"check-config", "--pjsip", "pjsip.conf"}) << 1
        << QByteArray("pjsip.conf:3:предупреждение:auth: нет раздела [nobody] типа auth\n"
                      "pjsip.conf:4:ошибка:второй раздел [100] типа endpoint (первый в строке 1): Asterisk не "
                      "загрузит ни одного объекта типа endpoint\n");
    // office.conf is a clean dialplan, so the check exits 0 and prints nothing.
    QTest::newRow("a sound file prints nothing")
        << kSip << args({"check-config", "--dialplan", "office.conf"}) << 0 << QByteArray();
}

void TestCliCheckConfig::findings()
{
    QFETCH(QByteArray, sip);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    WorkDir dir;
    TestFiles::write(dir.file(QStringLiteral("Vestaro.conf")), Fixture::localSettings());
    TestFiles::write(dir.file(QStringLiteral("sip.conf")), sip);
    TestFiles::write(dir.file(QStringLiteral("extensions.conf")), kDialplan);
    TestFiles::write(dir.file(QStringLiteral("office.conf")), "[office]\nexten => s,1,Hangup()\n");
    TestFiles::write(dir.file(QStringLiteral("pjsip.conf")), kPjsip);
    // The tool runs with the temporary directory as its working directory, so the relative names
    // in the arguments and the settings resolve there.
    const CliRunner::Result result = CliRunner::run(arguments, CliRunner::in(dir.path()));
    QCOMPARE(result.code, code);
    // Findings by line; the sip file's first, then the dialplan's.
    QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expected = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
}

void TestCliCheckConfig::writeRefusedByTheCheck()
{
    // 101 copies 100: deleting 100 would leave 101 a template that is not
    // there, and Asterisk would refuse the file.
    WorkDir dir;
    const QByteArray sip = "[100]\ntype=friend\n[101](100)\nhost=dynamic\n";
    TestFiles::write(dir.file(QStringLiteral("Vestaro.conf")), Fixture::localSettings());
    TestFiles::write(dir.file(QStringLiteral("sip.conf")), sip);
    TestFiles::write(dir.file(QStringLiteral("extensions.conf")), kDialplan);
    const CliRunner::Result result = CliRunner::run(args({"delete", "100"}), CliRunner::in(dir.path()));
    QCOMPARE(result.code, 1);
    // The refused delete must leave sip.conf byte for byte as it was.
    QCOMPARE(TestFiles::read(dir.file(QStringLiteral("sip.conf"))), sip);
    const QStringList err = QString::fromUtf8(result.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the finding, prefixed with the program name; the second is the refusal.
    QCOMPARE(err.size(), 2);
    QCOMPARE(err[0], QStringLiteral("vestaro-cli: sip.conf:1:ошибка:шаблона [100] нет выше раздела [101]: Asterisk не "
                                    "примет файл"));
    // Only the end of the refusal line is fixed, so whatever prefix the tool puts before it does
    // not matter.
    QVERIFY2(err[1].endsWith(QStringLiteral("Изменение не записано: файл стал бы недопустим для Asterisk")),
             qPrintable(err[1]));
}

QTEST_MAIN(TestCliCheckConfig)
#include "tst_cli_checkconfig.moc"
