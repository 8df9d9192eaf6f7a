/*
 * Checks PeerMapping::map on a number's effective lines. Each row's text is split into Vars and
 * mapped for number "7". The resulting options are flattened object by object in the order
 * endpoint, auth, aor, identify and compared with the row, as are the report's keys, each of which
 * must carry a note. Rows cover NAT, direct media, DTMF, codecs, qualify, host, credentials, keys
 * that only yield notes, and keys copied unchanged.
 */
#include "migration/PeerMapping.h"

#include <QtTest>

// Each row: a number's effective lines ("key=value", one a line) and what
// they become: "object.option=value" joined by "; " in object order, then
// the keys reported.
class TestPeerMapping : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QByteArray>("reported");
        // Every row expects endpoint.aors named after the number; rows without a secret have no
        // auth object and report secret.
        const QByteArray tail = "endpoint.aors=7";
        // With a secret, endpoint.auth and a userpass auth object appear, and the username
        // defaults to the number 7.
        QTest::newRow("nat=yes") << QByteArray("secret=x\nnat=yes")
                                 << QByteArray("endpoint.rtp_symmetric=yes; endpoint.force_rport=yes; "
                                               "endpoint.rewrite_contact=yes; endpoint.auth=7; endpoint.aors=7; "
                                               "auth.auth_type=userpass; auth.password=x; auth.username=7")
                                 << QByteArray();
        // The second nat line overrides the first, so all three NAT options come out no.
        QTest::newRow("nat=no, last line wins") << QByteArray("nat=yes\nnat=no")
                                                << QByteArray("endpoint.rtp_symmetric=no; endpoint.force_rport=no; "
                                                              "endpoint.rewrite_contact=no; " + tail)
                                                << QByteArray("secret");
        // comedia turns on rtp_symmetric alone.
        QTest::newRow("nat=comedia") << QByteArray("nat=comedia")
                                     << QByteArray("endpoint.rtp_symmetric=yes; endpoint.force_rport=no; "
                                                   "endpoint.rewrite_contact=no; " + tail)
                                     << QByteArray("secret");
        // auto_force_rport yields all three options as no and is also reported, as is the value
        // never below.
        QTest::newRow("nat=auto_force_rport") << QByteArray("nat=auto_force_rport")
                                              << QByteArray("endpoint.rtp_symmetric=no; endpoint.force_rport=no; "
                                                            "endpoint.rewrite_contact=no; " + tail)
                                              << QByteArray("nat secret");
        QTest::newRow("nat=never is no word of chan_sip")
            << QByteArray("nat=never")
            << QByteArray("endpoint.rtp_symmetric=no; endpoint.force_rport=no; endpoint.rewrite_contact=no; " + tail)
            << QByteArray("nat secret");
        // nonat gives direct media on but off behind NAT; update becomes the media method.
        QTest::newRow("directmedia=nonat,update")
            << QByteArray("directmedia=nonat,update")
            << QByteArray("endpoint.direct_media=yes; endpoint.disable_direct_media_on_nat=yes; "
                          "endpoint.direct_media_method=update; " + tail)
            << QByteArray("secret");
        QTest::newRow("canreinvite=no") << QByteArray("canreinvite=no")
                                        << QByteArray("endpoint.direct_media=no; " + tail) << QByteArray("secret");
        // The later dtmfmode=info replaces RFC2833.
        QTest::newRow("dtmf") << QByteArray("dtmfmode=RFC2833\ndtmfmode=info")
                              << QByteArray("endpoint.dtmf_mode=info; " + tail) << QByteArray("secret");
        // shortinfo has no PJSIP mode: no option, and the key is reported.
        QTest::newRow("dtmf shortinfo") << QByteArray("dtmfmode=shortinfo") << QByteArray(tail)
                                        << QByteArray("dtmfmode secret");
        // Each allow line stays a separate option in input order, after disallow.
        QTest::newRow("codecs in order") << QByteArray("disallow=all\nallow=ulaw\nallow=alaw,g722")
                                         << QByteArray("endpoint.disallow=all; endpoint.allow=ulaw; "
                                                       "endpoint.allow=alaw,g722; " + tail)
                                         << QByteArray("secret");
        // qualify in milliseconds becomes qualify_timeout in seconds: 2500 gives 2.5. Aor options
        // come after all endpoint options.
        QTest::newRow("qualify ms and frequency")
            << QByteArray("qualifyfreq=30\nqualify=2500")
            << QByteArray(tail + "; aor.qualify_frequency=30; aor.qualify_timeout=2.5") << QByteArray("secret");
        // Without qualify, qualifyfreq yields nothing and is reported.
        QTest::newRow("qualifyfreq alone") << QByteArray("qualifyfreq=30") << QByteArray(tail)
                                           << QByteArray("qualifyfreq secret");
        // host=dynamic gives max_contacts=1; the port has no mapping here and is reported.
        QTest::newRow("port with dynamic") << QByteArray("host=dynamic\nport=5070")
                                           << QByteArray(tail + "; aor.max_contacts=1") << QByteArray("port secret");
        // An IPv6 host is bracketed in the contact URI but matched bare by identify, which points
        // back at endpoint 7.
        QTest::newRow("IPv6 host") << QByteArray("host=2001:db8::1")
                                   << QByteArray(tail + "; aor.contact=sip:[2001:db8::1]; identify.endpoint=7; "
                                                        "identify.match=2001:db8::1")
                                   << QByteArray("secret");
        // With both present, the plain secret is used and md5secret is reported; username u
        // replaces the number.
        QTest::newRow("secret and md5secret") << QByteArray("md5secret=ab\nsecret=x\nusername=u")
                                              << QByteArray("endpoint.auth=7; endpoint.aors=7; auth.auth_type=userpass; "
                                                            "auth.password=x; auth.username=u")
                                              << QByteArray("md5secret");
        // An empty secret falls back to md5secret with auth_type md5, and an empty username falls
        // back to the number 7. Both md5secret and username still appear in the report.
        QTest::newRow("empty user name and secret")
            << QByteArray("secret=\nmd5secret=ab\nusername=")
            << QByteArray("endpoint.auth=7; endpoint.aors=7; auth.auth_type=md5; auth.md5_cred=ab; auth.username=7")
            << QByteArray("md5secret username");
        // Two type lines are reported once, and call-limit, allowguest and insecure give no
        // options. Each setvar becomes its own set_var, and its value keeps the inner '='.
        QTest::newRow("type and notes")
            << QByteArray("type=friend\ntype=peer\ncall-limit=1\nallowguest=no\ninsecure=invite\nsetvar=A=1\nsetvar=B=2")
            << QByteArray("endpoint.set_var=A=1; endpoint.set_var=B=2; " + tail)
            << QByteArray("type call-limit allowguest insecure secret");
        // These keys pass their values through unchanged, quotes included, under PJSIP names.
        QTest::newRow("copied as they are")
            << QByteArray("callerid=\"Boss\" <101>\nmailbox=101@default\nlanguage=ru\ncallgroup=1\npickupgroup=1-3")
            << QByteArray("endpoint.callerid=\"Boss\" <101>; endpoint.mailboxes=101@default; endpoint.language=ru; "
                          "endpoint.call_group=1; endpoint.pickup_group=1-3; " + tail)
            << QByteArray("secret");
    }
    void mapping()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, options);
        QFETCH(QByteArray, reported);
        QList<PeerMapping::Var> vars;
        int line = 0;
        for (const QByteArray &l : lines.split('\n')) {
            // The key is split at the first '=' only, so setvar=A=1 gives key setvar and value
            // A=1.
            const qsizetype eq = l.indexOf('=');
            // Line numbers count from 0 in input order.
            vars.append({l.left(eq), l.mid(eq + 1), line++, true});
        }
        const PeerMapping::Result result = PeerMapping::map("7", vars, false);
        QList<QByteArray> got;
        // These names must follow the index order of result.objects.
        const char *objects[] = {"endpoint", "auth", "aor", "identify"};
        for (int o = 0; o < PeerMapping::ObjectCount; ++o) {
            for (const PeerMapping::Option &option : result.objects[o])
                got.append(QByteArray(objects[o]) + '.' + option.name + '=' + option.value);
        }
        QCOMPARE(got.join("; "), options);
        QList<QByteArray> keys;
        for (const PeerMapping::Unmapped &u : result.report) {
            keys.append(u.key);
            QVERIFY(!u.note.isEmpty());
        }
        QCOMPARE(keys.join(' '), reported);
    }
};

QTEST_GUILESS_MAIN(TestPeerMapping)
#include "tst_peermapping.moc"
