/*
 * Tests ConfigCheck on sip, pjsip and dialplan texts. Each expectation is a finding rendered as
 * line, severity letter and text. compareFindings matches the lists in order by line and severity
 * plus a text fragment, so wording may change around the fragment. Beyond the rule table it covers
 * the dialplan cross-check, which applies only when the context set is marked complete, and
 * #include handling from a folder and in FTP mode. It also feeds a Checker in pieces, tests
 * newErrors across shifted lines, and checks how dialplan context names are collected and the
 * command-line line format.
 */
#include "validation/ConfigCheck.h"

#include "app/TextFile.h"

#include <QTemporaryDir>
#include <QtTest>

using ConfigCheck::Kind;

// Lets Kind be a QTest data column, which addColumn<Kind> needs.
Q_DECLARE_METATYPE(ConfigCheck::Kind)

namespace {

// A finding as "LINE:E text" or "LINE:W text" (file name first for an
// included file).
QString render(const ConfigCheck::Finding &f)
{
    // Only the file name of an included file is shown, so expectations stay free of the temporary
    // path. Findings of the main text have an empty file and get no prefix, and any severity other
    // than Error renders as W.
    return (f.file.isEmpty() ? QString() : QFileInfo(f.file).fileName() + QLatin1Char(':')) + QString::number(f.line)
        + (f.severity == ConfigCheck::Severity::Error ? QStringLiteral(":E ") : QStringLiteral(":W ")) + f.text;
}

QStringList rendered(const ConfigCheck::Report &report)
{
    QStringList out;
    for (const ConfigCheck::Finding &f : report.findings)
        out << render(f);
    return out;
}

ConfigCheck::Options withContexts(const QList<QByteArray> &names)
{
    ConfigCheck::Options options;
    // complete=true says the set is the whole dialplan, so contexts missing from it are reported.
    options.dialplan = ConfigCheck::Contexts{QSet<QByteArray>(names.cbegin(), names.cend()), true};
    return options;
}

// Each expected finding is "LINE:E fragment": same line and severity, and the
// text contains the fragment.
void compareFindings(const QStringList &actual, const QByteArrayList &expectedBytes)
{
    QStringList expected;
    for (const QByteArray &e : expectedBytes)
        expected << QString::fromUtf8(e);
    // Both lists go into the failure message, so a mismatch shows all findings at once.
    const QString both = QStringLiteral("\nfound:\n  %1\nexpected:\n  %2")
                             .arg(actual.join(QStringLiteral("\n  ")), expected.join(QStringLiteral("\n  ")));
    // The counts must match, then entry i of each list is compared with entry i of the other, so
    // the order of findings is part of what is asserted.
    QVERIFY2(actual.size() == expected.size(), qPrintable(both));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The expected text is split at its first space. The head, such as 3:W, must start the
        // actual finding followed by a space, and the rest need only appear somewhere in it.
        const qsizetype space = expected[i].indexOf(QLatin1Char(' '));
        const QString head = expected[i].left(space);
        const QString fragment = expected[i].mid(space + 1);
        QVERIFY2(actual[i].startsWith(head + QLatin1Char(' ')) && actual[i].contains(fragment), qPrintable(both));
    }
}

} // namespace

class TestConfigCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void contexts_data();
    void contexts();
    void includes();
    void includesInFtpMode();
    void piecesGiveTheSameReport();
    void newErrorsSurviveLineShifts();
    void dialplanContextsAsAsteriskReadsThem();
    void cliFormat();
};

