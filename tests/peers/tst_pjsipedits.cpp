// The number operations on pjsip.conf: what each writes, and that lines
// outside the number's objects come back as they were.
#include "peers/ParsedBase.h"
#include "peers/PjsipEdits.h"

#include <QtTest>

Q_DECLARE_METATYPE(Pjsip::EditOutcome)

namespace {

// Ends every line with LF, the last one too.
QByteArray lf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + '\n';
    return out;
}

// The file after the edits, every line ended by LF. The bytes the base
// writes are the same lines, each ended by CR LF (where each edit begins is
// taken from the edit itself).
QByteArray applied(const QByteArray &file, const PeerBase::LineEdits &edits)
{
    // The returned text ends lines with LF for easy comparison. If render's CR LF bytes do not
    // equal the rendered lines each ended by CR LF, the sentinel text makes the caller's
    // comparison fail.
    const PeerBase::ParsedBase base(file);
    const QList<QByteArray> lines = base.renderLines(edits);
    QByteArray crlf;
    for (const QByteArray &line : lines)
        crlf += line + "\r\n";
    if (base.render(edits) != crlf)
        return "render differs";
    return lf(lines);
}

// Every edit stays within the sections of the number's objects (an insertion
// may stand right after the last of them).
bool withinObjects(const Pjsip::Model &model, QByteArrayView number, const PeerBase::LineEdits &edits)
{
    // Sections are ranges of line indexes, with header included and end excluded.
    const Pjsip::NumberObjects o = model.objectsOf(number);
    const AsteriskConfig::Sections &x = model.sections();
    auto inside = [&](qsizetype line) {
        return std::any_of(o.sections.cbegin(), o.sections.cend(),
                           [&](qint32 s) { return line >= x[s].header && line < x[s].end; });
    };
    for (const PeerBase::LineEdit &e : edits) {
        // An insertion (count 0) must follow a line that is inside, so it may stand right after
        // the last line of an object but nowhere else.
        if (e.count == 0 && !inside(e.first - 1))
            return false;
        for (qsizetype line = e.first; line < e.first + e.count; ++line) {
            if (!inside(line))
                return false;
        }
    }
    return true;
}

// The right-hand numbers count lines from 1. The template [phone](!) gives 101 its context; a
// comment and blank lines lie between sections; 102 and 103 share the auth [shared]; 103 has no
// aor but an identify; [102](+) adds a section to 102.
const QByteArray kBase = "; phones\n"                                      // 1
                         "[phone](!)\n"                                    // 2
                         "type=endpoint\n"                                 // 3
                         "context=office\n"                                // 4
                         "disallow=all\n"                                  // 5
                         "allow=alaw\n"                                    // 6
                         "\n"                                              // 7
                         "[101](phone)\n"                                  // 8
                         "auth=101\n"                                      // 9
                         "aors=101\n"                                      // 10
                         "; front desk\n"                                  // 11
                         "[101]\n"                                         // 12
                         "type=auth\n"                                     // 13
                         "username=101 ; as the number\n"                  // 14
                         "password=s3cret\n"                               // 15
                         "\n"                                              // 16
                         "[101]\n"                                         // 17
                         "type=aor\n"                                      // 18
                         "max_contacts=1\n"                                // 19
                         "[102](phone)\n"                                  // 20
                         "  context = sales ; moved\n"                     // 21
                         "auth=shared\n"                                   // 22
                         "aors=102\n"                                      // 23
                         "[shared]\n"                                      // 24
                         "type=auth\n"                                     // 25
                         "username=desk\n"                                 // 26
                         "[102]\n"                                         // 27
                         "type=aor\n"                                      // 28
                         "[103](phone)\n"                                  // 29
                         "auth=shared\n"                                   // 30
                         "[103-ip]\n"                                      // 31
                         "type=identify\n"                                 // 32
                         "endpoint=103\n"                                  // 33
                         "match=192.0.2.7\n"                               // 34
                         "[102](+)\n"                                      // 35
                         "callerid=\"Sales\" <102>\n";                     // 36

} // namespace

class TestPjsipEdits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void view();
    void changeContext_data();
    void changeContext();
    void replaceText_data();
    void replaceText();
    void deleteNumber_data();
    void deleteNumber();
    void appendNumber_data();
    void appendNumber();
};

