// The history of the data files: what each write records, what git itself
// reads from it, the list, and a history that cannot be kept.
#include "support/TestSupport.h"

#include "app/DataWrite.h"
#include "history/ChangeDiff.h"
#include "history/ChangeLog.h"
#include "history/Compaction.h"
#include "history/HistoryPack.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryRepo.h"
#include "history/LooseBlob.h"
#include "history/OperationText.h"
#include "history/StoredBlob.h"
#include "history/UncachedWrite.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Two sections with CR LF line ends; tests append to it or replace one context line to make later
// versions.
const QByteArray kSip = "[101]\r\ncontext=office\r\n\r\n[102]\r\ncontext=office\r\n";

// Builds a write request for the path with its operation text and the numbers it touched; numbers
// is moved into the request.
DataWrite::Request request(const QString &path, const QString &operation, QList<QByteArray> numbers = {})
{
    DataWrite::Request r(path);
    r.operation = operation;
    r.numbers = std::move(numbers);
    return r;
}

// Maps the file to its place and the place to its repository path, then opens that repository; on
// failure it prints the error and returns null.
std::unique_ptr<HistoryRepo> openHistoryOf(const QString &path)
{
    QString error;
    auto repo = HistoryRepo::open(HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(path)), false, {}, &error);
    if (!repo)
        qWarning("%s", qPrintable(error));
    return repo;
}

// Lists the changes of the file's repository with limit 0, which gives every change
// (listFileIsOnlyAnAid shows 2 giving only two); an empty fileName lists changes of all files, as
// twoWritersLoseNoCommit counts both files' writes this way; empty when the repository cannot be
// opened.
QList<ChangeLog::Entry> changesOf(const QString &path, const QString &fileName = {})
{
    QList<ChangeLog::Entry> entries;
    auto repo = openHistoryOf(path);
    QString error;
    if (repo)
        ChangeLog::list(*repo, fileName, 0, &entries, &error);
    return entries;
}

// Operation texts in the list's order, newest first as ChangeLog returns them.
QStringList operations(const QList<ChangeLog::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out.append(e.operation);
    return out;
}

// git itself, on the repository; empty when git is not installed.
QByteArray git(const QString &repository, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (program.isEmpty())
        return {};
    QProcess p;
    // --git-dir points git at the repository folder itself, which holds refs and objects directly,
    // so no work tree is needed; the wait's result is not checked and whatever output came is
    // returned.
    p.start(program, QStringList{QStringLiteral("--git-dir=") + repository} + arguments);
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The exit code of git's strict check of the repository (-1 when it did not end).
int fsckStrict(const QString &repository)
{
    // Callers skip before this when git is not installed; waitForFinished returning false gives
    // -1.
    QProcess fsck;
    fsck.start(QStandardPaths::findExecutable(QStringLiteral("git")),
               {QStringLiteral("--git-dir=") + repository, QStringLiteral("fsck"), QStringLiteral("--strict")});
    if (!fsck.waitForFinished(30000))
        return -1;
    return fsck.exitCode();
}

} // namespace

// init and cleanup give each test a fresh work folder and a fresh history root, so no test sees
// another's commits.
class TestHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void eachWriteIsOneCommit();
    void foundAndOutsideChanges();
    void gitReadsTheHistory();
    void writesOnALooseOrPackedParent_data();
    void writesOnALooseOrPackedParent();
    void failedWriteRecordsNothing();
    void refusedWriteRecordsNothing_data();
    void refusedWriteRecordsNothing();
    void unkeptHistoryNeverStopsTheWrite_data();
    void unkeptHistoryNeverStopsTheWrite();
    void twoWritersLoseNoCommit();
    void listFileIsOnlyAnAid();
    void placesAreNamedAfterTheExchange();
    void packingKeepsEveryChange();
    void operationTexts_data();
    void operationTexts();
    void largeVersionsAreGitObjects_data();
    void largeVersionsAreGitObjects();
    void uncachedWriteKeepsEveryByte_data();
    void uncachedWriteKeepsEveryByte();

private:
    // Work folder that holds the data files being written.
    WorkDir *m_dir = nullptr;
    // Temporary folder set as XDG_DATA_HOME, so every repository of the test lands under it;
    // placesAreNamedAfterTheExchange checks that prefix.
    QTemporaryDir *m_data = nullptr;
};

