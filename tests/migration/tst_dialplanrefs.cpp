/*
 * Tests DialplanRefs on single dialplan lines. Each data row is placed in a small context,
 * followed by a comment line that mentions SIP/101. find is run with a predicate that treats only
 * 101 and 102 as moved. The listed references and the output of rewrite are then compared with the
 * row. blockCommentsAndLineText checks that ;-- --; block comments hide references and that
 * lineText returns one line, counted from zero, without its line end.
 */
#include "migration/DialplanRefs.h"

#include <QtTest>

// Each row: one dialplan line, the numbers moved (101, 102), what is listed
// ("text=>replacement" or "text=>-" when it does not map, joined by " | ")
// and the line after the rewrite.
class TestDialplanRefs : public QObject
{
    Q_OBJECT

private slots:
    void references_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<QByteArray>("rewritten");
        QTest::newRow("dial") << QByteArray("exten => 101,1,Dial(SIP/101,20)")
                              << QByteArray("SIP/101=>PJSIP/101") << QByteArray("exten => 101,1,Dial(PJSIP/101,20)");
        // SIP/trunk and SIP/1010 are rejected by the predicate and stay as they are; the
        // lower-case sip/102 is still found, and 1010 does not match through its prefix 101.
        QTest::newRow("several, one staying")
            << QByteArray("same => n,Dial(SIP/101&SIP/trunk&sip/102&SIP/1010)")
            << QByteArray("SIP/101=>PJSIP/101 | sip/102=>PJSIP/102")
            << QByteArray("same => n,Dial(PJSIP/101&SIP/trunk&PJSIP/102&SIP/1010)");
        QTest::newRow("hint") << QByteArray("exten => 101,hint,SIP/101") << QByteArray("SIP/101=>PJSIP/101")
                              << QByteArray("exten => 101,hint,PJSIP/101");
        // The form SIP/101/777 is rewritten to the form 777@101; SIP/555@101 is found because the
        // number after @ is 101.
        QTest::newRow("extension at a number")
            << QByteArray("same => n,Dial(SIP/555@101)&SIP/101/777") << QByteArray("SIP/555@101=>PJSIP/555@101 | SIP/101/777=>PJSIP/777@101")
            << QByteArray("same => n,Dial(PJSIP/555@101)&PJSIP/777@101");
        // The number behind a variable cannot be known, so the reference is listed with a note and
        // left unchanged.
        QTest::newRow("number in a variable")
            << QByteArray("exten => _1XX,1,Dial(SIP/${EXTEN},20)") << QByteArray("SIP/${EXTEN}=>-")
            << QByteArray("exten => _1XX,1,Dial(SIP/${EXTEN},20)");
        QTest::newRow("header read")
            << QByteArray("same => n,Set(id=${SIP_HEADER(X-Id)}${SIP_HEADER(Via,2)})")
            << QByteArray("SIP_HEADER(X-Id)=>PJSIP_HEADER(read,X-Id) | SIP_HEADER(Via,2)=>PJSIP_HEADER(read,Via,2)")
            << QByteArray("same => n,Set(id=${PJSIP_HEADER(read,X-Id)}${PJSIP_HEADER(read,Via,2)})");
        // With no references the join is empty, which matches the empty QByteArray.
        QTest::newRow("already PJSIP") << QByteArray("same => n,Set(a=${PJSIP_HEADER(read,X)})&PJSIP/101")
                                       << QByteArray() << QByteArray("same => n,Set(a=${PJSIP_HEADER(read,X)})&PJSIP/101");
        QTest::newRow("add header is listed only")
            << QByteArray("same => n,SIPAddHeader(X-Foo: bar)") << QByteArray("SIPAddHeader(X-Foo: bar)=>-")
            << QByteArray("same => n,SIPAddHeader(X-Foo: bar)");
        // SIPPEER without an item has no mapping and stays; the mailbox item becomes mailboxes.
        QTest::newRow("peer items")
            << QByteArray("same => n,Set(c=${SIPPEER(101,context)},ip=${SIPPEER(101)},m=${SIPPEER(102,mailbox)})")
            << QByteArray("SIPPEER(101,context)=>PJSIP_ENDPOINT(101,context) | SIPPEER(101)=>- | "
                          "SIPPEER(102,mailbox)=>PJSIP_ENDPOINT(102,mailboxes)")
            << QByteArray("same => n,Set(c=${PJSIP_ENDPOINT(101,context)},ip=${SIPPEER(101)},m=${PJSIP_ENDPOINT(102,mailboxes)})");
        // Text after an unescaped semicolon is a comment, so the SIP/102 in it is not touched.
        QTest::newRow("comment left alone") << QByteArray("same => n,Dial(SIP/101) ; was SIP/102")
                                            << QByteArray("SIP/101=>PJSIP/101")
                                            << QByteArray("same => n,Dial(PJSIP/101) ; was SIP/102");
        // An escaped semicolon does not start a comment, so the reference after it is still found.
        QTest::newRow("escaped semicolon") << QByteArray("same => n,NoOp(a\\;SIP/102)")
                                           << QByteArray("SIP/102=>PJSIP/102")
                                           << QByteArray("same => n,NoOp(a\\;PJSIP/102)");
    }
    void references()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, listed);
        QFETCH(QByteArray, rewritten);
        const auto migrated = [](QByteArrayView n) { return n == "101" || n == "102"; };
        // The data line has index 1, after the [ctx] header, and the trailing comment line must
        // yield no reference.
        const QByteArray content = "[ctx]\r\n" + line + "\r\n; SIP/101 in a comment\r\n";
        const QList<DialplanRefs::Ref> refs = DialplanRefs::find(content, migrated);
        QList<QByteArray> seen;
        for (const DialplanRefs::Ref &ref : refs) {
            QCOMPARE(ref.line, 1);
            // ref.at is a byte offset into the whole content, and the text found there must match
            // exactly.
            QCOMPARE(content.mid(ref.at, ref.text.size()), ref.text);
            // A reference that does not map must carry a note that says why.
            QVERIFY(ref.maps() || !ref.note.isEmpty());
            seen.append(ref.text + "=>" + (ref.maps() ? ref.replacement : QByteArray("-")));
        }
        QCOMPARE(seen.join(" | "), listed);
        // rewrite applies only the references that map, and it leaves the other lines and the CRLF
        // endings as they are.
        QCOMPARE(DialplanRefs::rewrite(content, refs),
                 "[ctx]\r\n" + rewritten + "\r\n; SIP/101 in a comment\r\n");
    }

    void blockCommentsAndLineText()
    {
        const QByteArray content = "a => 1,1,Dial(SIP/101)\n;-- Dial(SIP/101)\nSIP/101 --; Dial(SIP/101)\nlast";
        const QList<DialplanRefs::Ref> refs = DialplanRefs::find(content, [](QByteArrayView) { return true; });
        QCOMPARE(refs.size(), 2);
        QCOMPARE(refs[0].line, 0);
        QCOMPARE(refs[1].line, 2);
        QCOMPARE(DialplanRefs::lineText(content, 2), QByteArrayView("SIP/101 --; Dial(SIP/101)"));
        // The last line has no newline after it and is still returned whole.
        QCOMPARE(DialplanRefs::lineText(content, 3), QByteArrayView("last"));
    }
};

QTEST_GUILESS_MAIN(TestDialplanRefs)
#include "tst_dialplanrefs.moc"