void TestConfigCheck::rules_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("findings");
    // Shorthand so each rule is one call adding kind, content and expected findings.
    const auto row = [](const char *name, Kind kind, const QByteArray &content, const QByteArrayList &findings) {
        QTest::newRow(name) << kind << content << findings;
    };
    const QByteArrayList none;
    const QByteArray peer = "[100]\ntype=friend\n";

    // The reader: what makes Asterisk refuse the file.
    row("header without ]", Kind::Sip, "[general\nport=5060\n", {"1:E нет закрывающей «]»"});
    row("template list without )", Kind::Sip, "[t](!\ntype=friend\n", {"1:E нет закрывающей «)»"});
    row("text after ] is ignored", Kind::Sip, "[general] x\n", {"1:W текст «x» после заголовка [general]"});
    row("list apart from ]", Kind::Sip, "[100] (!)\ntype=friend\n",
        {"1:W «(!)» отделено от «]» пробелом"});
    // Templates are looked up only among the sections above, and the name match ignores letter
    // case, as the next row shows.
    row("base not above", Kind::Sip, "[100](t)\ntype=friend\n[t](!)\n", {"1:E шаблона [t] нет выше раздела [100]"});
    row("base above, other letter case", Kind::Sip, "[Phone](!)\ntype=friend\n[100](phone)\n", none);
    row("blank in the list is part of the name", Kind::Sip, "[a](!)\ntype=friend\n[b](!, a)\n",
        {"3:E шаблона [ a] нет выше раздела [b] (пробел"});
    // (+) extends an earlier section of the same name, and a template of that name does not count.
    row("append to a missing section", Kind::Sip, "[100](+)\nhost=dynamic\n", {"1:E «(+)»: раздела [100] выше нет"});
    row("append to a template", Kind::Sip, "[t](!)\ntype=friend\n[t](+)\n", {"3:E «(+)»: раздела [t] выше нет"});
    row("append", Kind::Sip, peer + "[100](+)\nhost=dynamic\n", none);
    // The pattern is matched against the earlier section's type value, and f.{4}d matches friend.
    row("append filtered by a pattern", Kind::Sip, peer + "[100](+type=f.{4}d)\nhost=dynamic\n", none);
    // Patterns the C library would take gigabytes or its whole stack to
    // compile match nothing.
    row("append filtered by counts that multiply", Kind::Sip, peer + "[100](+type=f{255}{255}{255})\n",
        {"3:E «(+type=f{255}{255}{255})»: раздела [100] с type=f{255}{255}{255} выше нет"});
    row("append filtered by counts after a star", Kind::Sip, peer + "[100](+type=.*{255}{255}{255})\n",
        {"3:E «(+type=.*{255}{255}{255})»: раздела [100]"});
    row("append filtered by many optional atoms", Kind::Sip, peer + "[100](+type=.?{20000})\n",
        {"3:E «(+type=.?{20000})»: раздела [100]"});
    row("append filtered by a count over stacked quantifiers", Kind::Sip, peer + "[100](+type=f?+?{50})\n",
        {"3:E «(+type=f?+?{50})»: раздела [100]"});
    row("line before any section", Kind::Sip, "; top\nport=5060\nbindaddr=0.0.0.0\n[general]\n",
        {"2:E строка до первого раздела"});
    row("escape before a blank", Kind::Sip, "[general]\n\\ x=1\n", {"2:E «\\» в начале строки"});
    row("stray end of block comment", Kind::Sip, peer + "host=dynamic --;\n[101]\n",
        {"3:E «--;» без открывающего «;--»"});
    row("unclosed block comment", Kind::Sip, peer + ";-- off\n[101]\ntype=friend\n",
        {"3:E комментарий «;--» не закрыт"});
    // The ;-- to --; block hides [101] and type=friend, and an inline block is removed before the
    // ; comment. \; is an escaped semicolon, so there is no finding.
    row("block comments", Kind::Sip,
        peer + ";-- [101]\ntype=friend --;\nhost=dynamic ;-- a --; ; b\nsecret=a\\;b\n", none);
    row("no equals sign", Kind::Sip, "[general]\nport\n", {"2:W строка без «=»"});
    row("no name", Kind::Sip, "[general]\n=5060\n", {"2:W перед «=» нет имени"});
    row("unknown directive", Kind::Sip, "#inclde x.conf\n[general]\n", {"1:W неизвестная директива «#inclde»"});
    row("include without a file", Kind::Sip, "#include\n", {"1:W «#include» без имени файла"});
    row("tryinclude of a missing file", Kind::Sip, "#tryinclude nothing-here.conf\n", none);
    // The useragent line is 9010 bytes, over the 8190-byte limit.
    row("long line", Kind::Sip, "[general]\nuseragent=" + QByteArray(9000, 'a') + "\n",
        {"2:W строка длиннее 8190 байт"});
    row("lone CR", Kind::Sip, "[general]\rbindport=5060\n[100]\ntype=friend\n",
        {"1:W одиночный CR без LF", "1:W текст «bindport=5060» после заголовка [general]"});
    // The explicit length 25 keeps the NUL: 10 bytes of "[general]\n", 13 of bindport=5060, then
    // the NUL and x, without the final line end.
    row("NUL byte", Kind::Sip, QByteArray("[general]\nbindport=5060\0x\n", 25), {"2:W нулевой байт"});
    // A UTF-8 BOM and CR LF ends give no findings.
    row("BOM and CR LF", Kind::Sip, "\xEF\xBB\xBF[general]\r\nbindport=5060\r\n", none);
    row("blank at a name's edge", Kind::Sip, "[ 100]\ntype=friend\n", {"1:W пробел по краю имени раздела [ 100]"});

    // chan_sip
    row("peer without type", Kind::Sip, "[general]\n[100]\nhost=dynamic\n", {"2:W раздел [100] без type"});
    row("type from a template", Kind::Sip, "[t](!)\ntype=friend\n[100](t)\nhost=dynamic\n", none);
    row("first type wins: the template's", Kind::Sip, "[t](!)\ntype=phone\n[100](t)\ntype=friend\n",
        {"2:W раздел [100]: type=phone"});
    row("unknown type", Kind::Sip, "[100]\ntype=Phone\n", {"2:W раздел [100]: type=Phone, а не peer"});
    // A second plain [100] section is not an append, so it needs its own type.
    row("a second section needs its own type", Kind::Sip, peer + "[100]\ncallgroup=1\n",
        {"3:W раздел [100] без type"});
    // Host raises nothing, so key names are compared ignoring letter case, and only the misspelt
    // hots is reported.
    row("misspelt key", Kind::Sip, peer + "hots=dynamic\nHost=dynamic\n",
        {"3:W chan_sip не знает параметра «hots» в разделе [100]"});
    // Keys are checked per kind of section: bindport is accepted in [general], secret in a peer.
    row("key of [general] in a peer", Kind::Sip, peer + "bindport=5060\n",
        {"3:W chan_sip не знает параметра «bindport»"});
    row("key of a peer in [general]", Kind::Sip, "[general]\nbindport=5060\nsecret=x\n",
        {"3:W chan_sip не знает параметра «secret» в разделе [general]"});
    row("[authentication] holds auth only", Kind::Sip, "[authentication]\nauth=a:b@c\nuser=x\n",
        {"3:W chan_sip не знает параметра «user»"});
    row("register line", Kind::Sip, "[general]\nregister => 100:secret@192.0.2.1\njbenable=yes\n", none);

    // PJSIP
    const QByteArray endpoint = "[100]\ntype=endpoint\naors=100\nauth=100\n"
                                "[100]\ntype=aor\nmax_contacts=1\n"
                                "[100]\ntype=auth\nusername=100\npassword=x\n";
    // The endpoint text is 11 lines: three sections named 100, of types endpoint, aor and auth,
    // which may share a name because their types differ.
    row("endpoint, aor and auth of one name", Kind::Pjsip, endpoint, none);
    row("two aors of one name", Kind::Pjsip, endpoint + "[100]\ntype=aor\nmax_contacts=2\n",
        {"12:E второй раздел [100] типа aor (первый в строке 5)"});
    // Only one global-type section may exist, whatever its name.
    row("two global sections", Kind::Pjsip, "[global]\ntype=global\n[g2]\ntype=global\n",
        {"3:E второй раздел типа global — [g2]"});
    row("[global] by its name", Kind::Pjsip, "[global]\nuser_agent=x\n", none);
    row("identify without endpoint", Kind::Pjsip, "[i]\ntype=identify\nmatch=192.0.2.1\n",
        {"1:E identify [i] без endpoint"});
    // identify needs both endpoint and match, and the next row shows a match_header line also
    // satisfies the match requirement.
    row("identify without match", Kind::Pjsip, endpoint + "[i]\ntype=identify\nendpoint=100\n",
        {"12:E identify [i] без match"});
    row("identify with a header match", Kind::Pjsip,
        endpoint + "[i]\ntype=identify\nendpoint=100\nmatch_header=X-Id: 1\n", none);
    row("auth without username", Kind::Pjsip, "[a]\ntype=auth\npassword=x\n",
        {"1:E auth [a] без username"});
    // A username inherited from template [t] counts.
    row("auth with username from a template", Kind::Pjsip, "[t](!)\ntype=auth\nusername=u\n[a](t)\npassword=x\n",
        none);
    row("section without type", Kind::Pjsip, "[x]\nallow=ulaw\n", {"1:W раздел [x] без type"});
    // Type values are case-sensitive here, so Endpoint is unknown.
    row("type in another letter case", Kind::Pjsip, "[x]\ntype=Endpoint\n",
        {"2:W раздел [x]: в pjsip.conf нет типа «Endpoint»"});
    row("contact is not kept in pjsip.conf", Kind::Pjsip, "[x]\ntype=contact\n",
        {"2:W в pjsip.conf нет типа «contact»"});
    // Disallow is not reported, so option names ignore letter case, while allow_codecs is
    // reported.
    row("option the type lacks", Kind::Pjsip, "[e]\ntype=endpoint\nallow_codecs=ulaw\nDisallow=all\n",
        {"3:W у типа endpoint нет параметра «allow_codecs» (Asterisk 22): объект [e]"});
    // A template without type is checked against the type of the sections built on it. It is used
    // by two aors, yet its bad option is reported once.
    row("option of a template without type", Kind::Pjsip,
        "[t](!)\nmax_contact=1\n[a](t)\ntype=aor\n[b](t)\ntype=aor\n",
        {"2:W у типа aor нет параметра «max_contact»"});
    // aors is split at commas with blanks dropped, and each missing name is its own finding on the
    // same line.
    row("references naming nothing", Kind::Pjsip, "[e]\ntype=endpoint\naors=a1, a2\noutbound_auth=o\n",
        {"3:W aors: нет раздела [a1] типа aor", "3:W aors: нет раздела [a2] типа aor",
         "4:W outbound_auth: нет раздела [o] типа auth"});
    // A reference needs a section of the right type, and [e] exists only as endpoint and aor, not
    // auth.
    row("reference to another type", Kind::Pjsip, "[e]\ntype=endpoint\nauth=e\n[e]\ntype=aor\n",
        {"3:W auth: нет раздела [e] типа auth"});
    // An aor an endpoint points to is warned when it has no max_contacts line and no contact, and
    // the next row shows a fixed contact clears it.
    row("aor an endpoint uses takes no contacts", Kind::Pjsip, "[e]\ntype=endpoint\naors=e\n[e]\ntype=aor\n",
        {"3:W aor [e]: max_contacts 0 и нет contact"});
    row("aor with a fixed contact", Kind::Pjsip,
        "[e]\ntype=endpoint\naors=e\n[e]\ntype=aor\ncontact=sip:e@192.0.2.1\n", none);
    row("inbound publication events", Kind::Pjsip,
        "[e]\ntype=endpoint\n[p]\ntype=inbound-publication\nendpoint=e\nevent_presence=x\n", none);
    row("filtered append", Kind::Pjsip, endpoint + "[100](+type=aor)\nmax_contacts=3\n[100](+type=nope)\n",
        {"14:E «(+type=nope)»: раздела [100] с type=nope выше нет"});

    // Dialplan
    row("include of a missing context", Kind::Dialplan,
        "[a]\ninclude => b\ninclude => c,09:00-17:00,*,*,*\n[b]\ninclude => parkedcalls\n",
        {"3:W include => c: контекста «c» нет"});
    row("same extension and priority twice", Kind::Dialplan,
        "[a]\nexten => 100,1,Answer()\nexten => 100,n,Hangup()\nexten => 100,2,NoOp()\n",
        {"4:W добавочный 100 с приоритетом 2 уже есть в контексте [a] (строка 3)"});
    // _X. and _[0-9]. match the same numbers and count as the same extension.
    row("patterns compare as sets", Kind::Dialplan, "[a]\nexten => _X.,1,NoOp\nexten => _[0-9].,1,NoOp\n",
        {"3:W добавочный _[0-9]. с приоритетом 1"});
    row("fluff and caller id", Kind::Dialplan,
        "[a]\nexten => 1-00,1,NoOp\nexten => 100/555,1,NoOp\nexten => 100,1,NoOp\n",
        {"4:W добавочный 100 с приоритетом 1 уже есть в контексте [a] (строка 2)"});
    // Two [a] sections form one context.
    row("contexts of one name are one", Kind::Dialplan, "[a]\nexten => s,1,NoOp\n[a]\nexten => s,1,NoOp\n",
        {"4:W добавочный s с приоритетом 1"});
    row("an addition right after its context", Kind::Dialplan,
        "[a]\nexten => s,1,NoOp\n[a](+)\nexten => s,1,NoOp\nexten => s,2,NoOp\n",
        {"4:W добавочный s с приоритетом 1"});
    row("extensions of short names apart across sections", Kind::Dialplan,
        "[a]\nexten => 699,5,NoOp\n[a]\nexten => 79,5,NoOp\n", none);
    // same and n need an extension earlier in the context, and each gets its own warning.
    row("n and same without an extension", Kind::Dialplan, "[a]\nsame => n,NoOp\nexten => s,n,NoOp\n",
        {"2:W «same =>» без добавочного", "3:W «n» без добавочного"});
    // Labels from 1(top) and n(next) resolve, top+2 is a valid offset, and an unknown label is
    // warned.
    row("labels", Kind::Dialplan,
        "[a]\nexten => s,1(top),NoOp\nsame => n(next),NoOp\nexten => s,top+2,NoOp\nexten => s,nowhere,NoOp\n",
        {"5:W неверный приоритет «nowhere»"});
    row("unclosed label", Kind::Dialplan, "[a]\nexten => s,1(top,NoOp\n", {"2:W метка без «)»"});
    row("unknown line in a context", Kind::Dialplan, "[globals]\nX=1\n[a]\nextn => s,1,NoOp\n",
        {"4:W «extn» не строка плана набора"});
    // [general] takes options such as static but no extension lines.
    row("[general] reads a few options", Kind::Dialplan, "[general]\nstatic=yes\nexten => s,1,NoOp\n[a]\n",
        {"3:W «exten» в [general] план набора не читает"});
    row("hint and priorities", Kind::Dialplan,
        "[a]\nexten => 100,hint,SIP/100\nexten => 100,1,Dial(SIP/100)\nsame => n,Hangup()\n", none);
}