void TestHistory::init()
{
    m_dir = new WorkDir;
    // A history root of each test's own.
    m_data = new QTemporaryDir;
    // Set before any write so that HistoryPlace resolves repositories under this test's own
    // folder.
    qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    // Recording is turned on at each test's start, so every test records whatever state the
    // previous one left.
    HistoryRecorder::setEnabled(true);
}

void TestHistory::cleanup()
{
    // Deleting the temporary folders removes the data files and the whole history with them.
    delete m_dir;
    delete m_data;
    m_dir = nullptr;
    m_data = nullptr;
}

// Two writes of a file new to the history give exactly two commits, newest first, with the origin,
// author and numbers each write passed.
void TestHistory::eachWriteIsOneCommit()
{
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    QByteArray v1 = kSip;
    v1.replace("[101]\r\ncontext=office", "[101]\r\ncontext=sales");
    const DataWrite::Outcome first =
        DataWrite::commit(request(sip, QStringLiteral("Номер 101: контекст office → sales"), {"101"}), v1);
    QVERIFY(first.written);
    QVERIFY(first.historyProblem.isEmpty());
    // 40 is the hex length of a SHA-1 object id.
    QCOMPARE(first.changeId.size(), 40);
    QByteArray v2 = v1 + "[103]\r\ncontext=sales\r\n";
    DataWrite::Request tool = request(sip, QStringLiteral("Новый номер 103"), {"103"});
    tool.origin = DataWrite::Origin::Tool;
    QVERIFY(DataWrite::commit(tool, v2).written);

    const QList<ChangeLog::Entry> entries = changesOf(sip);
    // A file new to the history has no version before its first write.
    QCOMPARE(operations(entries),
             (QStringList{QStringLiteral("Новый номер 103"), QStringLiteral("Номер 101: контекст office → sales")}));
    // entries[0] is the newest change, the tool write; the first write kept the default window
    // origin.
    QCOMPARE(entries[0].origin, ChangeMessage::Origin::Tool);
    QCOMPARE(entries[1].origin, ChangeMessage::Origin::Window);
    QCOMPARE(entries[1].id, first.changeId);
    const HistoryPlace::Author me = HistoryPlace::currentAuthor();
    // The author is recorded as user@host of the current account.
    QCOMPARE(entries[0].author, me.user + QLatin1Char('@') + me.host);
    QCOMPARE(entries[0].fileName, QStringLiteral("sip.conf"));

    auto repo = openHistoryOf(sip);
    ChangeDiff::Change change;
    QString error;
    // load gives the versions before and after the change and the numbers stored with it.
    QVERIFY2(ChangeDiff::load(*repo, entries[0].id, &change, &error), qPrintable(error));
    QCOMPARE(change.after, v2);
    QCOMPARE(change.before, v1);
    QCOMPARE(change.numbers, QList<QByteArray>{"103"});
    const QByteArray diff = ChangeDiff::unifiedDiff(change.before, change.after, QStringLiteral("sip.conf"));
    QVERIFY(diff.startsWith("diff --git a/sip.conf b/sip.conf\nindex "));
    QCOMPARE(diff.mid(diff.indexOf("--- ")), QByteArray("--- a/sip.conf\n+++ b/sip.conf\n"
                                                       "@@ -3,3 +3,5 @@ context=sales\n \r\n [102]\r\n context=office\r\n"
                                                       "+[103]\r\n+context=sales\r\n"));
}

// A file that existed before the first write is recorded first as found, and a file replaced by
// hand between writes gets an outside change before the next write's commit.
void TestHistory::foundAndOutsideChanges()
{
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    TestFiles::write(sip, kSip);
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("первая")), kSip + "; 1\r\n").written);
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("вторая")), kSip + "; 2\r\n").written);
    // An editor replaces the file; then the program writes again.
    TestFiles::write(sip + QStringLiteral(".new"), kSip + "; by hand\r\n");
    // Remove and rename give the file a new identity, as an editor saving a new copy does.
    QVERIFY(QFile::remove(sip) && QFile::rename(sip + QStringLiteral(".new"), sip));
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("третья")), kSip + "; 3\r\n").written);

    const QList<ChangeLog::Entry> entries = changesOf(sip);
    // Five changes, newest first: the third write, the hand edit, the second write, the first
    // write, and the file as found.
    QCOMPARE(operations(entries), (QStringList{QStringLiteral("третья"), ChangeMessage::outsideOperation(),
                                               QStringLiteral("вторая"), QStringLiteral("первая"),
                                               ChangeMessage::foundOperation()}));
    auto repo = openHistoryOf(sip);
    ChangeDiff::Change outside;
    QString error;
    QVERIFY(ChangeDiff::load(*repo, entries[1].id, &outside, &error));
    QCOMPARE(outside.before, kSip + "; 2\r\n");
    QCOMPARE(outside.after, kSip + "; by hand\r\n");
    ChangeDiff::Change found;
    QVERIFY(ChangeDiff::load(*repo, entries[4].id, &found, &error));
    // The found version is the first in the history, so it has no version before it.
    QVERIFY(!found.hadBefore);
    QCOMPARE(found.after, kSip);

    // A file whose bytes the history holds is not recorded again, even
    // with a new identity (a copy of the same bytes).
    TestFiles::write(sip + QStringLiteral(".new"), kSip + "; 3\r\n");
    QVERIFY(QFile::remove(sip) && QFile::rename(sip + QStringLiteral(".new"), sip));
    // The file on disk already equals the "; 3" version the history holds, so only this write is
    // added: 5 + 1 = 6 changes.
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("четвёртая")), kSip + "; 4\r\n").written);
    QCOMPARE(changesOf(sip).size(), 6);
}

