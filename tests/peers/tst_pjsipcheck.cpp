// The check of pjsip.conf's numbers: what it repairs, what it reports, and
// the file it leaves.
#include "peers/ParsedBase.h"
#include "peers/PjsipCheck.h"

#include <QtTest>

namespace {

// Ends every line with LF, the last one too, so results compare with the LF texts of the rows.
QByteArray lf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + '\n';
    return out;
}

// A phone the check leaves alone, but for what a row puts in.
QByteArray phone(const QByteArray &endpoint, const QByteArray &auth = "username=101\npassword=x\n",
                 const QByteArray &aor = "max_contacts=1\n")
{
    return "[101]\ntype=endpoint\n" + endpoint + "[101]\ntype=auth\n" + auth + "[101]\ntype=aor\n" + aor;
}

// An endpoint with nothing to repair: a context the options know, codecs and auth and aors naming
// 101.
const QByteArray kEndpoint = "context=office\ndisallow=all\nallow=alaw\nauth=101\naors=101\n";

} // namespace

class TestPjsipCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void sharedObjectsRepairedOnce();
    void details();
};

void TestPjsipCheck::rows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("empties");
    // Errors and empties are the row's counts. An empty after means the file must stay as it was
    // and no write is needed.
    QTest::addColumn<QByteArray>("after"); // the file afterwards; empty: as it was

    QTest::newRow("in order") << phone(kEndpoint) << QByteArray("В норме") << 0 << 0 << QByteArray();
    QTest::newRow("aor without max_contacts")
        << phone(kEndpoint, "username=101\npassword=x\n", "") << QByteArray("Исправлен") << 1 << 0
        << phone(kEndpoint, "username=101\npassword=x\n", "max_contacts = 1\n");
    // Only the value changes; the comment after it is kept, with the spacing the check writes.
    QTest::newRow("max_contacts=0 ; note")
        << phone(kEndpoint, "username=101\npassword=x\n", "max_contacts=0 ; none\n") << QByteArray("Исправлен") << 1
        << 0 << phone(kEndpoint, "username=101\npassword=x\n", "max_contacts = 1 ; none\n");
    QTest::newRow("a fixed contact needs none")
        << phone(kEndpoint, "username=101\npassword=x\n", "contact=sip:101@192.0.2.1\n") << QByteArray("В норме")
        << 0 << 0 << QByteArray();
    QTest::newRow("no auth: reported")
        << phone("context=office\ndisallow=all\nallow=alaw\naors=101\n") << QByteArray("Не исправлен") << 1 << 0
        << QByteArray();
    QTest::newRow("auth names nothing")
        << phone("context=office\ndisallow=all\nallow=alaw\nauth=102\naors=101\n") << QByteArray("Не исправлен") << 1
        << 0 << QByteArray();
    QTest::newRow("no aors") << phone("context=office\ndisallow=all\nallow=alaw\nauth=101\n")
                             << QByteArray("Не исправлен") << 1 << 0 << QByteArray();
    // disallow = all goes first in the section, before the section's own allow, so the allow is
    // not cleared by it.
    QTest::newRow("no disallow=all: first, before the own allow")
        << phone("context=office\nallow=alaw\nauth=101\naors=101\n") << QByteArray("Исправлен") << 1 << 0
        << phone("disallow = all\ncontext=office\nallow=alaw\nauth=101\naors=101\n");
    // With no allow, allow = alaw is added after the last codec line, here disallow=all, and
    // counted as empty rather than as an error.
    QTest::newRow("no codec: after the last codec line")
        << phone("context=office\ndisallow=all\nauth=101\naors=101\n") << QByteArray("Исправлен") << 0 << 1
        << phone("context=office\ndisallow=all\nallow = alaw\nauth=101\naors=101\n");
    // Codecs inherited from the template [t](!) count, so the endpoint is in order.
    QTest::newRow("codecs from the template")
        << QByteArray("[t](!)\ndisallow=all\nallow=ulaw\n") + phone("context=office\nauth=101\naors=101\n").replace(
               "[101]\ntype=endpoint", "[101](t)\ntype=endpoint")
        << QByteArray("В норме") << 0 << 0 << QByteArray();
    // Empty or missing, the context becomes default, one of the contexts in the options.
    QTest::newRow("empty context, comment kept")
        << phone("context= ; later\ndisallow=all\nallow=alaw\nauth=101\naors=101\n") << QByteArray("Исправлен") << 0
        << 1 << phone("context = default ; later\ndisallow=all\nallow=alaw\nauth=101\naors=101\n");
    QTest::newRow("no context line") << phone("disallow=all\nallow=alaw\nauth=101\naors=101\n")
                                     << QByteArray("Исправлен") << 0 << 1
                                     << phone("context = default\ndisallow=all\nallow=alaw\nauth=101\naors=101\n");
    // night is not among the options' contexts; the check cannot choose one, so it only reports.
    QTest::newRow("a context the dialplan lacks") << phone(kEndpoint).replace("office", "night")
                                                  << QByteArray("Не исправлен") << 1 << 0 << QByteArray();
    // A missing username is filled in with the number's name.
    QTest::newRow("auth without username")
        << phone(kEndpoint, "password=x\n") << QByteArray("Исправлен") << 0 << 1
        << phone(kEndpoint, "username = 101\npassword=x\n");
    QTest::newRow("empty password: reported") << phone(kEndpoint, "username=101\npassword=\n")
                                              << QByteArray("Не исправлен") << 0 << 1 << QByteArray();
    QTest::newRow("md5 auth needs no password")
        << phone(kEndpoint, "auth_type=md5\nusername=101\nmd5_cred=abc\n") << QByteArray("В норме") << 0 << 0
        << QByteArray();
    // One row gives three empties: context added, username added, and no password, which only the
    // admin can give, hence "partly repaired".
    QTest::newRow("repaired and reported") << phone("disallow=all\nallow=alaw\nauth=101\naors=101\n", "")
                                           << QByteArray("Исправлен частично") << 0 << 3
                                           << phone("context = default\ndisallow=all\nallow=alaw\nauth=101\naors=101\n",
                                                    "username = 101\n");
}

