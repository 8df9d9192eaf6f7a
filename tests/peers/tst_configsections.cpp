// Reading a configuration file as Asterisk does (sip.conf and pjsip.conf
// alike): sections, templates, bases, "(+)" additions, "+=", block comments
// and what makes the exchange refuse the whole file.
#include "peers/ConfigSections.h"
#include "peers/EffectiveValues.h"

#include <QtTest>

namespace {

// Puts the separator only between entries; an empty list gives an empty array, which is what the
// rows expect when a section has no such option.
QByteArray joinedViews(const QList<QByteArrayView> &list, char separator)
{
    QByteArray out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out += (i ? QByteArray(1, separator) : QByteArray()) + list[i].toByteArray();
    return out;
}

// Section s as "LINE" (its header line, 1-based); -1 as "-".
QByteArray lineOf(const AsteriskConfig::Sections &x, qsizetype s)
{
    // header is a 0-based line index, hence the +1; x[s] is only read when s is not negative.
    return s < 0 ? QByteArray("-") : QByteArray::number(x[s].header + 1);
}

// Returns the first section whose header sits on the given 1-based line, or -1; values() checks
// for -1 before using it.
qsizetype sectionAt(const AsteriskConfig::Sections &x, int headerLine)
{
    for (qsizetype s = 0; s < x.count(); ++s) {
        if (x[s].header + 1 == headerLine)
            return s;
    }
    return -1;
}

} // namespace

class TestConfigSections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sections_data();
    void sections();
    void values_data();
    void values();
    void refusals_data();
    void refusals();
    void lineEnds();
    void notedKey();
};

void TestConfigSections::sections_data()
{
    QTest::addColumn<QByteArray>("file");
    // Per section, "LINE name flags bases>target" joined by spaces and
    // sections by "|": flags t (template), + (addition); bases and target as
    // header lines.
    QTest::addColumn<QByteArray>("expected");

    // With no flags and no bases, two blanks meet before '>', and a section that adds to nothing
    // has "-" as its target: "1 101  >-".
    QTest::newRow("plain sections") << QByteArray("[101]\nhost=dynamic\n\n[102]\n") << QByteArray("1 101  >-|4 102  >-");
    QTest::newRow("template and its user")
        << QByteArray("[phone](!)\ncontext=a\n[101](phone)\n") << QByteArray("1 phone t >-|3 101  1>-");
    QTest::newRow("two bases, in header order")
        << QByteArray("[a](!)\n[b](!)\n[101](b,a)\n") << QByteArray("1 a t >-|2 b t >-|3 101  2,1>-");
    QTest::newRow("a base in any letter case, the first of its name")
        << QByteArray("[Phone]\n[phone]\n[101](PHONE)\n") << QByteArray("1 Phone  >-|2 phone  >-|3 101  1>-");
    QTest::newRow("an addition goes to the first of its name")
        << QByteArray("[101]\n[101]\n[101](+)\n") << QByteArray("1 101  >-|2 101  >-|3 101 + >1");
    QTest::newRow("an addition may make a template")
        << QByteArray("[t]\n[t](!,+)\n[101](t)\n") << QByteArray("1 t t >-|2 t t+ >1|3 101  1>-");
    QTest::newRow("a filtered addition picks the section it fits")
        << QByteArray("[101]\ntype=endpoint\n[101]\ntype=aor\n[101](+type=aor)\n")
        << QByteArray("1 101  >-|3 101  >-|5 101 + >3");
    QTest::newRow("an indented header counts") << QByteArray("  [101] ; phone\n\t[102]\n")
                                               << QByteArray("1 101  >-|2 102  >-");
    QTest::newRow("headers in comments do not")
        << QByteArray("; [100]\n[101]\n;--\n[102]\n--;\n;-- a ;-- b --; [103] --;\n[104]\n")
        << QByteArray("2 101  >-|7 104  >-");
    QTest::newRow("a header after a block comment on its line")
        << QByteArray(";-- old --;[101]\n") << QByteArray("1 101  >-");
    // Block marks behind a value, and dashes that mark nothing.
    QTest::newRow("a block comment opened after a value")
        << QByteArray("[101]\nx=a--b ;--\n[102]\n--;\n[103]\n") << QByteArray("1 101  >-|5 103  >-");
    // After a "--;" with no open block, the later lines, [102] among them, give no section, yet
    // the file is still not refused.
    QTest::newRow("a stray block end after a value") << QByteArray("[101]\nx=1 --;\n[102]\n") << QByteArray("1 101  >-");
    QTest::newRow("dashes alone") << QByteArray("[101]\n-- x\ny=- -\n[102]\n") << QByteArray("1 101  >-|4 102  >-");
}