void TestHistory::gitReadsTheHistory()
{
    // git is needed for every check here, so the test is skipped without it.
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        QSKIP("git is not installed");
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    const QString dialplan = m_dir->file(QStringLiteral("extensions.conf"));
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("Номер 101: контекст office → sales"), {"101"}), kSip).written);
    // Built with an explicit file kind rather than through request().
    DataWrite::Request save(dialplan, DataWrite::FileKind::Dialplan);
    save.operation = QStringLiteral("Сохранение плана набора");
    QVERIFY(DataWrite::commit(save, "[office]\r\nexten => 1,1,Hangup()\r\n").written);

    const QString repository = HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip));
    // %s|%an|%cn prints subject, author name and committer name per commit, newest first: the
    // operation, the user, and a fixed committer name.
    QCOMPARE(git(repository, {QStringLiteral("log"), QStringLiteral("--format=%s|%an|%cn")}),
             QByteArray("Сохранение плана набора|" + HistoryPlace::currentAuthor().user.toUtf8() + "|Vestaro\n"
                        "Номер 101: контекст office → sales|" + HistoryPlace::currentAuthor().user.toUtf8()
                        + "|Vestaro\n"));
    // Each commit holds every file of the exchange under its own name, byte for byte.
    QCOMPARE(git(repository, {QStringLiteral("show"), QStringLiteral("main:sip.conf")}), kSip);
    // The dialplan commit's tree still holds sip.conf from the first write, so both names are
    // listed.
    QCOMPARE(git(repository, {QStringLiteral("ls-tree"), QStringLiteral("--name-only"), QStringLiteral("main")}),
             QByteArray("extensions.conf\nsip.conf\n"));
    // main~1 is the sip commit; its message body carries the numbers and the origin lines.
    QVERIFY(git(repository, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%b"),
                             QStringLiteral("main~1")})
                .contains("Номера: 101\nИсточник: окно программы"));
    // Exit code 0 from the strict check means git found every object and ref well-formed.
    QCOMPARE(fsckStrict(repository), 0);
}

void TestHistory::writesOnALooseOrPackedParent_data()
{
    QTest::addColumn<bool>("packed");
    QTest::newRow("loose parent with a long message") << false;
    QTest::newRow("packed parent") << true;
}