void TestConfigCheck::rules()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, findings);
    // The content is checked again with CR LF ends and must give the same findings. Content that
    // already has a CR is skipped, since the replace would give CR CR LF.
    compareFindings(rendered(ConfigCheck::check(kind, content)), findings);
    // The program writes CR LF line ends: they find the same.
    if (!content.contains('\r'))
        compareFindings(rendered(ConfigCheck::check(kind, QByteArray(content).replace('\n', "\r\n"))), findings);
}

void TestConfigCheck::contexts_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("findings");
    QTest::newRow("sip") << Kind::Sip << QByteArray("[general]\ncontext=office\n[100]\ntype=friend\ncontext=sales\n")
                         << QByteArrayList{"5:W контекста «sales» нет в плане набора"};
    QTest::newRow("pjsip") << Kind::Pjsip << QByteArray("[100]\ntype=endpoint\ncontext=sales\n")
                           << QByteArrayList{"3:W контекста «sales» нет"};
}

void TestConfigCheck::contexts()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, findings);
    compareFindings(rendered(ConfigCheck::check(kind, content, withContexts({"office"}))), findings);
    // A dialplan that may hold more contexts than it shows is not checked against.
    ConfigCheck::Options unknown = withContexts({"office"});
    // complete=false stands for a dialplan that may hold more contexts, so no context finding is
    // made.
    unknown.dialplan->complete = false;
    QCOMPARE(ConfigCheck::check(kind, content, unknown).findings.size(), 0);
}