void TestPjsipEdits::view()
{
    const auto model = Pjsip::Model::build(kBase);
    // The template [phone](!) is not a number.
    QCOMPARE(model->numbers(), (QList<QByteArray>{"101", "102", "103"}));
    const Pjsip::NumberView v = Pjsip::viewOf(*model, "102");
    QVERIFY(v.found);
    // 102's text has its endpoint, the shared auth, its aor and the addition, in file order.
    QCOMPARE(lf(v.text), QByteArray("[102](phone)\n  context = sales ; moved\nauth=shared\naors=102\n"
                                    "[shared]\ntype=auth\nusername=desk\n[102]\ntype=aor\n"
                                    "[102](+)\ncallerid=\"Sales\" <102>\n"));
    QCOMPARE(v.context, QByteArray("sales"));
    const Pjsip::NumberView inherited = Pjsip::viewOf(*model, "101");
    // The context comes from the template when the endpoint has no line of its own.
    QCOMPARE(inherited.context, QByteArray("office"));
    QCOMPARE(inherited.text.size(), 10); // the comment between the sections is not shown
    QVERIFY(!Pjsip::viewOf(*model, "phone").found);
    const Pjsip::NumberView none = Pjsip::viewOf(*Pjsip::Model::build("[104]\ntype=endpoint\n"), "104");
    // Found, though no context line exists in it or in any template.
    QVERIFY(none.found && !none.hasContext);
}

void TestPjsipEdits::changeContext_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<Pjsip::EditOutcome>("outcome");
    // The file is compared after the edits are applied to it.
    QTest::addColumn<QByteArray>("after"); // the file afterwards (LF)

    using O = Pjsip::EditOutcome;
    QByteArray own = kBase;
    own.replace("  context = sales ; moved\n", "  context = night ; moved\n");
    QTest::newRow("own line: indentation and comment kept") << kBase << QByteArray("102") << O::Changed << own;
    QByteArray added = kBase;
    added.replace("[101](phone)\n", "[101](phone)\ncontext = night\n");
    QTest::newRow("from a template: a line of its own") << kBase << QByteArray("101") << O::Changed << added;
    // With no context line at all, one is added right after type=endpoint.
    QTest::newRow("none at all") << QByteArray("[104]\ntype=endpoint\nallow=alaw\n") << QByteArray("104") << O::Changed
                                 << QByteArray("[104]\ntype=endpoint\ncontext = night\nallow=alaw\n");
    // A line with += comes after its own line, so the new line goes after both and the value ends
    // as night.
    QTest::newRow("+= after its own line")
        << QByteArray("[104]\ntype=endpoint\ncontext=a\ncontext+=b\nallow=alaw\n") << QByteArray("104") << O::Changed
        << QByteArray("[104]\ntype=endpoint\ncontext=a\ncontext+=b\ncontext = night\nallow=alaw\n");
    // The last context line, in the addition, is the one replaced.
    QTest::newRow("the line of an addition")
        << QByteArray("[104]\ntype=endpoint\ncontext=a\n[104](+)\ncontext=b\n") << QByteArray("104") << O::Changed
        << QByteArray("[104]\ntype=endpoint\ncontext=a\n[104](+)\ncontext = night\n");
    // The addition copies the template's lines where its header stands.
    QTest::newRow("from a template an addition copies")
        << QByteArray("[t](!)\ncontext=a\n[104]\ntype=endpoint\n[104](+,t)\nallow=alaw\n") << QByteArray("104")
        << O::Changed << QByteArray("[t](!)\ncontext=a\n[104]\ntype=endpoint\n[104](+,t)\ncontext = night\nallow=alaw\n");
    // Only the value before the comment marker is rewritten, so the block comment opened on that
    // line stays open over the next line.
    QTest::newRow("a block comment opened on the line stays open")
        << QByteArray("[104]\ntype=endpoint\ncontext=a ;-- old:\ncontext=b\n--;\n") << QByteArray("104") << O::Changed
        << QByteArray("[104]\ntype=endpoint\ncontext = night ;-- old:\ncontext=b\n--;\n");
    // The header opens a block comment, so an inserted line would fall into it: InComment, and
    // nothing is changed.
    QTest::newRow("header opens a block comment")
        << QByteArray("[t](!)\ncontext=a\n[104](t) ;--\n--;\ntype=endpoint\n") << QByteArray("104")
        << O::InComment << QByteArray("[t](!)\ncontext=a\n[104](t) ;--\n--;\ntype=endpoint\n");
    QTest::newRow("before a stray block comment end")
        << QByteArray("[104]\ntype=endpoint\n--;\n") << QByteArray("104") << O::Changed
        << QByteArray("[104]\ntype=endpoint\ncontext = night\n--;\n");
    // Rewriting this line would move or drop the stray end marker, so the edit is refused as
    // InComment.
    QTest::newRow("the line holds a stray block comment end")
        << QByteArray("[104]\ntype=endpoint\ncontext=a--;\n") << QByteArray("104") << O::InComment
        << QByteArray("[104]\ntype=endpoint\ncontext=a--;\n");
    QTest::newRow("no such number") << kBase << QByteArray("105") << O::NotFound << kBase;
    // shared is an auth, not an endpoint.
    QTest::newRow("not an endpoint") << kBase << QByteArray("shared") << O::NotFound << kBase;
}