void TestHistory::writesOnALooseOrPackedParent()
{
    // A write reads of its parent only the tree; the new change still holds
    // every other file of the exchange and follows its parent.
    QFETCH(bool, packed);
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        QSKIP("git is not installed");
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    const QString dialplan = m_dir->file(QStringLiteral("extensions.conf"));
    DataWrite::Request save(dialplan, DataWrite::FileKind::Dialplan);
    save.operation = QStringLiteral("Сохранение плана набора");
    QVERIFY(DataWrite::commit(save, "[office]\r\nexten => 1,1,Hangup()\r\n").written);
    // 20000 six-digit numbers make the commit message at least 120000 bytes, the long-message case
    // of the loose-parent row.
    QList<QByteArray> many;
    for (int i = 0; i < 20000; ++i)
        many.append(QByteArray::number(100000 + i));
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("много"), many), kSip).written);
    const QString repository = HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip));
    // Moves the objects into a pack, so the next write must read its parent's tree from the pack.
    if (packed) {
        auto repo = openHistoryOf(sip);
        QString error;
        QVERIFY2(repo && HistoryPack::pack(*repo, &error), qPrintable(error));
    }
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("после")), kSip + "; 2\r\n").written);
    // Three commits in order, newest first, none replaced by the third write.
    QCOMPARE(git(repository, {QStringLiteral("log"), QStringLiteral("--format=%s")}),
             QByteArray("после\nмного\nСохранение плана набора\n"));
    QCOMPARE(git(repository, {QStringLiteral("show"), QStringLiteral("main:sip.conf")}), kSip + "; 2\r\n");
    QCOMPARE(git(repository, {QStringLiteral("show"), QStringLiteral("main:extensions.conf")}),
             QByteArray("[office]\r\nexten => 1,1,Hangup()\r\n"));
    // main~1 still holds the previous version, so the new commit follows its parent.
    QCOMPARE(git(repository, {QStringLiteral("show"), QStringLiteral("main~1:sip.conf")}), kSip);
    auto repo = openHistoryOf(sip);
    git_oid tip;
    git_oid blob;
    QVERIFY(repo->tip(&tip));
    // extensions.conf is found in the tip's tree, carried over from the first commit through both
    // later writes.
    QVERIFY(repo->blobOf(tip, QStringLiteral("extensions.conf"), &blob));
    QCOMPARE(fsckStrict(repository), 0);
}

void TestHistory::failedWriteRecordsNothing()
{
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("первая")), kSip).written);
    // A file in a folder that does not exist cannot be written.
    const DataWrite::Outcome failed = DataWrite::commit(
        request(m_dir->file(QStringLiteral("missing/sip.conf")), QStringLiteral("вторая")), kSip);
    QVERIFY(!failed.written);
    QVERIFY(failed.changeId.isEmpty());
    QCOMPARE(operations(changesOf(sip)), QStringList{QStringLiteral("первая")});
}

void TestHistory::refusedWriteRecordsNothing_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::newRow("whole content") << false;
    QTest::newRow("streamed content") << true;
}

// The streamed row produces the same bytes through a ByteSink callback instead of a whole buffer.
void TestHistory::refusedWriteRecordsNothing()
{
    // The check comes before the history: a content it refuses leaves no
    // commit, not even the file as found.
    QFETCH(bool, streamed);
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    TestFiles::write(sip, kSip);
    auto commit = [&](const QString &operation, const QByteArray &content) {
        if (!streamed)
            return DataWrite::commit(request(sip, operation), content);
        return DataWrite::commit(request(sip, operation),
                                 [&content](ByteSink &sink) { sink.put(content.constData(), content.size()); });
    };
    // The section header lacks its closing bracket, so the check refuses the content.
    const DataWrite::Outcome refused = commit(QStringLiteral("отказ"), kSip + "[103\r\n");
    QVERIFY(refused.refused());
    QVERIFY(!refused.written);
    QVERIFY(refused.changeId.isEmpty());
    // Not even the repository is created: the found file's commit is also left out.
    QVERIFY(!QFileInfo::exists(HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip))));
    QCOMPARE(TestFiles::read(sip), kSip);
    QVERIFY(commit(QStringLiteral("запись"), kSip + "[103]\r\n").written);
    // After a valid write the history holds two changes: the write, and below it the file as found
    // under that text.
    QCOMPARE(operations(changesOf(sip)), (QStringList{QStringLiteral("запись"), QStringLiteral("Файл до изменений")}));
}

void TestHistory::unkeptHistoryNeverStopsTheWrite_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("history folder is a file") << QStringLiteral("root");
    QTest::newRow("branch holds garbage") << QStringLiteral("branch");
    QTest::newRow("objects cannot be written") << QStringLiteral("objects");
}

