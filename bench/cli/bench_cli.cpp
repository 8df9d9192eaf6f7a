// vestaro-cli as whole processes on a base of 100 000 numbers, each against
// its floor timed in the same run: check and switch over every number against
// a read plus the text layer's atomic, synced write of the same bytes;
// numbers against `cat FILE > /dev/null`; and, for reference, an awk one-pass
// mass switch (no sync) against `cp`.
//
//   bench_cli [runs] [numbers]
#include "BenchSupport.h"
#include "peers/BaseGenerator.h"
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

// The context every number is switched to (the generated dialplan has it).
const QByteArray kContext = "night";
// Each of the tool's commands within this many times its floor.
constexpr double kLimit = 3.0;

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

// The best of the runs, as the number tab's benchmark times its floor: on a
// shared machine the other processes only ever add.
double bestOf(const Case &c, int runs)
{
    double best = 0;
    for (int r = 0; r < runs; ++r) {
        if (c.prepare)
            c.prepare();
        const double t = c.timed();
        best = r == 0 ? t : std::min(best, t);
    }
    return best;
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
    const GeneratedBase generated = generateBase(count);
    const QByteArray &base = generated.sipConf;
    TextFile::writeAll(list, generated.numbers.join('\n') + '\n');
    TextFile::writeAll(dir.filePath(QStringLiteral("extensions.conf")), generated.extensionsConf);
    auto restore = [&] { TextFile::writeAll(sip, base); };

    const QByteArray cli = VESTARO_CLI;
    const QByteArray sipArg = QFile::encodeName(sip);
    const QByteArray dialplanArg = QFile::encodeName(dir.filePath(QStringLiteral("extensions.conf")));
    const QByteArray listArg = QFile::encodeName(list);
    int status = 0;
    bool failed = false;
    // highest: the highest exit code that is no failure (switch says 1 when
    // some numbers of the list have no context line to change).
    auto run = [&](std::vector<QByteArray> argv, int highest = 0) {
        return [&failed, &status, argv, highest] {
            const double t = runProcess(argv, &status);
            if (!WIFEXITED(status) || WEXITSTATUS(status) > highest) {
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
    const QByteArray awk = "awk -v c=" + kContext + " 'NR==FNR{want[$0];next} /^\\[/{n=substr($0,2);sub(/\\].*/,\"\",n);on=(n in want)} "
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
        {"vestaro-cli switch (every number)", restore, run(cliArgs({"switch", listArg, kContext}), 1)},
        {"cat FILE > /dev/null", restore, run({"cat", sipArg})},
        {"vestaro-cli numbers", restore, run(cliArgs({"numbers"}))},
        {"cp FILE COPY", restore, run({"cp", sipArg, QFile::encodeName(copy)})},
        {"awk one-pass switch", restore, run({"sh", "-c", awk})},
        // What any run of the tool costs before it reads a byte: loading Qt.
        {"vestaro-cli --version (start-up)", nullptr, run({cli, "--version"})},
    };
    QList<double> medians;
    for (const Case &c : cases)
        medians.append(bestOf(c, runs));

    std::printf("%d numbers, %.1f MB, best of %d runs\n", count, double(base.size()) / 1e6, runs);
    for (qsizetype i = 0; i < cases.size(); ++i)
        std::printf("  %-36s %9.1f ms\n", cases[i].name, medians[i] * 1e3);
    bool met = true;
    auto goal = [&met](const char *name, double ratio, double limit) {
        const bool ok = ratio <= limit;
        met = met && ok;
        std::printf("  %s %-18s %6.2f (limit %.0f)\n", ok ? "ok  " : "MISS", name, ratio, limit);
    };
    std::printf("\n");
    goal("check / floor", medians[1] / medians[0], kLimit);
    goal("switch / floor", medians[2] / medians[0], kLimit);
    goal("numbers / cat", medians[4] / medians[3], kLimit);
    std::printf("       %-18s %6.2f (reference)\n", "awk switch / cp", medians[6] / medians[5]);
    std::printf("       %-18s %6.2f (start-up alone, against cat)\n", "--version / cat", medians[7] / medians[3]);
    if (failed)
        return 1;
    return met ? 0 : 2;
}