void TestConfigCheck::includes()
{
    QTemporaryDir dir;
    const auto put = [&dir](const char *name, const QByteArray &bytes) {
        // Files go into a temporary folder, and options.folder points relative include names
        // there.
        QVERIFY(TextFile::writeAll(dir.filePath(QLatin1String(name)), bytes));
    };
    put("endpoints.conf", "[100]\ntype=endpoint\naors=100\nbogus=1\n");
    put("aors.conf", "[100]\ntype=aor\nmax_contacts=1\n");
    put("more-1.conf", "[101]\ntype=aor\n");
    put("more-2.conf", "[101]\ntype=aor\n");
    put("loop.conf", "#include loop.conf\n");
    ConfigCheck::Options options;
    options.folder = dir.path();
    const QByteArray main = "#include endpoints.conf\n"
                            "#include \"" + dir.filePath(QStringLiteral("aors.conf")).toUtf8() + "\"\n"
                            "#include more-*.conf\n"
                            "#include missing.conf\n"
                            "#include loop.conf\n";
    compareFindings(rendered(ConfigCheck::check(Kind::Pjsip, main, options)),
                    {"4:E #include: файл «missing.conf» не найден",
                     "endpoints.conf:4:W у типа endpoint нет параметра «bogus»",
                     "more-2.conf:1:E второй раздел [101] типа aor",
                     "loop.conf:1:E #include «loop.conf»: больше 10 вложенных включений"});

    // Lines after an #include go to the includer's section, not to the last
    // one the included file opened.
    put("b.conf", "[b]\ntype=friend\n");
    // type=friend after the #include belongs to [a], so [a] is not reported as lacking a type and
    // [b] has its own type.
    compareFindings(rendered(ConfigCheck::check(Kind::Sip, "[a]\n#include b.conf\ntype=friend\n", options)), {});
}