// Three ways the history cannot be kept: a plain file where the history root folder goes, garbage
// in the branch ref, or the objects folder replaced by a symlink to /dev/null.
void TestHistory::unkeptHistoryNeverStopsTheWrite()
{
    QFETCH(QString, damage);
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    const QString repository = HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip));
    if (damage == QLatin1String("root")) {
        // A plain file named where the history root folder would be created under XDG_DATA_HOME.
        TestFiles::write(m_data->filePath(QStringLiteral("vestaro")), "not a folder");
    } else {
        // The other damages need an existing repository, so one write is made first.
        QVERIFY(DataWrite::commit(request(sip, QStringLiteral("первая")), kSip).written);
        if (damage == QLatin1String("branch"))
            TestFiles::write(repository + QStringLiteral("/refs/heads/main"), "garbage\n");
        else
            QVERIFY(QDir(repository + QStringLiteral("/objects")).removeRecursively()
                    && QFile::link(QStringLiteral("/dev/null"), repository + QStringLiteral("/objects")));
    }
    QStringList told;
    // Collects every problem reported; reset to empty after the writes so no later write calls
    // into this lambda after told goes out of scope.
    DataWrite::setHistoryListener([&told](const QString &problem) { told.append(problem); });
    const DataWrite::Outcome first = DataWrite::commit(request(sip, QStringLiteral("вторая")), kSip + "; 2\r\n");
    const DataWrite::Outcome second = DataWrite::commit(request(sip, QStringLiteral("третья")), kSip + "; 3\r\n");
    DataWrite::setHistoryListener({});
    // Both writes reach the file although the history fails, and the file ends with the last one's
    // bytes.
    QVERIFY(first.written && second.written);
    QCOMPARE(TestFiles::read(sip), kSip + "; 3\r\n");
    // Said once in the run, not at every write.
    QVERIFY(!first.historyProblem.isEmpty());
    QVERIFY(second.historyProblem.isEmpty());
    // The listener heard exactly one report, with the same text as the first outcome.
    QCOMPARE(told, QStringList{first.historyProblem});
}

void TestHistory::twoWritersLoseNoCommit()
{
    // Two programs writing the two files of one exchange at the same time,
    // each with its own repository handle.
    constexpr int kWrites = 15;
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    const QString dialplan = m_dir->file(QStringLiteral("extensions.conf"));
    // The content is a comment: every write passes the check.
    QStringList problems[2];
    // Makes kWrites writes whose operation and content are the tag plus the index, for example
    // "sip 3" and "; sip 3".
    auto writer = [&problems](const QString &path, const QByteArray &tag, int which) {
        for (int i = 0; i < kWrites; ++i) {
            const DataWrite::Outcome outcome =
                DataWrite::commit(request(path, QString::fromLatin1(tag + QByteArray::number(i))),
                                  "; " + tag + QByteArray::number(i));
            if (!outcome.historyProblem.isEmpty())
                problems[which].append(outcome.historyProblem);
        }
    };
    std::thread a(writer, sip, QByteArray("sip "), 0);
    std::thread b(writer, dialplan, QByteArray("dialplan "), 1);
    a.join();
    b.join();
    QVERIFY2(problems[0].isEmpty() && problems[1].isEmpty(),
             qPrintable((problems[0] + problems[1]).join(QLatin1Char('\n'))));
    const QList<ChangeLog::Entry> entries = changesOf(sip);
    // 2 × 15 = 30 commits: none was lost when both threads moved the branch; 15 of them touch
    // extensions.conf.
    QCOMPARE(entries.size(), 2 * kWrites);
    QCOMPARE(changesOf(sip, QStringLiteral("extensions.conf")).size(), kWrites);
    auto repo = openHistoryOf(sip);
    git_oid tip;
    git_oid blob;
    QVERIFY(repo->tip(&tip));
    QVERIFY(repo->blobOf(tip, QStringLiteral("sip.conf"), &blob));
    QByteArray bytes;
    QString error;
    QVERIFY(repo->blobBytes(blob, &bytes, &error));
    // The tip's sip.conf is the last sip write, "; sip 14", even when a dialplan commit came after
    // it.
    QCOMPARE(bytes, QByteArray("; sip " + QByteArray::number(kWrites - 1)));
}

// The change list file only speeds listing up; when it is wrong or missing, the commits give the
// list, and it is rewritten.
void TestHistory::listFileIsOnlyAnAid()
{
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(DataWrite::commit(request(sip, QStringLiteral("запись %1").arg(i)), kSip + QByteArray::number(i)).written);
    const QStringList expected{QStringLiteral("запись 3"), QStringLiteral("запись 2"), QStringLiteral("запись 1"),
                               QStringLiteral("запись 0")};
    QCOMPARE(operations(changesOf(sip)), expected);
    const QString listFile = HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip)) + QStringLiteral("/vestaro-changes");
    // Lines lost, lines in another order, garbage: the commits decide.
    QList<QByteArray> lines = TestFiles::read(listFile).split('\n');
    TestFiles::write(listFile, lines[2] + '\n' + lines[0] + "\nnonsense\n");
    QCOMPARE(operations(changesOf(sip)), expected);
    QFile::remove(listFile);
    QCOMPARE(operations(changesOf(sip)), expected);
    // After removal the listing writes the file again with one line per change: 4.
    QCOMPARE(TestFiles::read(listFile).count('\n'), 4);

    auto repo = openHistoryOf(sip);
    QList<ChangeLog::Entry> limited;
    QString error;
    // A limit of 2 gives the two newest changes.
    QVERIFY(ChangeLog::list(*repo, QStringLiteral("sip.conf"), 2, &limited, &error));
    QCOMPARE(operations(limited), expected.mid(0, 2));
    // No change touched extensions.conf: the list is empty, and listing still succeeds.
    QVERIFY(ChangeLog::list(*repo, QStringLiteral("extensions.conf"), 0, &limited, &error));
    QVERIFY(limited.isEmpty());
    QByteArray full;
    // A 7-character prefix of an id resolves to the full id.
    QVERIFY(ChangeLog::resolve(*repo, QString::fromLatin1(changesOf(sip)[1].id.left(7)), &full, &error));
    QCOMPARE(full, changesOf(sip)[1].id);
    // A prefix that is not hex resolves to nothing.
    QVERIFY(!ChangeLog::resolve(*repo, QStringLiteral("zz12"), &full, &error));
}