void TestConfigSections::sections()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    const std::shared_ptr<const AsteriskConfig::Sections> x = AsteriskConfig::Sections::read(file);
    QList<QByteArray> out;
    for (qsizetype s = 0; s < x->count(); ++s) {
        const AsteriskConfig::Section &section = (*x)[s];
        QList<QByteArray> bases;
        // bases(s) gives section indexes, printed here as their header lines.
        for (const qint32 b : x->bases(s))
            bases.append(lineOf(*x, b));
        QByteArray flags;
        if (section.isTemplate())
            flags += 't';
        if (section.isAddition())
            flags += '+';
        out.append(QByteArray::number(section.header + 1) + ' ' + section.name.toByteArray() + ' ' + flags + ' '
                   + bases.join(',') + '>' + lineOf(*x, section.target));
    }
    QCOMPARE(out.join('|'), expected);
    // Every row here must read without a refusal; on failure the refusal's text is shown.
    QVERIFY2(!x->refusal().refused(), qPrintable(x->refusal().text));
}

void TestConfigSections::values_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("headerLine"); // of the section asked (1-based)
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("values"); // every value in order, joined by "|"

    // "+=" appends exactly the text after it to the last value of that key: "g729" + ",ulaw" gives
    // one value, "g729,ulaw".
    QTest::newRow("+= appends character for character")
        << QByteArray("[101]\nallow=g729\nallow+=,ulaw\n") << 1 << QByteArray("allow") << QByteArray("g729,ulaw");
    // The blank after "+=" is kept and is not trimmed: "g729" + " ulaw".
    QTest::newRow("+= keeps the blank after it")
        << QByteArray("[101]\nallow = g729\nallow += ulaw\n") << 1 << QByteArray("allow") << QByteArray("g729 ulaw");
    // With no earlier value, "+=" sets the value, and its trailing blank is trimmed.
    QTest::newRow("+= without an earlier value sets")
        << QByteArray("[101]\nallow += ulaw \n") << 1 << QByteArray("allow") << QByteArray("ulaw");
    // "+=" matches the key's letter case exactly: "allow" does not extend "Allow" and starts a
    // value of its own. values() matches in any case, so both are listed.
    QTest::newRow("+= names the key exactly") << QByteArray("[101]\nAllow=ulaw\nallow+=,alaw\n") << 1
                                              << QByteArray("allow") << QByteArray("ulaw|,alaw");
    QTest::newRow("+= on a copied value") << QByteArray("[t](!)\nallow=ulaw\n[101](t)\nallow+=,alaw\n") << 3
                                          << QByteArray("allow") << QByteArray("ulaw,alaw");
    QTest::newRow("+= leaves the template alone") << QByteArray("[t](!)\nallow=ulaw\n[101](t)\nallow+=,alaw\n") << 1
                                                  << QByteArray("allow") << QByteArray("ulaw");
    QTest::newRow("+= on a copied value leaves the next copy alone")
        << QByteArray("[t](!)\nallow=ulaw\nallow+=,g729\n[101](t)\nallow+=,alaw\n[102](t)\n") << 6
        << QByteArray("allow") << QByteArray("ulaw,g729");
    // A plain "=" adds a value after the inherited one instead of replacing it.
    QTest::newRow("a list accumulates through templates")
        << QByteArray("[t](!)\nallow=ulaw\n[101](t)\nallow=alaw\n") << 3 << QByteArray("allow")
        << QByteArray("ulaw|alaw");
    QTest::newRow("bases in header order, then own lines")
        << QByteArray("[a](!)\ncontext=a\n[b](!)\ncontext=b\n[101](a,b)\ncontext=c\n") << 5 << QByteArray("context")
        << QByteArray("a|b|c");
    QTest::newRow("a base's base") << QByteArray("[a](!)\ncontext=a\n[b](!,a)\n[101](b)\n") << 4
                                   << QByteArray("context") << QByteArray("a");
    // 101 copies b as it stood at 101's header, so the later addition to b does not reach it.
    QTest::newRow("a base as it stood at the header")
        << QByteArray("[b]\ncontext=a\n[101](b)\n[b](+)\ncontext=late\n") << 3 << QByteArray("context")
        << QByteArray("a");
    // An addition's lines come after the section's own lines, even with another section in
    // between.
    QTest::newRow("additions follow own lines")
        << QByteArray("[101]\ncontext=a\n[x]\n[101](+)\ncontext=b\n") << 1 << QByteArray("context")
        << QByteArray("a|b");
    // "\;" gives a literal ';', an unescaped ';' starts a comment, and the blanks around the value
    // are trimmed.
    QTest::newRow("escaped semicolon and a comment")
        << QByteArray("[101]\ncallerid = a\\;b ; note\n") << 1 << QByteArray("callerid") << QByteArray("a;b");
    QTest::newRow("block comment in a line")
        << QByteArray("[101]\ncontext = a ;-- old: b --;\n") << 1 << QByteArray("context") << QByteArray("a");
    QTest::newRow("lines in a block comment") << QByteArray("[101]\n;--\ncontext=b\n--;\ncontext=a\n") << 1
                                              << QByteArray("context") << QByteArray("a");
    QTest::newRow("filtered addition picks its section")
        << QByteArray("[101]\ntype=endpoint\n[101]\ntype=aor\n[101](+type=aor)\nmax_contacts=1\n") << 3
        << QByteArray("max_contacts") << QByteArray("1");
    QTest::newRow("filtered addition skips the others")
        << QByteArray("[101]\ntype=endpoint\n[101]\ntype=aor\n[101](+type=aor)\nmax_contacts=1\n") << 1
        << QByteArray("max_contacts") << QByteArray();
    QTest::newRow("plain addition goes to the first")
        << QByteArray("[101]\ntype=endpoint\n[101]\ntype=aor\n[101](+)\nmax_contacts=1\n") << 1
        << QByteArray("max_contacts") << QByteArray("1");
    QTest::newRow("+= in an addition") << QByteArray("[101]\ncontext=a\n[101](+)\ncontext+=b\n") << 1
                                       << QByteArray("context") << QByteArray("ab");
    // The template's "+=" is applied inside the template, so 101 inherits "ax" before its own "c".
    QTest::newRow("a template's += before own lines")
        << QByteArray("[t](!)\ncontext=a\ncontext+=x\n[101](t)\ncontext=c\n") << 4 << QByteArray("context")
        << QByteArray("ax|c");
    QTest::newRow("+= of another letter case") << QByteArray("[101]\nContext=a\ncontext+=b\n") << 1
                                               << QByteArray("context") << QByteArray("a|b");
    // The addition's base t adds its value after 101's own: "a|t".
    QTest::newRow("an addition's base") << QByteArray("[t](!)\ncontext=t\n[101]\ncontext=a\n[101](+,t)\n") << 3
                                        << QByteArray("context") << QByteArray("a|t");
    QTest::newRow("=> is a value too") << QByteArray("[101]\ncontext => a\n") << 1 << QByteArray("context")
                                       << QByteArray("a");
    // [general] is no base of 101, so its context does not reach it and only the template's value
    // does.
    QTest::newRow("sip.conf: a peer through its template")
        << QByteArray("[general]\ncontext=public\n[office](!)\ncontext=office\nhost=dynamic\n[101](office)\nsecret=x\n")
        << 6 << QByteArray("context") << QByteArray("office");
}

