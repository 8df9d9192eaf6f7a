// pjsip.conf's objects: types (through templates, "(+)", "+="), numbers and
// the objects of a number. The reading itself: tst_configsections.
#include "peers/PjsipModel.h"

#include <QtTest>

namespace {

// Joins with commas and no spaces. An empty list gives an empty array, which is what the data rows
// write as QByteArray() for "none".
QByteArray joined(const QList<QByteArray> &list)
{
    return list.join(',');
}

// Every line end CR LF.
QByteArray crLf(QByteArray file)
{
    // CR LF is first folded to LF so that the second replace cannot make CR CR LF. For example,
    // "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n"; a file already in CR LF comes out
    // unchanged.
    return file.replace("\r\n", "\n").replace('\n', "\r\n");
}

// The sections as "LINE" (1-based header lines), joined by commas.
QByteArray headerLines(const AsteriskConfig::Sections &x, const QList<qint32> &sections)
{
    // header is kept 0-based, so adding 1 gives the line numbers the data rows use. A section
    // whose header is the file's first line shows as "1", and the order of sections is kept.
    QList<QByteArray> out;
    for (const qint32 s : sections)
        out.append(QByteArray::number(x[s].header + 1));
    return joined(out);
}

} // namespace

// Each test slot has a _data slot that QtTest runs first to fill the rows it is then called with.
class TestPjsipModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void objects_data();
    void objects();
    void listedInAnyOrder_data();
    void listedInAnyOrder();
};

void TestPjsipModel::numbers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("numbers");

    // The name 101 heads three sections, but only the one with type=endpoint makes it a number,
    // and it is listed once.
    QTest::newRow("phone of three sections")
        << QByteArray("[101]\r\ntype=endpoint\r\nauth=101\r\naors=101\r\n\r\n[101]\r\ntype=auth\r\n\r\n[101]\r\ntype=aor\r\n")
        << QByteArray("101");
    // [101] has no type line of its own and gets type=endpoint by copying [phone]; [phone], marked
    // (!), is a template and is not listed.
    QTest::newRow("type through a template") << QByteArray("[phone](!)\ntype=endpoint\n[101](phone)\n")
                                             << QByteArray("101");
    QTest::newRow("a template is no number") << QByteArray("[102](!)\ntype=endpoint\n") << QByteArray();
    // The (+) section adds to the earlier [101], so a type given there still makes 101 an
    // endpoint.
    QTest::newRow("type from an addition") << QByteArray("[101]\ncontext=x\n[101](+)\ntype=endpoint\n")
                                           << QByteArray("101");
    // With two type lines the first, aor, is the one that counts, so nothing is listed.
    QTest::newRow("the first type decides") << QByteArray("[101]\ntype=aor\ntype=endpoint\n") << QByteArray();
    // The template's type=aor is copied in ahead of the section's own lines, so it is the first
    // type and wins over endpoint.
    QTest::newRow("a copied type comes first") << QByteArray("[t](!)\ntype=aor\n[101](t)\ntype=endpoint\n")
                                               << QByteArray();
    // [101](b) copies [b] as it stands at that point; the [b](+) that follows is not carried into
    // 101.
    QTest::newRow("a base's later addition is not copied")
        << QByteArray("[b]\nx=1\n[101](b)\n[b](+)\ntype=endpoint\n") << QByteArray();
    QTest::newRow("a named endpoint is no number") << QByteArray("[trunk]\ntype=endpoint\n") << QByteArray();
    // Everything from ;-- to --; is hidden, so [102] is skipped while 101 and 103 on either side
    // are listed.
    QTest::newRow("a block comment hides a section")
        << QByteArray("[101]\ntype=endpoint\n;--\n[102]\ntype=endpoint\n--;\n[103]\ntype=endpoint\n")
        << QByteArray("101,103");
    // The inner --; closes only the inner ;--, so [102] is still inside the outer block, which the
    // second --; ends.
    QTest::newRow("nested block comments") << QByteArray(";-- a ;-- b --; [102] --;\n[101]\ntype=endpoint\n")
                                           << QByteArray("101");
    // Leading blanks before the header, spaces around = and a trailing ; comment are all accepted.
    QTest::newRow("an indented header") << QByteArray("  [101]\n\ttype = endpoint ; phone\n") << QByteArray("101");
    QTest::newRow("a header in a comment") << QByteArray("; [102]\n[101]\ntype=endpoint\n;type=aor\n")
                                           << QByteArray("101");
    // The order follows each name's first endpoint section: 101's comes first. 102's earlier aor
    // does not count, and 101's second endpoint adds no second entry.
    QTest::newRow("one entry per name, at its first endpoint")
        << QByteArray("[102]\ntype=aor\n[101]\ntype=endpoint\n[102]\ntype=endpoint\n[101]\ntype=endpoint\n")
        << QByteArray("101,102");
    // The value is compared exactly, so Endpoint does not match, while the key TYPE is matched in
    // any case.
    QTest::newRow("type value exact, key in any case")
        << QByteArray("[101]\ntype=Endpoint\n[102]\nTYPE=endpoint\n") << QByteArray("102");
    // type+= appends to the earlier value: "end" plus "point" gives "endpoint".
    QTest::newRow("type joined by +=") << QByteArray("[101]\ntype=end\ntype+=point\n") << QByteArray("101");
    // "[101" without its closing bracket is no header, so only 102 is listed.
    QTest::newRow("a header without its bracket") << QByteArray("[101\ntype=endpoint\n[102]\ntype=endpoint\n")
                                                  << QByteArray("102");
}