void TestHistory::placesAreNamedAfterTheExchange()
{
    // An FTP place is named after the trimmed host and the port joined by '-'.
    QCOMPARE(HistoryPlace::ftpPlace(QStringLiteral(" pbx.example.org "), QStringLiteral("2121")).name,
             QStringLiteral("pbx.example.org-2121"));
    // With no port 21 is used, and each ':' becomes '_', so "::1" gives "__1-21".
    QCOMPARE(HistoryPlace::ftpPlace(QStringLiteral("::1"), QString()).name, QStringLiteral("__1-21"));
    QDir().mkpath(m_dir->file(QStringLiteral("etc/asterisk")));
    const HistoryPlace::Place local = HistoryPlace::folderPlace(m_dir->file(QStringLiteral("etc/asterisk")));
    // A folder place ends with the path's parts joined by '-', with no '-' at its start.
    QVERIFY(local.name.endsWith(QLatin1String("-etc-asterisk")));
    QVERIFY(!local.name.startsWith(QLatin1Char('-')));
    // Two exchanges whose names meet keep two repositories.
    const HistoryPlace::Place other{local.name, QStringLiteral("/elsewhere")};
    QVERIFY(DataWrite::commit(request(m_dir->file(QStringLiteral("etc/asterisk/sip.conf")), QStringLiteral("x")), kSip)
                .written);
    QVERIFY(HistoryPlace::repositoryPath(local) != HistoryPlace::repositoryPath(other));
    QVERIFY(HistoryPlace::repositoryPath(local).startsWith(m_data->path() + QStringLiteral("/vestaro/history/")));
}

void TestHistory::packingKeepsEveryChange()
{
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    // Three writes more than one pack's worth of changes.
    const int count = HistoryPack::kChangesPerPack + 3;
    for (int i = 0; i < count; ++i)
        QVERIFY(DataWrite::commit(request(sip, QStringLiteral("запись %1").arg(i)), kSip + QByteArray::number(i)).written);
    auto repo = openHistoryOf(sip);
    // A pack file exists after the writes, and the last three changes are still loose.
    QVERIFY(!QDir(repo->objectsFolder() + QStringLiteral("/pack")).entryList({QStringLiteral("*.pack")}).isEmpty());
    QCOMPARE(HistoryPack::loosePending(*repo), 3);
    const QList<ChangeLog::Entry> entries = changesOf(sip);
    QCOMPARE(entries.size(), count);
    ChangeDiff::Change change;
    QString error;
    // The last entry is the oldest, write 0; the file did not exist before it, so there is no
    // found change.
    QVERIFY(ChangeDiff::load(*repo, entries.last().id, &change, &error));
    QCOMPARE(change.after, kSip + '0');
    // entries[i] is write count-1-i, so this index is write kChangesPerPack, the first loose one,
    // whose before is write kChangesPerPack-1 in the pack.
    QVERIFY(ChangeDiff::load(*repo, entries[count - 1 - HistoryPack::kChangesPerPack].id, &change, &error));
    QCOMPARE(change.before, kSip + QByteArray::number(HistoryPack::kChangesPerPack - 1));
}