void TestPjsipCheck::rows()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, state);
    QFETCH(int, errors);
    QFETCH(int, empties);
    QFETCH(QByteArray, after);
    const auto model = Pjsip::Model::build(file);
    PeerBase::CheckOptions options;
    // Stands for the contexts the dialplan has: office and default.
    options.contexts = QList<QByteArray>{"office", "default"};
    const Pjsip::Check check = Pjsip::checkBase(*model, {"101"}, options);
    QCOMPARE(check.rows.size(), 1);
    const Pjsip::NumberCheck &row = check.rows.first();
    QCOMPARE(Pjsip::checkStateText(row).toUtf8(), state);
    QCOMPARE(row.errorCount, errors);
    QCOMPARE(row.emptyCount, empties);
    // A write is asked for exactly when the expected file differs from the given one.
    QCOMPARE(check.needsWrite, !after.isEmpty());
    QCOMPARE(lf(PeerBase::ParsedBase(file).renderLines(check.edits)), after.isEmpty() ? file : after);
    // render gives the bytes the base writes: the same lines as renderLines, each ended by CR LF.
    QCOMPARE(PeerBase::ParsedBase(file).render(check.edits),
             (after.isEmpty() ? file : after).replace('\n', "\r\n"));
    if (!after.isEmpty()) {
        // Checked again, the file is in order but for what only the admin can say.
        const auto again = Pjsip::checkBase(*Pjsip::Model::build(after), {"101"}, options);
        QVERIFY(!again.needsWrite);
    }
}

// Two numbers sharing an auth and an aor: the first repairs them, the second
// sees them repaired, as if the file had been written in between.
void TestPjsipCheck::sharedObjectsRepairedOnce()
{
    const QByteArray file = "[101]\ntype=endpoint\ncontext=a\ndisallow=all\nallow=alaw\nauth=desk\naors=desk\n"
                            "[102]\ntype=endpoint\ncontext=a\ndisallow=all\nallow=alaw\nauth=desk\naors=desk\n"
                            "[desk]\ntype=auth\npassword=x\n"
                            "[desk]\ntype=aor\nmax_contacts=0\n";
    // 101 is listed twice, so the rows are 101, 102 and 101 again; checkBase uses its default
    // options here.
    const Pjsip::Check check = Pjsip::checkBase(*Pjsip::Model::build(file), {"101", "102", "101"});
    QCOMPARE(check.rows.size(), 3);
    // Two changes: username = 101, taken from the first number, added to the shared auth, and
    // max_contacts set from 0 to 1 in the shared aor. The later rows find both already repaired.
    QCOMPARE(check.rows[0].changes.size(), 2);
    QVERIFY(check.rows[1].inOrder());
    QVERIFY(check.rows[2].inOrder());
    QCOMPARE(lf(PeerBase::ParsedBase(file).renderLines(check.edits)),
             QByteArray("[101]\ntype=endpoint\ncontext=a\ndisallow=all\nallow=alaw\nauth=desk\naors=desk\n"
                        "[102]\ntype=endpoint\ncontext=a\ndisallow=all\nallow=alaw\nauth=desk\naors=desk\n"
                        "[desk]\ntype=auth\nusername = 101\npassword=x\n"
                        "[desk]\ntype=aor\nmax_contacts = 1\n"));
}

void TestPjsipCheck::details()
{
    // No auth= line and an aor without max_contacts. The lines are counted from 1: context= is the
    // third, and type=aor, the last line, is the eleventh, after which max_contacts is added.
    const QByteArray file = phone("context=\ndisallow=all\nallow=alaw\naors=101\n", "password=\n", "");
    const Pjsip::Check check = Pjsip::checkBase(*Pjsip::Model::build(file), {"101"});
    // The lambda turns the file's bytes into display text, here as UTF-8.
    const QString text = Pjsip::checkDetails(check.rows.first(), [](const QByteArray &b) { return QString::fromUtf8(b); });
    QCOMPARE(text, QStringLiteral("Было:\n"
                                  "  стр. 3: context=\n"
                                  "Стало:\n"
                                  "  стр. 3: context = default\n"
                                  "Добавлено:\n"
                                  "  после стр. 11: max_contacts = 1\n"
                                  "Не исправлено:\n"
                                  "  нет строки auth: номер принимает звонки без пароля"));
}

QTEST_GUILESS_MAIN(TestPjsipCheck)
#include "tst_pjsipcheck.moc"
