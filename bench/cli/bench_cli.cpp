// vestaro-cli as whole processes on a base of 100 000 numbers, each against
// its floor timed in the same run: check and switch over every number against
// a read plus the text layer's atomic, synced write of the same bytes;
// numbers against `cat FILE > /dev/null`; and, for reference, an awk one-pass
// mass switch (no sync) against `cp`.
//
//   bench_cli [runs] [numbers]
#include "BenchSupport.h"
#include "app/TextFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

extern char **environ;

namespace {

// A base with every tenth number holding a value the check repairs.
QByteArray makeBase(int count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 240 + 64);
    out += "[general]\r\ncontext=default\r\nallowguest=no\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(100000 + i);
        out += "[" + n + "]\r\ntype=friend\r\nhost=dynamic\r\n";
        out += i % 10 ? "nat=no\r\n" : "nat=never\r\n";
        out += "canreinvite=no\r\ndisallow=all\r\nallow=alaw\r\ncontext=office ; main floor\r\nusername=" + n
            + "\r\nsecret=Zq8rT4pLm2Vx\r\ndtmfmode=rfc2833\r\ncallerid=\"Office " + n + "\" <" + n + ">\r\nmailbox=" + n
            + "@default\r\nqualify=yes\r\n\r\n";
    }
    return out;
}

// Runs the program with standard output to /dev/null; seconds of wall time.
double runProcess(const std::vector<QByteArray> &argv, int *status)
{
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        *status = -1;
        return 0;
    }
    waitpid(pid, status, 0);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

struct Case {
    const char *name;
    std::function<void()> prepare; // untimed, before each run
    std::function<double()> timed;
};

double medianOf(const Case &c, int runs)
{
    QList<double> times;
    for (int r = 0; r < runs; ++r) {
        if (c.prepare)
            c.prepare();
        times.append(c.timed());
    }
    return BenchSupport::median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    const QString sip = dir.filePath(QStringLiteral("sip.conf"));
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    const QString copy = dir.filePath(QStringLiteral("copy.conf"));
    const QByteArray base = makeBase(count);
    QByteArray numbers;
    for (int i = 0; i < count; ++i)
        numbers += QByteArray::number(100000 + i) + '\n';
    TextFile::writeAll(list, numbers);
    TextFile::writeAll(dir.filePath(QStringLiteral("extensions.conf")), "[office]\r\n[night]\r\n");
    auto restore = [&] { TextFile::writeAll(sip, base); };

    const QByteArray cli = VESTARO_CLI;
    const QByteArray sipArg = QFile::encodeName(sip);
    const QByteArray dialplanArg = QFile::encodeName(dir.filePath(QStringLiteral("extensions.conf")));
    const QByteArray listArg = QFile::encodeName(list);
    int status = 0;
    bool failed = false;
    auto run = [&](std::vector<QByteArray> argv, int expected = 0) {
        return [&failed, &status, argv, expected] {
            const double t = runProcess(argv, &status);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
                std::fprintf(stderr, "bench_cli: %s exited with %d\n", argv[0].constData(), status);
                failed = true;
            }
            return t;
        };
    };
    auto cliArgs = [&](std::vector<QByteArray> rest) {
        std::vector<QByteArray> argv = {cli, "--sip", sipArg, "--dialplan", dialplanArg};
        argv.insert(argv.end(), rest.begin(), rest.end());
        return argv;
    };
    // The awk switch: the list into a table, then one pass over the base.
    const QByteArray awk = "awk -v c=night 'NR==FNR{want[$0];next} /^\\[/{n=substr($0,2);sub(/\\].*/,\"\",n);on=(n in want)} "
                           "on&&/^context/{sub(/=.*/,\"=\" c)} {print}' "
        + listArg + ' ' + sipArg + " > " + sipArg + ".new && mv " + sipArg + ".new " + sipArg;

    const QList<Case> cases = {
        {"floor: read + atomic synced write", restore,
         [&] {
             QElapsedTimer timer;
             timer.start();
             QByteArray data;
             TextFile::readAll(sip, &data);
             TextFile::writeAll(sip, data);
             return double(timer.nsecsElapsed()) / 1e9;
         }},
        {"vestaro-cli check", restore, run(cliArgs({"check"}))},
        {"vestaro-cli switch (every number)", restore, run(cliArgs({"switch", listArg, "night"}))},
        {"cat FILE > /dev/null", restore, run({"cat", sipArg})},
        {"vestaro-cli numbers", restore, run(cliArgs({"numbers"}))},
        {"cp FILE COPY", restore, run({"cp", sipArg, QFile::encodeName(copy)})},
        {"awk one-pass switch", restore, run({"sh", "-c", awk})},
        // What any run of the tool costs before it reads a byte: loading Qt.
        {"vestaro-cli --version (start-up)", nullptr, run({cli, "--version"})},
    };
    QList<double> medians;
    for (const Case &c : cases)
        medians.append(medianOf(c, runs));

    std::printf("%d numbers, %.1f MB, median of %d runs\n", count, double(base.size()) / 1e6, runs);
    for (qsizetype i = 0; i < cases.size(); ++i)
        std::printf("  %-36s %9.1f ms\n", cases[i].name, medians[i] * 1e3);
    std::printf("check / floor:      %6.2f  (goal: at most 3)\n", medians[1] / medians[0]);
    std::printf("switch / floor:     %6.2f  (goal: at most 3)\n", medians[2] / medians[0]);
    std::printf("numbers / cat:      %6.2f  (goal: at most 3)\n", medians[4] / medians[3]);
    std::printf("awk switch / cp:    %6.2f  (reference)\n", medians[6] / medians[5]);
    std::printf("start-up / cat:     %6.2f  (what numbers / cat cannot go below)\n", medians[7] / medians[3]);
    return failed ? 1 : 0;
}
