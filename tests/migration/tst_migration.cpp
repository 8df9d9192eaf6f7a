/*
 * Tests Migration::plan, which turns sip.conf peers into pjsip.conf text. Each number becomes
 * endpoint, auth and aor sections, plus shared templates, and keys with no counterpart are
 * reported. Every plan takes the parsed sip.conf, an optional target pjsip.conf, an optional
 * dialplan and options that choose numbers and switches. The generated pjsip text is run through
 * ConfigCheck, which must find nothing. Other tests cover duplicate and missing requests, sections
 * in the target that are already taken, [general] defaults and dialplan rewriting.
 */
#include "migration/Migration.h"
#include "validation/ConfigCheck.h"

#include <QtTest>

namespace {

// A sip.conf with what a migration meets: a template, numbers on it, a fixed
// host, an addition, inheritance from a number, comments, += and keys that
// do not carry over.
const QByteArray kSip = "[general]\n"
                        "context=default\n"
                        "\n"
                        "[office](!)\n"
                        "type=friend\n"
                        "host=dynamic\n"
                        "context=office\n"
                        "disallow=all\n"
                        "allow=alaw\n"
                        "dtmfmode=rfc2833\n"
                        "call-limit=2\n"
                        "\n"
                        "; Reception\n"
                        "[101](office)\n"
                        "secret=s101 ; changed in May\n"
                        "allow+=,ulaw\n"
                        "\n"
                        "; Boss phone\n"
                        "[102]\n"
                        "type=friend\n"
                        "host=dynamic\n"
                        "secret=s102\n"
                        "context=boss\n"
                        "; keep codecs small\n"
                        "disallow=all\n"
                        "allow=g729\n"
                        "nat=yes\n"
                        "canreinvite=no\n"
                        "qualify=yes\n"
                        "\n"
                        "[gate]\n"
                        "host=10.0.0.9\n"
                        "\n"
                        "[103]\n"
                        "host=10.0.0.5\n"
                        "port=5062\n"
                        "md5secret=0123abcd\n"
                        "defaultuser=phone103\n"
                        "context=door\n"
                        "videosupport=yes\n"
                        "insecure=port,invite\n"
                        "nosuchkey=1\n"
                        "\n"
                        "[102](+)\n"
                        "language=ru\n"
                        "\n"
                        "[104](102)\n"
                        "secret=s104\n";

QStringList reportOf(const Migration::NumberPlan &n)
{
    // Only the key of each report line is kept, in the order the plan gives.
    QStringList keys;
    for (const Migration::ReportLine &line : n.report)
        keys.append(QString::fromUtf8(line.key));
    return keys;
}

} // namespace

