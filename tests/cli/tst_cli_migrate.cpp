// vestaro-cli migrate: the report on standard error, the diffs of --dry-run,
// the files it writes, and the conflicts it refuses.
#include "CliRunner.h"
#include "support/TestSupport.h"

namespace {

// 101 has call-limit and 102 has videosupport and t38pt_udptl, which are the keys the report
// should list as not carried over; 102 also has no type line.
const QByteArray kSip = "[general]\ncontext=default\n\n"
                        "[101]\ntype=friend\nhost=dynamic\nsecret=a\ncontext=office\ncall-limit=1\n\n"
                        "[102]\nhost=10.0.0.2\nsecret=b\ncontext=office\nvideosupport=yes\nt38pt_udptl=yes\n";
const QByteArray kDialplan = "[office]\nexten => 101,1,Dial(SIP/101)\nexten => 102,1,Dial(SIP/102,,${SIPPEER(102,useragent)})\n";

QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestCliMigrate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = new WorkDir;
        TestFiles::write(QStringLiteral("sip.conf"), kSip);
        TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
    }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // Dry run with every option: the report goes to stderr, the diffs go to stdout, and no file is
    // created or changed.
    void dryRunWritesNothing()
    {
        const CliRunner::Result r = cli("migrate --to pjsip.conf --all --remove --dialplan-rewrite --dry-run");
        QCOMPARE(r.code, 0);
        // Every key not carried over, each on its own line.
        const QList<QByteArray> err = r.err.split('\n');
        // QList::contains needs a whole line, so this checks the exact first report line,
        // including the program name prefix; the next checks only look for substrings.
        QVERIFY(err.contains("vestaro-cli: 101\tcall-limit\t" + callLimitNote()));
        QVERIFY(r.err.contains("102\tvideosupport\t"));
        QVERIFY(r.err.contains("102\tt38pt_udptl\t"));
        QVERIFY(r.err.contains("102\tплан набора, строка 3\tSIPPEER(102,useragent): "));
        QVERIFY(r.out.contains("+[101]\n+type = endpoint\n"));
        QVERIFY(r.out.contains("-[101]\n"));
        QVERIFY(r.out.contains("+exten => 101,1,Dial(PJSIP/101)\n"));
        QVERIFY(!QFile::exists(QStringLiteral("pjsip.conf")));
        QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
        QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), kDialplan);
    }

    void writesEveryFile()
    {
        // Only 101 moves: 102 stays in sip.conf, and only 101's Dial line is rewritten.
        const CliRunner::Result r = cli("migrate --to pjsip.conf 101 --remove --dialplan-rewrite");
        QCOMPARE(r.code, 0);
        const QByteArray pjsip = TestFiles::read(QStringLiteral("pjsip.conf"));
        QVERIFY(pjsip.startsWith("[101]\ntype = endpoint\ncontext = office\n"));
        QVERIFY(!pjsip.contains("[102]"));
        const QByteArray sip = TestFiles::read(QStringLiteral("sip.conf"));
        QVERIFY(!sip.contains("[101]"));
        QVERIFY(sip.contains("[102]"));
        QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")),
                 QByteArray("[office]\nexten => 101,1,Dial(PJSIP/101)\n"
                            "exten => 102,1,Dial(SIP/102,,${SIPPEER(102,useragent)})\n"));
    }

    void conflictIsNotOverwritten()
    {
        // pjsip.conf already holds a [101] section, so migrating 101 must report a conflict, exit
        // 1 and leave both files untouched.
        const QByteArray existing = "[101]\ntype=aor\nmax_contacts=1\n";
        TestFiles::write(QStringLiteral("pjsip.conf"), existing);
        const CliRunner::Result r = cli("migrate --to pjsip.conf 101");
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("101\tконфликт\t"));
        QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), existing);
        QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    }

    void usage_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::newRow("no target") << QStringLiteral("migrate 101");
        QTest::newRow("neither numbers nor --all") << QStringLiteral("migrate --to pjsip.conf");
        QTest::newRow("both") << QStringLiteral("migrate --to pjsip.conf --all 101");
    }
    // Each wrong combination of target, numbers and --all must exit with 2.
    void usage()
    {
        QFETCH(QString, arguments);
        QCOMPARE(cli(arguments).code, 2);
    }

private:
    static QByteArray callLimitNote();
    CliRunner::Result cli(const char *arguments) { return cli(QString::fromUtf8(arguments)); }
    // Splits at single spaces, so the argument strings must not contain double spaces.
    CliRunner::Result cli(const QString &arguments)
    {
        return CliRunner::run(words("--sip sip.conf --dialplan extensions.conf") + arguments.split(QLatin1Char(' ')));
    }
    WorkDir *m_dir = nullptr;
};

QByteArray TestCliMigrate::callLimitNote()
{
    return "Прямого соответствия нет: ограничьте вызовы в диалплане (GROUP_COUNT) или endpoint device_state_busy_at "
           "для состояния «занят».";
}

QTEST_GUILESS_MAIN(TestCliMigrate)
#include "tst_cli_migrate.moc"