void TestPjsipEdits::changeContext()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, number);
    QFETCH(Pjsip::EditOutcome, outcome);
    QFETCH(QByteArray, after);
    const auto model = Pjsip::Model::build(file);
    const Pjsip::Edit edit = Pjsip::changeContext(*model, number, "night");
    QCOMPARE(edit.outcome, outcome);
    QCOMPARE(applied(file, edit.edits), after);
    // Holds for every outcome; an empty edit list passes trivially.
    QVERIFY(withinObjects(*model, number, edit.edits));
    if (outcome == Pjsip::EditOutcome::Changed)
        QCOMPARE(Pjsip::viewOf(*Pjsip::Model::build(after), number).context, QByteArray("night"));
    // A line break would split the line.
    QCOMPARE(Pjsip::changeContext(*model, number, "a\nb").outcome, Pjsip::EditOutcome::Refused);
}

void TestPjsipEdits::replaceText_data()
{
    QTest::addColumn<QByteArray>("number");
    // from is replaced by to in the view's text; an empty from leaves the text as shown.
    QTest::addColumn<QByteArray>("from"); // the text shown, as one string
    QTest::addColumn<QByteArray>("to"); // what it becomes in the edited text
    QTest::addColumn<Pjsip::EditOutcome>("outcome");
    // The header that caused a header outcome, as written in the text; empty otherwise.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("after");

    using O = Pjsip::EditOutcome;
    QByteArray changed = kBase;
    changed.replace("password=s3cret\n", "password=n3w\n");
    QTest::newRow("a line of the auth") << QByteArray("101") << QByteArray("password=s3cret\n")
                                        << QByteArray("password=n3w\n") << O::Changed << QByteArray() << changed;
    QByteArray added = kBase;
    added.replace("type=aor\nmax_contacts=1\n", "type=aor\nmax_contacts=1\nqualify_frequency=60\n");
    QTest::newRow("a line added to the aor") << QByteArray("101") << QByteArray("max_contacts=1\n")
                                             << QByteArray("max_contacts=1\nqualify_frequency=60\n") << O::Changed
                                             << QByteArray() << added;
    QByteArray removed = kBase;
    removed.replace("auth=shared\naors=102\n", "aors=102\n");
    QTest::newRow("a line removed") << QByteArray("102") << QByteArray("auth=shared\naors=102\n")
                                    << QByteArray("aors=102\n") << O::Changed << QByteArray() << removed;
    QTest::newRow("nothing changed") << QByteArray("101") << QByteArray() << QByteArray() << O::Unchanged
                                     << QByteArray() << kBase;
    // Header changes are refused: the outcome names the header and the file is kept as it was.
    QTest::newRow("a header changed") << QByteArray("102") << QByteArray("[shared]\n") << QByteArray("[shared2]\n")
                                      << O::HeaderChanged << QByteArray("[shared]") << kBase;
    QTest::newRow("a header removed") << QByteArray("102") << QByteArray("[102](+)\n") << QByteArray()
                                      << O::HeaderRemoved << QByteArray("[102](+)") << kBase;
    // A line that looks like a header counts as one even when indented.
    QTest::newRow("a header added") << QByteArray("101") << QByteArray("max_contacts=1\n")
                                    << QByteArray("max_contacts=1\n  [101-x]\n") << O::HeaderAdded
                                    << QByteArray("  [101-x]") << kBase;
}