void TestHistory::operationTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    using E = DisplayText::Encoding;
    // The leading space of " office" is gone from the text.
    QTest::newRow("context") << OperationText::contextChange("101", " office", "sales", E::Utf8)
                             << QStringLiteral("Номер 101: контекст office → sales");
    // The new context is given in Windows-1251 and shown decoded in the text.
    QTest::newRow("Windows-1251 context") << OperationText::contextChange("101", "office", "\xed\xee\xf7\xfc", E::Cp1251)
                                          << QStringLiteral("Номер 101: контекст office → ночь");
    // The noun follows the count: 1 номер, 22 номера, 11 and 412 номеров.
    QTest::newRow("1 number") << OperationText::massSwitch(1, "blocked", E::Utf8)
                              << QStringLiteral("Массовая смена контекста: 1 номер → blocked");
    QTest::newRow("412 numbers") << OperationText::massSwitch(412, "blocked", E::Utf8)
                                 << QStringLiteral("Массовая смена контекста: 412 номеров → blocked");
    QTest::newRow("22 numbers") << OperationText::check(22) << QStringLiteral("Проверка базы: исправлено 22 номера");
    QTest::newRow("11 numbers") << OperationText::check(11) << QStringLiteral("Проверка базы: исправлено 11 номеров");
    // Zero fixed numbers gives the line-ends text.
    QTest::newRow("line ends only") << OperationText::check(0) << QStringLiteral("Проверка базы: концы строк");
}

void TestHistory::operationTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestHistory::largeVersionsAreGitObjects_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<bool>("compressedAfter");
    QTest::addColumn<bool>("inPlace"); // a second hard link: the file is rewritten where it is
    // Below the size the history stores uncompressed, a few of its 64 KB
    // blocks, and many; compressed after the write, or by the packing.
    for (const bool streamed : {false, true}) {
        const char *way = streamed ? "streamed" : "whole";
        // Rows with compressedAfter false leave compression to an explicit pack call.
        QTest::addRow("small, %s", way) << 1000 << streamed << true << false;
        QTest::addRow("blocks, %s", way) << 5 * 65535 - 14 << streamed << true << false;
        QTest::addRow("large, %s", way) << 5 * 1000 * 1000 + 7 << streamed << true << false;
    }
    QTest::addRow("large, packing compresses") << 5 * 1000 * 1000 + 7 << false << false << false;
    QTest::addRow("small, streamed in place") << 1000 << true << true << true;
    QTest::addRow("large, streamed in place") << 5 * 1000 * 1000 + 7 << true << true << true;
}

void TestHistory::largeVersionsAreGitObjects()
{
    QFETCH(int, size);
    QFETCH(bool, streamed);
    QFETCH(bool, compressedAfter);
    QFETCH(bool, inPlace);
    Compaction::setEnabled(compressedAfter);
    // Compaction is turned back on even when a QVERIFY returns early, so later tests are not
    // affected.
    auto reenable = qScopeGuard([] { Compaction::setEnabled(true); });
    QByteArray bytes;
    bytes.reserve(size);
    // Adds whole sections until the size is reached; the modulo 7 repeats the context values, so
    // the content compresses well.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "[" + QByteArray::number(1000 + i) + "]\r\ncontext=office" + QByteArray::number(i % 7) + "\r\n";
    // Cut to the exact size first, then back to the last line end; a cut inside
    // "context=office3\r\n" drops that partial line.
    bytes.truncate(size);
    bytes.chop(bytes.size() - bytes.lastIndexOf('\n') - 1); // whole lines, for the check before the write
    const QString sip = m_dir->file(QStringLiteral("sip.conf"));
    // The history exists before the write, as at every write but the first:
    // a streamed version is then stored while the file is synced.
    QVERIFY(DataWrite::commit(request(sip, QStringLiteral("начало")), kSip).written);
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(sip).constData(),
                       QFile::encodeName(m_dir->file(QStringLiteral("link.conf"))).constData())
                == 0);
    auto write = [&](const QByteArray &content) {
        if (!streamed)
            return DataWrite::commit(request(sip, QStringLiteral("большой")), content).written;
        return DataWrite::commit(request(sip, QStringLiteral("большой")), [&content](ByteSink &sink) {
                   sink.put(content.constData(), content.size());
               }).written;
    };
    QVERIFY(write(bytes));
    auto repo = openHistoryOf(sip);
    auto verify = [&] {
        git_oid tip;
        git_oid blob;
        QVERIFY(repo->tip(&tip));
        QVERIFY(repo->blobOf(tip, QStringLiteral("sip.conf"), &blob));
        // hashOf gives the git blob id of the bytes; matching it shows the stored object is a
        // standard blob of exactly this content.
        const git_oid expected = LooseBlob::hashOf(bytes);
        QVERIFY(git_oid_equal(&blob, &expected));
        // libgit2 checks each object's hash as it reads it.
        QByteArray back;
        QString error;
        QVERIFY2(repo->blobBytes(blob, &back, &error), qPrintable(error));
        QVERIFY(back == bytes);
        const QString program = QStandardPaths::findExecutable(QStringLiteral("git"));
        if (program.isEmpty())
            return;
        QProcess fsck;
        fsck.start(program, {QStringLiteral("--git-dir=") + HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip)),
                             QStringLiteral("fsck"), QStringLiteral("--strict")});
        // Up to 60 s, for the strict check over a multi-megabyte object.
        QVERIFY(fsck.waitForFinished(60000));
        QCOMPARE(fsck.exitCode(), 0);
    };
    verify();
    // A failing QVERIFY in verify returns only from the lambda, so the test checks for failure
    // here before going on.
    if (QTest::currentTestFailed())
        return;
    // What was stored uncompressed is compressed after the write, or else by
    // the packing; the object stays the same.
    const QString loose = [&] {
        git_oid tip;
        git_oid blob;
        repo->tip(&tip);
        repo->blobOf(tip, QStringLiteral("sip.conf"), &blob);
        const QByteArray hex = Git::toHex(blob);
        return repo->objectsFolder() + QLatin1Char('/') + QLatin1String(hex.left(2)) + QLatin1Char('/')
            + QLatin1String(hex.mid(2));
    }();
    // Waits for background compaction to finish before the file on disk is inspected.
    Compaction::wait();
    if (size >= 1000 * 1000)
        QCOMPARE(StoredBlob::isStored(loose), !compressedAfter);
    if (!compressedAfter) {
        QString error;
        QVERIFY2(HistoryPack::pack(*repo, &error), qPrintable(error));
    }
    if (size >= 1000 * 1000) {
        // After compression the loose file is under a quarter of the content, since the sections
        // repeat.
        QVERIFY(QFileInfo(loose).size() < bytes.size() / 4);
        QVERIFY(!StoredBlob::isStored(loose));
    }
    // Reopened so the second check reads through a fresh handle after the object files changed.
    repo = openHistoryOf(sip);
    verify();
}