void TestConfigSections::values()
{
    QFETCH(QByteArray, file);
    QFETCH(int, headerLine);
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, values);
    const std::shared_ptr<const AsteriskConfig::Sections> x = AsteriskConfig::Sections::read(file);
    const qsizetype section = sectionAt(*x, headerLine);
    QVERIFY(section >= 0);
    QVERIFY2(!x->refusal().refused(), qPrintable(x->refusal().text));
    const Effective::Variables vars = Effective::of(*x, section);
    QCOMPARE(joinedViews(vars.values(option), '|'), values);
    const QList<QByteArrayView> all = vars.values(option);
    // value() is the last of values(), or a null view when the option is absent.
    QCOMPARE(vars.value(option), all.isEmpty() ? QByteArrayView() : all.constLast());

    // Read back from the end, the last variable alone is the same.
    const Effective::Variables alone = Effective::lastOnly(*x, section, option);
    const Effective::Variable *expected = vars.last(option);
    const Effective::Variable *last = alone.last(option);
    QCOMPARE(alone.list().size(), expected ? 1 : 0);
    if (expected) {
        QCOMPARE(last->name, expected->name);
        QCOMPARE(last->value, expected->value);
        QCOMPARE(last->line, expected->line);
        QCOMPARE(last->at, expected->at);
        QCOMPARE(last->section, expected->section);
        QCOMPARE(last->inherited, expected->inherited);
        QCOMPARE(last->object, expected->object);
        QCOMPARE(last->appended, expected->appended);
    }

    // With copied sections read once (and asked twice), every section reads the same.
    Effective::Copies copies;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype s = 0; s < x->count(); ++s) {
            const Effective::Variables plain = Effective::of(*x, s);
            const Effective::Variables once = Effective::of(*x, s, &copies);
            QCOMPARE(once.list().size(), plain.list().size());
            for (qsizetype i = 0; i < plain.list().size(); ++i) {
                const Effective::Variable &a = once.list()[i];
                const Effective::Variable &b = plain.list()[i];
                QCOMPARE(a.name, b.name);
                QCOMPARE(a.value, b.value);
                QVERIFY(a.line == b.line && a.at == b.at && a.section == b.section);
                QVERIFY(a.inherited == b.inherited && a.object == b.object && a.appended == b.appended);
            }
        }
    }
}