void TestPjsipEdits::replaceText()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(Pjsip::EditOutcome, outcome);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, after);
    const auto model = Pjsip::Model::build(kBase);
    QByteArray text = lf(Pjsip::viewOf(*model, number).text);
    if (!from.isEmpty()) {
        QVERIFY(text.contains(from));
        text.replace(from, to);
    }
    // Each line is followed by a blank one; the expected outcomes show that blank lines are not
    // written.
    text.replace("\n", "\n\n"); // blank lines of the text are not written
    // split also yields an empty last element after the final LF.
    const Pjsip::Edit edit = Pjsip::replaceText(*model, number, text.split('\n'));
    QCOMPARE(edit.outcome, outcome);
    QCOMPARE(edit.header, header);
    QCOMPARE(applied(kBase, edit.edits), after);
    QVERIFY(withinObjects(*model, number, edit.edits));
}

void TestPjsipEdits::deleteNumber_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<Pjsip::EditOutcome>("outcome");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("after");

    using O = Pjsip::EditOutcome;
    QByteArray without101 = kBase;
    // The comment before the auth and the blank line before the aor stay; every line of the three
    // sections goes.
    without101.replace("[101](phone)\nauth=101\naors=101\n; front desk\n[101]\ntype=auth\nusername=101 ; as the number\n"
                       "password=s3cret\n\n[101]\ntype=aor\nmax_contacts=1\n",
                       "; front desk\n\n");
    QTest::newRow("endpoint, auth, aor; comments and blanks stay")
        << kBase << QByteArray("101") << O::Changed << QByteArray() << without101;
    QByteArray without102 = kBase;
    // 102's endpoint, aor and addition go, but [shared] stays.
    without102.replace("[102](phone)\n  context = sales ; moved\nauth=shared\naors=102\n", "");
    without102.replace("[102]\ntype=aor\n", "");
    without102.replace("[102](+)\ncallerid=\"Sales\" <102>\n", "");
    QTest::newRow("a shared auth and the addition") << kBase << QByteArray("102") << O::Changed << QByteArray()
                                                    << without102;
    QByteArray without103 = kBase;
    // 103's endpoint and its identify go; [shared] stays.
    without103.replace("[103](phone)\nauth=shared\n[103-ip]\ntype=identify\nendpoint=103\nmatch=192.0.2.7\n", "");
    QTest::newRow("its identify") << kBase << QByteArray("103") << O::Changed << QByteArray() << without103;
    // [105](104) copies 104 as a template, so deleting 104 is refused with the copying header
    // named.
    const QByteArray inherited = "[104]\ntype=endpoint\ncontext=a\n[105](104)\n";
    QTest::newRow("a section copies it") << inherited << QByteArray("104") << O::Inherited << QByteArray("[105](104)")
                                         << inherited;
    // The section's text goes, but the block comment's markers stay, so " ;-- old" remains and
    // "allow=alaw" after "--;" is removed with 104.
    QTest::newRow("block comments stay whole")
        << QByteArray("[104]\ntype=endpoint ;-- old\ncontext=a\n--; allow=alaw\n[105]\ntype=endpoint\n")
        << QByteArray("104") << O::Changed << QByteArray()
        << QByteArray(" ;-- old\ncontext=a\n--;\n[105]\ntype=endpoint\n");
    // Asterisk reads a "--;" with no block comment open as text, and all
    // below it, up to the next ";--", as a comment: without that line [105]
    // would be read.
    const QByteArray stray = "[104]\ntype=endpoint\ncontext=a\n--;\n[105]\ntype=endpoint\n;--\nx=1\n--;\n";
    QTest::newRow("a stray block comment end stays") << stray << QByteArray("104") << O::InComment << QByteArray()
                                                     << stray;
    QTest::newRow("no such number") << kBase << QByteArray("109") << O::NotFound << QByteArray() << kBase;
}

void TestPjsipEdits::deleteNumber()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, number);
    QFETCH(Pjsip::EditOutcome, outcome);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, after);
    const auto model = Pjsip::Model::build(file);
    const Pjsip::Edit edit = Pjsip::deleteNumber(*model, number);
    QCOMPARE(edit.outcome, outcome);
    QCOMPARE(edit.header, header);
    QCOMPARE(applied(file, edit.edits), after);
    QVERIFY(withinObjects(*model, number, edit.edits));
    // After a deletion the number is gone and the rest still parses with no refusal.
    if (outcome == Pjsip::EditOutcome::Changed) {
        const auto left = Pjsip::Model::build(after);
        QVERIFY(!left->numbers().contains(number));
        QVERIFY(!left->sections().refusal().refused());
    }
}