void TestConfigCheck::includesInFtpMode()
{
    ConfigCheck::Options options;
    // NotChecked stands for FTP mode, where included files are not read.
    options.includes = ConfigCheck::Options::Includes::NotChecked;
    const QByteArray content = "[a]\ninclude => elsewhere\n#include a.conf\n#include b.conf\n";
    const ConfigCheck::Report report = ConfigCheck::check(Kind::Dialplan, content, options);
    // Said once; contexts included from the exchange cannot be told missing.
    compareFindings(rendered(report), {"3:W файлы #include в режиме FTP не проверяются"});
    // The context set is not complete, so the include => elsewhere line gives no missing-context
    // warning.
    QVERIFY(!report.contexts.complete);
}

void TestConfigCheck::piecesGiveTheSameReport()
{
    // The text mixes a BOM, CR LF and a lone CR, a block comment across lines, an unknown
    // template, a misspelt key and an unclosed block comment, giving six findings.
    const QByteArray content = "\xEF\xBB\xBF[general]\r\ncontext=x ;-- a\r\nb --; port=1\n[100](nope)\r\n"
                               "hots=1\rtype=friend\n;-- open\n[101]\n";
    const QStringList whole = rendered(ConfigCheck::check(Kind::Sip, content));
    QCOMPARE(whole.size(), 6);
    // Every first cut, each with second cuts every 7 bytes after it, splits the text in three,
    // including through the BOM, a CR LF pair and the comment markers. Feeding the pieces to one
    // Checker must give the same report as checking the whole text.
    for (qsizetype cut = 0; cut <= content.size(); ++cut) {
        for (qsizetype second = cut; second <= content.size(); second += 7) {
            ConfigCheck::Checker checker(Kind::Sip);
            checker.feed(QByteArrayView(content).first(cut));
            checker.feed(QByteArrayView(content).sliced(cut, second - cut));
            checker.feed(QByteArrayView(content).sliced(second));
            QCOMPARE(rendered(checker.finish()), whole);
        }
    }
}