void TestPjsipModel::numbers()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, numbers);
    // Both results must match: the file as given and the same file with CR LF line ends.
    const std::shared_ptr<const Pjsip::Model> model = Pjsip::Model::build(file);
    QCOMPARE(joined(model->numbers()), numbers);
    // As the program writes the file back: CR LF line ends read alike.
    QCOMPARE(joined(Pjsip::Model::build(crLf(file))->numbers()), numbers);
}

void TestPjsipModel::objects_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("auths"); // header lines
    QTest::addColumn<QByteArray>("aors");
    QTest::addColumn<QByteArray>("identifies");
    QTest::addColumn<QByteArray>("missing"); // auth and aor names without an object
    QTest::addColumn<QByteArray>("sections");

    const QByteArray shared = "[101]\ntype=endpoint\nauth=office\naors=101\n"    // 1
                              "[102]\ntype=endpoint\nauth = office\naors=102, 102b\n" // 5
                              "[office]\ntype=auth\nusername=o\n"                  // 9
                              "[101]\ntype=aor\n"                                  // 12
                              "[102]\ntype=aor\n"                                  // 14
                              "[102-id]\ntype=identify\nendpoint=102\n"            // 16
                              "[101](+)\ncontext=x\n";                             // 19
    QTest::newRow("shared auth") << shared << QByteArray("101") << QByteArray("9") << QByteArray("12") << QByteArray()
                                 << QByteArray() << QByteArray("1,9,12,19");
    // The identify at 16 is found through its endpoint=102. 102b shows up only under missing, so
    // sections stops at 5, 9, 14, 16.
    QTest::newRow("identify and a missing aor") << shared << QByteArray("102") << QByteArray("9") << QByteArray("14")
                                                << QByteArray("16") << QByteArray("102b") << QByteArray("5,9,14,16");
    QTest::newRow("auth and aors through a template")
        << QByteArray("[t](!)\ntype=endpoint\nauth=a1\naors=a1\n[a1]\ntype=auth\n[a1]\ntype=aor\n[101](t)\n")
        << QByteArray("101") << QByteArray("5") << QByteArray("7") << QByteArray() << QByteArray()
        << QByteArray("5,7,9");
    QTest::newRow("an auth template is no auth")
        << QByteArray("[101]\ntype=endpoint\nauth=101\n[101](!)\ntype=auth\n") << QByteArray("101") << QByteArray()
        << QByteArray() << QByteArray() << QByteArray("101") << QByteArray("1");
    // 103 has no endpoint, so every list is empty.
    QTest::newRow("not a number") << shared << QByteArray("103") << QByteArray() << QByteArray() << QByteArray()
                                  << QByteArray() << QByteArray();
}