class TestMigration : public QObject
{
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("pjsip");
        QTest::addColumn<QStringList>("report");
        // The template [office] splits into office-endpoint and office-aor templates; allow+= is
        // written out as the full list after disallow = all, and the comment after secret carries
        // over to password. call-limit is the only key reported.
        QTest::newRow("on a template, += kept")
            << QByteArray("101")
            << QByteArray("[office-endpoint](!)\n"
                          "type = endpoint\n"
                          "context = office\n"
                          "disallow = all\n"
                          "allow = alaw\n"
                          "dtmf_mode = rfc4733\n"
                          "\n"
                          "[office-aor](!)\n"
                          "type = aor\n"
                          "max_contacts = 1\n"
                          "\n"
                          "; Reception\n"
                          "[101](office-endpoint)\n"
                          "type = endpoint\n"
                          "disallow = all\n"
                          "allow = alaw,ulaw\n"
                          "auth = 101\n"
                          "aors = 101\n"
                          "\n"
                          "[101]\n"
                          "type = auth\n"
                          "auth_type = userpass\n"
                          "password = s101 ; changed in May\n"
                          "username = 101\n"
                          "\n"
                          "[101](office-aor)\n"
                          "type = aor\n"
                          "\n")
            << QStringList{QStringLiteral("call-limit")};
        // nat=yes becomes three settings, canreinvite=no becomes direct_media = no and qualify=yes
        // becomes qualify_frequency = 60. The language from the [102](+) addition is merged in,
        // and both comments are kept.
        QTest::newRow("comments, nat, addition")
            << QByteArray("102")
            << QByteArray("; Boss phone\n"
                          "[102]\n"
                          "type = endpoint\n"
                          "context = boss\n"
                          "; keep codecs small\n"
                          "disallow = all\n"
                          "allow = g729\n"
                          "rtp_symmetric = yes\n"
                          "force_rport = yes\n"
                          "rewrite_contact = yes\n"
                          "direct_media = no\n"
                          "language = ru\n"
                          "auth = 102\n"
                          "aors = 102\n"
                          "\n"
                          "[102]\n"
                          "type = auth\n"
                          "auth_type = userpass\n"
                          "password = s102\n"
                          "username = 102\n"
                          "\n"
                          "[102]\n"
                          "type = aor\n"
                          "max_contacts = 1\n"
                          "qualify_frequency = 60\n"
                          "\n")
            << QStringList();
        // A fixed host and port give an aor contact plus an identify section that matches the
        // host. md5secret is written as md5_cred and is still reported, together with three keys
        // that have no mapping, in source order.
        QTest::newRow("fixed host, md5, every unmapped key")
            << QByteArray("103")
            << QByteArray("[103]\n"
                          "type = endpoint\n"
                          "context = door\n"
                          "auth = 103\n"
                          "aors = 103\n"
                          "\n"
                          "[103]\n"
                          "type = auth\n"
                          "auth_type = md5\n"
                          "md5_cred = 0123abcd\n"
                          "username = phone103\n"
                          "\n"
                          "[103]\n"
                          "type = aor\n"
                          "contact = sip:10.0.0.5:5062\n"
                          "\n"
                          "[103]\n"
                          "type = identify\n"
                          "endpoint = 103\n"
                          "match = 10.0.0.5\n"
                          "\n")
            << QStringList{QStringLiteral("md5secret"), QStringLiteral("videosupport"), QStringLiteral("insecure"),
                           QStringLiteral("nosuchkey")};
        // Because 104 inherits from a number and not from a template, it gets no template: the
        // values of 102, including its addition, are copied into 104's own sections, with 104's
        // secret.
        QTest::newRow("inherits from a number: its values written out")
            << QByteArray("104")
            << QByteArray("[104]\n"
                          "type = endpoint\n"
                          "context = boss\n"
                          "disallow = all\n"
                          "allow = g729\n"
                          "rtp_symmetric = yes\n"
                          "force_rport = yes\n"
                          "rewrite_contact = yes\n"
                          "direct_media = no\n"
                          "language = ru\n"
                          "auth = 104\n"
                          "aors = 104\n"
                          "\n"
                          "[104]\n"
                          "type = auth\n"
                          "auth_type = userpass\n"
                          "password = s104\n"
                          "username = 104\n"
                          "\n"
                          "[104]\n"
                          "type = aor\n"
                          "max_contacts = 1\n"
                          "qualify_frequency = 60\n"
                          "\n")
            << QStringList();
    }
    void sections()
    {
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, pjsip);
        QFETCH(QStringList, report);
        // The empty arguments are the target and the dialplan; the options select just this one
        // number.
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(kSip), {}, {}, {{number}});
        QCOMPARE(plan.numbers.size(), 1);
        QCOMPARE(plan.numbers[0].pjsipText, pjsip);
        QCOMPARE(reportOf(plan.numbers[0]), report);
        // What is written is a pjsip.conf Asterisk takes without a word.
        const ConfigCheck::Report check = ConfigCheck::check(ConfigCheck::Kind::Pjsip, plan.pjsip);
        for (const ConfigCheck::Finding &f : check.findings)
            qWarning().noquote() << f.line << f.text;
        QCOMPARE(check.findings.size(), 0);
    }

    void allNumbersValidAndTemplatesOnce()
    {
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(kSip), {}, {}, {});
        // Without a list of numbers, the plan counts four moved numbers.
        QCOMPARE(plan.movedCount(), 4);
        // The template is written only once, however many moved numbers use it.
        QCOMPARE(plan.pjsip.count("[office-endpoint](!)"), 1);
        QCOMPARE(ConfigCheck::check(ConfigCheck::Kind::Pjsip, plan.pjsip).findings.size(), 0);
    }

    void conflicts()
    {
        const QByteArray target = "[transport-udp]\r\ntype=transport\r\nprotocol=udp\r\n\r\n[102]\r\ntype=aor\r\n"
                                  "max_contacts=1\r\n\r\n[office-endpoint](!)\r\ntype=endpoint\r\n";
        // A number asked twice is planned once; a missing one is said once.
        Migration::Options options{{"101", "102", "999", "101", "999"}};
        options.remove = true;
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(kSip), target, {}, options);
        // The duplicate 101 is planned once, and 999, asked for twice, is reported once.
        QCOMPARE(plan.notFound, QStringList{QStringLiteral("999")});
        QCOMPARE(plan.numbers.size(), 2);
        QVERIFY(plan.numbers[0].moved());
        // 102 is not moved, because the target already has a [102] section.
        QCOMPARE(plan.numbers[1].conflicts, QStringList{QStringLiteral("строка 5: [102]")});
        // The target's bytes stay as they were; only the moved number is added,
        // on the template the target has already, with the target's line ends.
        QVERIFY(plan.pjsip.startsWith(target + "\r\n[office-aor](!)\r\n"));
        QCOMPARE(plan.reusedTemplates, QList<QByteArray>{"office-endpoint"});
        QVERIFY(!plan.pjsip.contains("[102]\r\ntype = endpoint"));
        // Only the moved number leaves sip.conf.
        QVERIFY(plan.sipChanged);
        QVERIFY(!plan.sip.contains("[101]"));
        QVERIFY(plan.sip.contains("[102]"));
    }

    void generalDefaults()
    {
        // chan_sip starts each peer from [general]; PJSIP has no such defaults.
        const QByteArray sip = "[general]\nallow=ulaw\nlanguage=ru\nbindport=5060\n\n[201]\nsecret=x\nallow=g722\n";
        // allow and language from [general] are written before the number's own keys, in order,
        // and bindport is neither written nor reported.
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(sip), {}, {}, {});
        QCOMPARE(plan.numbers.size(), 1);
        QVERIFY(plan.numbers[0].pjsipText.startsWith(
            "[201]\ntype = endpoint\nallow = ulaw\nlanguage = ru\nallow = g722\nauth = 201\n"));
        QVERIFY(plan.numbers[0].report.isEmpty());
    }

    void templateConflict()
    {
        // A plain section with the name of a PJSIP template the number needs.
        const QByteArray target = "[office-aor]\ntype=aor\nmax_contacts=2\n";
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(kSip), target, {}, {{"101", "102"}});
        QCOMPARE(plan.numbers[0].conflicts, QStringList{QStringLiteral("строка 1: [office-aor]")});
        QVERIFY(plan.numbers[1].moved());
        QVERIFY(!plan.pjsip.contains("office-endpoint"));
        // 102 needs no template, so it moves and follows the target after a blank line, keeping
        // its comment.
        QVERIFY(plan.pjsip.startsWith(target + "\n; Boss phone\n[102]\n"));
    }

    void dialplan()
    {
        const QByteArray dialplan = "[internal]\n"
                                    "exten => 101,1,Dial(SIP/101&SIP/102,20) ; both\n"
                                    "exten => 101,hint,SIP/101\n"
                                    "exten => 9,1,Dial(SIP/gate/${EXTEN})\n";
        Migration::Options options{{"101"}};
        options.rewriteDialplan = true;
        const Migration::Plan plan = Migration::plan(PeerBase::ParsedBase(kSip), {}, dialplan, options);
        // Only 101 is moved, so the Dial and hint references to it are the two found; SIP/102 and
        // SIP/gate are not counted.
        QCOMPARE(plan.dialplanRefs.size(), 2);
        QVERIFY(plan.dialplanChanged);
        // Only the moved references change, and the trailing comment on the Dial line is kept.
        QCOMPARE(plan.dialplan, QByteArray("[internal]\n"
                                           "exten => 101,1,Dial(PJSIP/101&SIP/102,20) ; both\n"
                                           "exten => 101,hint,PJSIP/101\n"
                                           "exten => 9,1,Dial(SIP/gate/${EXTEN})\n"));
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