void TestPjsipEdits::appendNumber_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("nat");
    QTest::addColumn<PeerBase::NewPeerProblem>("problem");
    // The text appended to the file, with LF line ends; "*" skips that comparison.
    QTest::addColumn<QByteArray>("added");

    using P = PeerBase::NewPeerProblem;
    // Behind NAT the endpoint gets four more lines; a dynamic host gives the aor max_contacts = 1.
    QTest::newRow("registering phone behind NAT")
        << kBase << QByteArray("104") << QByteArray("dynamic") << true << P::None
        << QByteArray("[104]\ntype = endpoint\ncontext = office\ndisallow = all\nallow = alaw\nauth = 104\naors = 104\n"
                      "direct_media = no\nrtp_symmetric = yes\nforce_rport = yes\nrewrite_contact = yes\n\n"
                      "[104]\ntype = auth\nauth_type = userpass\nusername = u104\npassword = p\n\n"
                      "[104]\ntype = aor\nmax_contacts = 1\n\n");
    // A fixed host puts a contact in the aor instead of max_contacts, and the endpoint gets only
    // direct_media = no.
    QTest::newRow("fixed host") << kBase << QByteArray("104") << QByteArray("192.0.2.9") << false << P::None
                                << QByteArray("[104]\ntype = endpoint\ncontext = office\ndisallow = all\nallow = alaw\n"
                                              "auth = 104\naors = 104\ndirect_media = no\n\n"
                                              "[104]\ntype = auth\nauth_type = userpass\nusername = u104\npassword = p\n\n"
                                              "[104]\ntype = aor\ncontact = sip:192.0.2.9\n\n");
    QTest::newRow("an endpoint of that name") << kBase << QByteArray("101") << QByteArray("dynamic") << false
                                              << P::Duplicate << QByteArray();
    // Any object of that name is a duplicate, an aor too.
    QTest::newRow("an aor of that name") << QByteArray("[104]\ntype=aor\n") << QByteArray("104")
                                         << QByteArray("dynamic") << false << P::Duplicate << QByteArray();
    // A template of that name is not an object, so the number can be added.
    QTest::newRow("a template of that name is no object")
        << QByteArray("[104](!)\ntype=endpoint\n") << QByteArray("104") << QByteArray("dynamic") << false << P::None
        << QByteArray("*");
    // Appended sections would fall inside the comment, so nothing is appended.
    QTest::newRow("file ends in a block comment") << QByteArray("[x]\n;-- old\n[1]\n") << QByteArray("104")
                                                  << QByteArray("dynamic") << false << P::OpenComment << QByteArray();
    QTest::newRow("file ends after a stray block comment end")
        << QByteArray("[x]\n--;\n[1]\n") << QByteArray("104") << QByteArray("dynamic") << false << P::OpenComment
        << QByteArray();
    // Only digits make a number.
    QTest::newRow("not a number") << kBase << QByteArray("10a") << QByteArray("dynamic") << false << P::BadNumber
                                  << QByteArray();
}

void TestPjsipEdits::appendNumber()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, host);
    QFETCH(bool, nat);
    QFETCH(PeerBase::NewPeerProblem, problem);
    QFETCH(QByteArray, added);
    // user and secret follow the number, so "u104" and "p" appear in the appended text.
    PeerBase::NewPeer peer;
    peer.number = number;
    peer.user = "u" + number;
    peer.secret = "p";
    peer.context = "office";
    peer.codec = "alaw";
    peer.host = host;
    peer.nat = nat;
    const auto model = Pjsip::Model::build(file);
    const PeerBase::PeerAppend append = Pjsip::appendNumber(*model, peer);
    QCOMPARE(append.problem, problem);
    // Any problem leaves the file untouched.
    if (problem != PeerBase::NewPeerProblem::None) {
        QVERIFY(append.edits.isEmpty());
        return;
    }
    const QByteArray after = applied(file, append.edits);
    // Existing lines are never changed; everything new comes after them.
    QVERIFY(after.startsWith(lf(PeerBase::ParsedBase(file).lines())));
    if (added != "*")
        QCOMPARE(after.mid(lf(PeerBase::ParsedBase(file).lines()).size()), added);
    // What the exchange reads: a number with its auth and aor.
    const auto back = Pjsip::Model::build(after);
    QVERIFY(back->numbers().contains(number));
    const Pjsip::NumberObjects o = back->objectsOf(number);
    QCOMPARE(o.auths.size(), 1);
    QCOMPARE(o.aors.size(), 1);
    QCOMPARE(Pjsip::viewOf(*back, number).context, QByteArray("office"));
}

QTEST_GUILESS_MAIN(TestPjsipEdits)
#include "tst_pjsipedits.moc"