void TestPjsipModel::objects()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, auths);
    QFETCH(QByteArray, aors);
    QFETCH(QByteArray, identifies);
    QFETCH(QByteArray, missing);
    QFETCH(QByteArray, sections);
    // Each row runs twice. CR LF adds no lines, so the header lines must be the same both times.
    for (const QByteArray &bytes : {file, crLf(file)}) {
        const std::shared_ptr<const Pjsip::Model> model = Pjsip::Model::build(bytes);
        const AsteriskConfig::Sections &x = model->sections();
        const Pjsip::NumberObjects o = model->objectsOf(number);
        QCOMPARE(headerLines(x, o.auths), auths);
        QCOMPARE(headerLines(x, o.aors), aors);
        QCOMPARE(headerLines(x, o.identifies), identifies);
        // missing is the auth names followed by the aor names.
        QCOMPARE(joined(o.missingAuths + o.missingAors), missing);
        QCOMPARE(headerLines(x, o.sections), sections);
    }
}

void TestPjsipModel::listedInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("file order") << QByteArray("101,102,103,104");
    QTest::newRow("backwards") << QByteArray("104,103,102,101");
    // The list mixes repeated numbers, an unknown 999, and office and a1, which are not endpoints.
    QTest::newRow("repeats, strangers and objects of other types")
        << QByteArray("102,102,101,office,999,103,a1,104,101,104");
}

// A list walked with one hint finds what each number finds alone.
void TestPjsipModel::listedInAnyOrder()
{
    QFETCH(QByteArray, list);
    // 102's aor comes before its endpoint. 103 is both a template and an endpoint, 104 gets its
    // auth and aor through [t] plus a (+) addition, and 101 has two endpoint sections.
    const QByteArray file = "[102]\ntype=aor\n[101]\ntype=endpoint\nauth=office\naors=101\n"
                            "[office]\ntype=auth\n[101]\ntype=aor\n[102]\ntype=endpoint\nauth=102\naors=102\n"
                            "[102]\ntype=auth\n[103](!)\ntype=endpoint\n[103]\ntype=endpoint\n[101]\ntype=endpoint\n"
                            "[t](!)\ntype=endpoint\nauth=a1\naors=104\n[104](t)\n[a1]\ntype=auth\n[104]\ntype=aor\n"
                            "[104](+)\ncontext=x\n";
    const std::shared_ptr<const Pjsip::Model> model = Pjsip::Model::build(file);
    const AsteriskConfig::Sections &x = model->sections();
    // Both hints start at 0 and are carried from one number to the next. Whatever the order of the
    // list, a hinted call must find what an unhinted one does.
    qsizetype hint = 0;
    qsizetype objectsHint = 0;
    for (const QByteArray &number : list.split(',')) {
        QCOMPARE(model->endpointOf(number, &hint), model->objectNamed(number, Pjsip::Type::Endpoint));
        const Pjsip::NumberObjects alone = model->objectsOf(number);
        // A fresh set for each number is filled by the hinted objectsOf. Its size is checked only
        // when the number has an endpoint.
        Effective::Variables vars;
        const Pjsip::NumberObjects listed = model->objectsOf(number, &objectsHint, &vars);
        QCOMPARE(headerLines(x, listed.endpoints), headerLines(x, alone.endpoints));
        QCOMPARE(headerLines(x, listed.auths), headerLines(x, alone.auths));
        QCOMPARE(headerLines(x, listed.aors), headerLines(x, alone.aors));
        QCOMPARE(headerLines(x, listed.sections), headerLines(x, alone.sections));
        if (!alone.endpoints.isEmpty())
            QCOMPARE(vars.list().size(), Effective::of(x, alone.endpoints.first()).list().size());
    }
}

// The model tests need no widgets, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestPjsipModel)
#include "tst_pjsipmodel.moc"