void TestConfigCheck::newErrorsSurviveLineShifts()
{
    const QByteArray before = "[general]\n[100](nope)\ntype=friend\n[101]\ntype=friend\n";
    const ConfigCheck::Report old = ConfigCheck::check(Kind::Sip, before);
    // The only error is the missing template nope of [100].
    QCOMPARE(old.errorCount(), 1);
    // Lines added above the old error move it; it is still the old one.
    const QByteArray shifted = "; new comment\n[099]\ntype=friend\n" + before;
    QCOMPARE(ConfigCheck::newErrors(old, ConfigCheck::check(Kind::Sip, shifted)).size(), 0);
    // The same fault a second time is new; so is another one.
    const QByteArray twice = before + "[102](nope)\ntype=friend\n[100](nope)\ntype=friend\n[x\n";
    const QList<ConfigCheck::Finding> added = ConfigCheck::newErrors(old, ConfigCheck::check(Kind::Sip, twice));
    QCOMPARE(added.size(), 3);
    QCOMPARE(added[0].line, 6);
    QCOMPARE(added[1].line, 8);
    QCOMPARE(added[2].line, 10);
    // Warnings are never new errors.
    QCOMPARE(ConfigCheck::newErrors(old, ConfigCheck::check(Kind::Sip, before + "[103]\n")).size(), 0);
}