void TestConfigSections::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line"); // 1-based; 0: the file is taken

    QTest::newRow("fine") << QByteArray("[t](!)\n[101](t)\n[101](+)\n") << 0;
    // A base must stand above the section that names it; the refusal is on 101's line.
    QTest::newRow("base below") << QByteArray("[101](t)\n[t](!)\n") << 1;
    // The blank after the comma joins the name, and " b" names no section.
    QTest::newRow("base name with a blank") << QByteArray("[a]\n[b]\n[101](a, b)\n") << 3;
    QTest::newRow("base in any letter case") << QByteArray("[Phone](!)\n[101](phone)\n") << 0;
    // An addition may not target a template, nor, in the next row, a name with no section.
    QTest::newRow("addition to a template") << QByteArray("[t](!)\n[t](+)\n") << 2;
    QTest::newRow("addition to nothing") << QByteArray("[a]\n[b](+)\n") << 2;
    // A comment line before any section is fine; an option line is refused.
    QTest::newRow("a line before any section") << QByteArray("; fine\ncontext=x\n[101]\n") << 2;
    QTest::newRow("no closing bracket") << QByteArray("[101]\n[102\n") << 2;
    QTest::newRow("no closing parenthesis") << QByteArray("[101](!\n") << 1;
    QTest::newRow("bad escape") << QByteArray("[101]\n\\ x=1\n") << 2;
}

void TestConfigSections::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    const std::shared_ptr<const AsteriskConfig::Sections> x = AsteriskConfig::Sections::read(file);
    // refusal().line is 0-based and is -1 when the file is taken, so +1 gives 0 for "fine".
    QCOMPARE(x->refusal().line + 1, qsizetype(line));
    // The text is empty exactly when nothing was refused.
    QCOMPARE(x->refusal().text.isEmpty(), line == 0);
}

// Lines end at LF, CR LF or a lone CR, and the sections' lines follow them.
void TestConfigSections::lineEnds()
{
    // Lines: "[101]" (0), "type=endpoint" (1), "" (2), "context=a" (3), "[102]" (4),
    // "type=endpoint" (5). CR LF counts as one end, so there are 6 lines, not 7.
    const QByteArray file = "[101]\rtype=endpoint\r\n\ncontext=a\r[102]\ntype=endpoint";
    const std::shared_ptr<const AsteriskConfig::Sections> x = AsteriskConfig::Sections::read(file);
    QCOMPARE(x->count(), 2);
    QCOMPARE(x->lineCount(), 6);
    QCOMPARE((*x)[0].end, 4);
    QCOMPARE((*x)[1].header, 4);
    QCOMPARE((*x)[1].at, qsizetype(file.indexOf("[102]")));
    QCOMPARE((*x)[1].endAt, file.size());
    QCOMPARE(Effective::of(*x, 0).value("context"), QByteArrayView("a"));
    const Effective::Variables vars = Effective::of(*x, 0);
    const Effective::Variable *v = vars.last("CONTEXT");
    QVERIFY(v);
    // line is 0-based; the variable is found by the upper-case name too.
    QCOMPARE(v->line, 3);
    QCOMPARE(v->at, qsizetype(file.indexOf("context")));
}

// The noted key (PJSIP's "type") is each section's own first line of it, and
// names are found exactly, then the next of the same name.
void TestConfigSections::notedKey()
{
    const QByteArray file = "[101]\nTYPE = endpoint\ntype=aor\n[101]\ntype = aor\n[Office]\n[101](+)\ntype+=x\n";
    const std::shared_ptr<const AsteriskConfig::Sections> x = AsteriskConfig::Sections::read(file, "type");
    // "TYPE = endpoint" counts: the key matches in any letter case, its value is trimmed, and the
    // section's first such line wins over "type=aor".
    QCOMPARE(x->noted(0), QByteArrayView("endpoint"));
    QCOMPARE(x->noted(1), QByteArrayView("aor"));
    QVERIFY(x->noted(2).isNull());
    // The "type+=x" in the addition sets notedAppended.
    QVERIFY(x->notedAppended());
    QCOMPARE(x->firstNamed("101"), 0);
    QCOMPARE(x->nextNamed(0), 1);
    // The addition [101](+) is not returned after section 1.
    QCOMPARE(x->nextNamed(1), -1);
    // Names are found exactly here, unlike bases: "office" does not find [Office].
    QCOMPARE(x->firstNamed("office"), -1);
    QCOMPARE(x->firstNamed("Office"), 2);
}

QTEST_GUILESS_MAIN(TestConfigSections)
#include "tst_configsections.moc"