void TestHistory::uncachedWriteKeepsEveryByte_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("inPlace"); // filled through room()/add(), else put()
    // Direct writes on the work folder's file system; tmpfs refuses them and
    // takes the same bytes the usual way.
    QStringList folders = {QString()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        folders << QStringLiteral("/dev/shm");
    for (const QString &folder : folders) {
        const char *where = folder.isEmpty() ? "work folder" : "tmpfs";
        // Sizes around the 4096 block boundary, 0 and 1 byte, and sizes over 1 MiB that end
        // mid-block.
        for (const int size : {0, 1, 4095, 4096, 4097, (1 << 20) + 3, 3 * (1 << 20) + 4096 * 7 + 11}) {
            QTest::addRow("%s, %d bytes, put", where, size) << folder << size << false;
            QTest::addRow("%s, %d bytes, in place", where, size) << folder << size << true;
        }
    }
}

void TestHistory::uncachedWriteKeepsEveryByte()
{
    QFETCH(QString, folder);
    QFETCH(int, size);
    QFETCH(bool, inPlace);
    // On tmpfs this temporary folder holds the file; for the work-folder rows the file goes in
    // m_dir.
    QTemporaryDir shm(folder + QStringLiteral("/vestaro-XXXXXX"));
    const QString path = folder.isEmpty() ? m_dir->file(QStringLiteral("object")) : shm.filePath(QStringLiteral("o"));
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed pattern, so any lost, doubled or shifted byte changes the comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 4093);
    // Opened with POSIX open because UncachedWrite takes a descriptor; O_TRUNC empties any earlier
    // file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    {
        UncachedWrite out(fd);
        // Pieces of odd sizes, so that most end within a device block.
        for (int at = 0, step = 1; at < size; step = step * 3 % 200003 + 1) {
            const int n = std::min(step, size - at);
            if (inPlace) {
                // room(n) gives space for n bytes in the writer, and add(n) counts them as
                // written.
                std::memcpy(out.room(n), bytes.constData() + at, size_t(n));
                out.add(n);
            } else {
                out.put(bytes.constData() + at, n);
            }
            at += n;
        }
        // finish writes what remains and reports failure; the writer goes out of scope before the
        // descriptor is closed.
        QVERIFY(out.finish());
    }
    ::close(fd);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reading back through the usual path must give exactly the bytes written.
    QVERIFY(file.readAll() == bytes);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
