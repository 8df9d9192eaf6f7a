// vestaro-cli's history commands as a user runs them: the list after a few
// changes, one change's diff, and the undo (clean, refused, previewed).
#include "CliRunner.h"
#include "support/TestSupport.h"

namespace {

const QByteArray kSip = "[101]\r\ncontext=office\r\n\r\n[102]\r\ncontext=office\r\n";
const QByteArray kDialplan = "[office]\r\n[sales]\r\n[night]\r\n";

} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listAndShow();
    void undo();
    void oldFindingsFollowTheFile();

private:
    CliRunner::Result cli(const QStringList &arguments);
    QList<QByteArrayList> history(const QStringList &more = {});
    WorkDir *m_dir = nullptr;
};

void TestCliHistory::init()
{
    m_dir = new WorkDir;
    TestFiles::write(QStringLiteral("sip.conf"), kSip);
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
}

void TestCliHistory::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

CliRunner::Result TestCliHistory::cli(const QStringList &arguments)
{
    return CliRunner::run(QStringList{QStringLiteral("--sip"), QStringLiteral("sip.conf"), QStringLiteral("--dialplan"),
                                      QStringLiteral("extensions.conf")}
                          + arguments);
}

// The list's records, each split at its tabs.
QList<QByteArrayList> TestCliHistory::history(const QStringList &more)
{
    const CliRunner::Result r = cli(QStringList{QStringLiteral("history")} + more);
    if (r.code != 0)
        qWarning("%s", r.err.constData());
    QList<QByteArrayList> rows;
    for (const QByteArray &line : r.out.split('\n')) {
        if (!line.isEmpty())
            rows.append(line.split('\t'));
    }
    return rows;
}

void TestCliHistory::listAndShow()
{
    QCOMPARE(cli({QStringLiteral("set-context"), QStringLiteral("101"), QStringLiteral("sales")}).code, 0);
    QCOMPARE(cli({QStringLiteral("delete"), QStringLiteral("102")}).code, 0);
    const QList<QByteArrayList> rows = history();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value(2), QByteArray("Удалён номер 102"));
    QCOMPARE(rows[1].value(2), QByteArray("Номер 101: контекст office → sales"));
    QCOMPARE(rows[2].value(2), QByteArray("Файл до изменений"));
    QCOMPARE(rows[0].value(4), QByteArray("sip.conf"));
    QVERIFY(rows[0].value(3).contains('@'));
    QCOMPARE(history({QStringLiteral("-n"), QStringLiteral("1")}).size(), 1);
    QCOMPARE(history({QStringLiteral("--file"), QStringLiteral("extensions.conf")}).size(), 0);

    const CliRunner::Result show = cli({QStringLiteral("history"), QStringLiteral("show"), QString::fromLatin1(rows[1][0])});
    QCOMPARE(show.code, 0);
    QVERIFY(show.out.contains("операция: Номер 101: контекст office → sales\nномера: 101\nисточник: vestaro-cli\n"));
    QVERIFY(show.out.contains("-context=office\r\n+context = sales\r\n"));
    const CliRunner::Result unknown = cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("abcdef")});
    QCOMPARE(unknown.code, 1);
    QVERIFY(unknown.err.contains("не найдено"));
}

void TestCliHistory::undo()
{
    QCOMPARE(cli({QStringLiteral("set-context"), QStringLiteral("101"), QStringLiteral("sales")}).code, 0);
    QCOMPARE(cli({QStringLiteral("set-context"), QStringLiteral("102"), QStringLiteral("night")}).code, 0);
    const QByteArray first = history()[1][0];

    // A preview writes nothing.
    const QByteArray beforeUndo = TestFiles::read(QStringLiteral("sip.conf"));
    const CliRunner::Result preview = cli({QStringLiteral("undo"), QString::fromLatin1(first), QStringLiteral("--dry-run")});
    QCOMPARE(preview.code, 0);
    QVERIFY(preview.out.contains("-context = sales\r\n+context=office\r\n"));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), beforeUndo);

    QCOMPARE(cli({QStringLiteral("undo"), QString::fromLatin1(first)}).code, 0);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")),
             QByteArray("[101]\r\ncontext=office\r\n\r\n[102]\r\ncontext = night\r\n"));
    const QList<QByteArrayList> rows = history();
    QCOMPARE(rows[0].value(2), "Отмена изменения " + first.left(10) + ": Номер 101: контекст office → sales");

    // 102 changed again: its first change cannot be taken back.
    const QByteArray second = rows[1][0];
    QCOMPARE(cli({QStringLiteral("set-context"), QStringLiteral("102"), QStringLiteral("sales")}).code, 0);
    const CliRunner::Result refused = cli({QStringLiteral("undo"), QString::fromLatin1(second)});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("строка 5 файла sip.conf изменена позже:\ncontext = sales"), refused.err.constData());
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")),
             QByteArray("[101]\r\ncontext=office\r\n\r\n[102]\r\ncontext = sales\r\n"));
    // The file as found has nothing before it.
    QCOMPARE(cli({QStringLiteral("undo"), QString::fromLatin1(history().last()[0])}).code, 1);
}

// A write says only the warnings its content brings, compared with the file
// as it was: the findings a run kept of what it wrote serve the next run while
// the file is as written, and a file changed from outside is checked again.
void TestCliHistory::oldFindingsFollowTheFile()
{
    const QStringList runs[] = {
        {QStringLiteral("set-context"), QStringLiteral("101"), QStringLiteral("sales")},
        {QStringLiteral("set-context"), QStringLiteral("101"), QStringLiteral("night")},
        {QStringLiteral("delete"), QStringLiteral("102")},
    };
    for (int step = 0; step < 3; ++step) {
        if (step == 1) // a section chan_sip skips (no type): a warning of the file as found
            TestFiles::write(QStringLiteral("sip.conf"),
                             TestFiles::read(QStringLiteral("sip.conf")) + "[103]\r\nhost=dynamic\r\n");
        const CliRunner::Result r = cli(runs[step]);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QByteArray());
    }
    QVERIFY(TestFiles::read(QStringLiteral("sip.conf")).endsWith("[103]\r\nhost=dynamic\r\n"));
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