void TestConfigCheck::dialplanContextsAsAsteriskReadsThem()
{
    // [general] and [globals] are not contexts, names keep their letter case, and the (!) template
    // is left out. An indented header with a trailing comment counts, and a commented header does
    // not.
    const ConfigCheck::Report report = ConfigCheck::check(
        Kind::Dialplan, "[general]\n[globals]\n[office]\n[Office]\n[tpl](!)\n  [sales] ; indented\n;[old]\n");
    QCOMPARE(report.contexts.names, (QSet<QByteArray>{"office", "Office", "sales"}));
    QVERIFY(report.contexts.complete);
}

void TestConfigCheck::cliFormat()
{
    ConfigCheck::Finding f;
    f.line = 7;
    f.severity = ConfigCheck::Severity::Error;
    f.text = QStringLiteral("нет закрывающей «]»: Asterisk не примет файл");
    // formatLine joins path, line, the severity word and the text with colons.
    QCOMPARE(ConfigCheck::formatLine(f, QStringLiteral("/etc/asterisk/sip.conf")),
             QStringLiteral("/etc/asterisk/sip.conf:7:ошибка:нет закрывающей «]»: Asterisk не примет файл"));
    f.file = QStringLiteral("/etc/asterisk/more.conf");
    f.severity = ConfigCheck::Severity::Warning;
    // When the finding names its own file, that file replaces the path passed in.
    QVERIFY(ConfigCheck::formatLine(f, QStringLiteral("sip.conf")).startsWith(QStringLiteral("/etc/asterisk/more.conf:7:предупреждение:")));
}

// The moc include compiles the meta-object code of the Q_OBJECT test class declared in this file.
QTEST_GUILESS_MAIN(TestConfigCheck)
#include "tst_configcheck.moc"
