// A save killed at any moment leaves the file whole: a writer process replaces
// a 20 MB base again and again through the text layer and is killed with
// SIGKILL at random moments; each time the file holds the old or the new bytes
// in full, never a mix or a cut.
//
// The files live in memory (/dev/shm) where there is such a folder: a killed
// process leaves the same files on any file system, and there a save waits
// for no disk, so the 200 rounds take seconds rather than minutes.
#include "app/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 200;
constexpr qsizetype kBaseSize = 20 * 1024 * 1024;

// A base of numbers whose every section names tag, so two bases differ all through.
QByteArray base(const QByteArray &tag, qsizetype size)
{
    QByteArray text;
    text.reserve(size + 64);
    for (int n = 100000; text.size() < size; ++n)
        text += '[' + QByteArray::number(n) + "]\r\ntype=friend\r\ncontext=" + tag + "\r\nhost=dynamic\r\n\r\n";
    return text;
}

struct Writer {
    pid_t pid = -1;
    int output = -1; // the writer's standard output
};

// The next line of the writer's output, without its line end.
QByteArray readLine(int fd)
{
    QByteArray line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Starts the writer and returns once it says it is writing.
Writer startWriter(const QStringList &args)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    QList<QByteArray> bytes{QByteArrayLiteral(TEXTFILE_WRITER)};
    for (const QString &arg : args)
        bytes.append(QFile::encodeName(arg));
    QList<char *> argv;
    for (QByteArray &arg : bytes)
        argv.append(arg.data());
    argv.append(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv.constFirst(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (failed) {
        ::close(channel[0]);
        return {};
    }
    readLine(channel[0]);
    return {pid, channel[0]};
}

// Reads the whole file into buffer, whose memory is reused from round to round.
bool readInto(const QString &path, QByteArray *buffer, qsizetype *size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    *size = 0;
    ssize_t n;
    while (*size < buffer->size() && (n = ::read(fd, buffer->data() + *size, size_t(buffer->size() - *size))) > 0)
        *size += n;
    ::close(fd);
    return true;
}

} // namespace

class TestCrashSafe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedSavesLeaveOldOrNew();
};

void TestCrashSafe::killedSavesLeaveOldOrNew()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QString folder = QFileInfo(memory).isWritable() ? memory + QStringLiteral("/vestaro-XXXXXX") : QString();
    QTemporaryDir sources(folder);
    QTemporaryDir work(folder);
    const QString first = sources.filePath(QStringLiteral("first"));
    const QString second = sources.filePath(QStringLiteral("second"));
    const QByteArray contents[2] = {base("office", kBaseSize), base("sales-floor", kBaseSize + 4096)};
    TestFiles::write(first, contents[0]);
    TestFiles::write(second, contents[1]);
    const QString target = work.filePath(QStringLiteral("sip.conf"));
    TestFiles::write(target, contents[1]);
    const QStringList args{target, first, second};

    // A fresh writer's first save, timed here, sets the range of the moments:
    // up to two first saves after the writer starts, so a kill falls in the
    // first save or in the second about as often.
    QList<qint64> firstSaves;
    for (int run = 0; run < 3; ++run) {
        const Writer writer = startWriter(args);
        QVERIFY(writer.pid > 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(readLine(writer.output), QByteArray("saved"));
        firstSaves.append(timer.nsecsElapsed() / 1000);
        ::kill(writer.pid, SIGKILL);
        ::waitpid(writer.pid, nullptr, 0);
        ::close(writer.output);
    }
    std::sort(firstSaves.begin(), firstSaves.end());
    const quint32 rangeUs = quint32(qMax<qint64>(1000, 2 * firstSaves[1]));
    // The writer saves the first content first, so the file starts with the second.
    TestFiles::write(target, contents[1]);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int midSave = 0;    // kills that left a save's unfinished new file behind
    int laterSaves = 0; // kills after the writer's first save was done
    QByteArray now(kBaseSize + 1024 * 1024, Qt::Uninitialized); // more than either content
    qsizetype size = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Writer writer = startWriter(args);
        QVERIFY(writer.pid > 0);
        ::usleep(random.bounded(rangeUs));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        int saved = 0;
        while (readLine(writer.output) == "saved")
            ++saved;
        ::close(writer.output);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the writer stopped before it was killed");

        // After `saved` saves the file holds what the last of them wrote, or
        // what the next one wrote if it was killed between its rename and its word.
        QVERIFY(readInto(target, &now, &size));
        auto holds = [&](int saves) {
            const QByteArray &content = contents[saves % 2 ? 0 : 1];
            return size == content.size() && std::memcmp(now.constData(), content.constData(), size_t(size)) == 0;
        };
        const QByteArray what = QByteArray("round ") + QByteArray::number(round) + ", seed " + QByteArray::number(seed)
            + ", after " + QByteArray::number(saved) + " saves: " + QByteArray::number(size)
            + " bytes, neither the old content nor the new";
        QVERIFY2(holds(saved) || holds(saved + 1), what.constData());
        laterSaves += saved > 0 ? 1 : 0;

        // A killed save leaves its unfinished new file beside the target; the next round starts clean.
        const QDir dir(work.path());
        const QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        midSave += left.size() > 1 ? 1 : 0;
        for (const QString &name : left) {
            if (name != QLatin1String("sip.conf"))
                QVERIFY(QFile::remove(dir.filePath(name)));
        }
    }
    qInfo("%d kills within %u us of the start: %d in the middle of a save, %d after the first save", kRounds, rangeUs,
          midSave, laterSaves);
    // The kills fell inside saves and on both sides of the first one.
    QVERIFY(midSave > 0);
    QVERIFY(laterSaves > 0 && laterSaves < kRounds);
}

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
