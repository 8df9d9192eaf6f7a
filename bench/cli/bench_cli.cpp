// vestaro-cli as whole processes on a generated base (100 000 numbers by
// default), each command against its floor measured in the same run, the
// commands taken in turn run after run so that a drift of the machine's speed
// shows in both sides of a ratio:
// - check and switch (every number): within 3 times the durable floor, a
//   process of its own that reads the file into a fresh buffer, writes a new
//   file, syncs it, renames it over the old one and syncs the folder;
//   set-context and delete of the last number: within 2 times that floor;
// - numbers and show of the last number: the time beyond the tool's own
//   start-up (--version) within 2 times `cat FILE > /dev/null`;
// - the highest memory of any command above the start-up's: within 4 times the
//   file's size.
// CPU time (user + system, the stable figure on a shared machine) decides;
// wall time is shown beside it. Ratios are taken run by run, then the median.
//
// The histories go to the benchmark's own folder. A command that changed the
// base finds it restored the way the program itself writes (checked and
// recorded): the history holds the file as it is, as after the user's own last
// change. One more line shows, without a goal, a write that finds the file
// changed from outside (restored by a plain write), which records the file as
// found before the change.
//
//   bench_cli [runs] [numbers]        (default 7 runs, 100 000 numbers)
//
// BENCH_CLI_PROGRAM names another build of vestaro-cli to measure (to compare
// two builds on one machine state). With BENCH_CLI_KEEP set the folder (base, list, dialplan, histories) is kept
// and named at the end, for profiling a command by hand on the same files.
#include "BenchSupport.h"
#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "history/Compaction.h"
#include "peers/BaseGenerator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The context every number is switched to (the generated dialplan has it).
const QByteArray kContext = "night";
constexpr double kWholeBaseLimit = 3.0;
constexpr double kOneNumberLimit = 2.0;
constexpr double kReadLimit = 2.0;
constexpr double kMemoryLimit = 4.0;

using Run = BenchSupport::MeasuredRun;

// Runs the program through the measuring helper, its output thrown away.
Run runProcess(const std::vector<QByteArray> &argv, int highestCode)
{
    return BenchSupport::runMeasured(RUN_MEASURED, argv, highestCode, "bench_cli");
}

struct Case {
    const char *name;
    std::vector<QByteArray> argv;
    int highestCode; // the highest exit code that is no failure
    bool writes = false; // changes the base
    bool outside = false; // finds the base changed from outside the program
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    const bool keep = qEnvironmentVariableIsSet("BENCH_CLI_KEEP");
    dir.setAutoRemove(!keep);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString sip = dir.filePath(QStringLiteral("sip.conf"));
    // The floor rewrites a copy of its own: the base stays as the history saw it.
    const QString floorCopy = dir.filePath(QStringLiteral("floor.conf"));
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    const GeneratedBase generated = generateBase(count);
    const QByteArray &base = generated.sipConf;
    TextFile::writeAll(list, generated.numbers.join('\n') + '\n');
    TextFile::writeAll(dir.filePath(QStringLiteral("extensions.conf")), generated.extensionsConf);
    TextFile::writeAll(floorCopy, base);
    TextFile::writeAll(sip, base);
    // As the program writes (its compression of the version waited for).
    auto restore = [&] {
        DataWrite::Request request(sip);
        request.operation = QStringLiteral("bench");
        DataWrite::commit(request, base);
        Compaction::wait();
    };
    restore();

    const QByteArray cli = qEnvironmentVariableIsSet("BENCH_CLI_PROGRAM") ? qgetenv("BENCH_CLI_PROGRAM")
                                                                          : QByteArray(VESTARO_CLI);
    const QByteArray sipArg = QFile::encodeName(sip);
    const QByteArray dialplanArg = QFile::encodeName(dir.filePath(QStringLiteral("extensions.conf")));
    const QByteArray last = generated.numbers.last();
    auto tool = [&](std::vector<QByteArray> rest) {
        std::vector<QByteArray> argv = {cli, "--sip", sipArg, "--dialplan", dialplanArg};
        argv.insert(argv.end(), rest.begin(), rest.end());
        return argv;
    };
    // switch says 1 when a number of the list has no context line to change.
    const std::vector<Case> cases = {
        {"durable floor (separate process)", {DURABLE_FLOOR, QFile::encodeName(floorCopy)}, 0},
        {"vestaro-cli check", tool({"check"}), 0, true},
        {"vestaro-cli switch (every number)", tool({"switch", QFile::encodeName(list), kContext}), 1, true},
        {"vestaro-cli set-context LAST", tool({"set-context", last, kContext}), 0, true},
        {"vestaro-cli delete LAST", tool({"delete", last}), 0, true},
        // After a write: the history's newest version is not the base.
        {"set-context LAST, changed outside", tool({"set-context", last, kContext}), 0, true, true},
        {"cat FILE > /dev/null", {"cat", sipArg}, 0},
        {"vestaro-cli --version (start-up)", {cli, "--version"}, 0},
        {"vestaro-cli numbers", tool({"numbers"}), 0},
        {"vestaro-cli show LAST", tool({"show", last}), 0},
    };
    enum { Floor, Check, Switch, SetContext, Delete, Outside, Cat, Version, Numbers, Show };

    // One warm-up round, then the counted runs, every case in each.
    std::vector<std::vector<Run>> results(cases.size());
    bool failed = false;
    bool changed = false; // the base is not as generated
    for (int r = -1; r < runs; ++r) {
        for (size_t c = 0; c < cases.size(); ++c) {
            // Each command finds the base as generated.
            if (cases[c].outside)
                TextFile::writeAll(sip, base);
            else if (changed)
                restore();
            changed = cases[c].writes;
            const Run run = runProcess(cases[c].argv, cases[c].highestCode);
            failed = failed || !run.ok;
            if (r >= 0)
                results[c].push_back(run);
        }
    }

    auto median = [&](size_t c, double Run::*field) {
        QList<double> values;
        for (const Run &run : results[c])
            values.append(run.*field);
        return BenchSupport::median(values);
    };
    // Run by run: a / b, or (a - less) / b.
    auto ratio = [&](size_t a, size_t b, double Run::*field, int less = -1) {
        QList<double> values;
        for (int r = 0; r < runs; ++r) {
            const double above = results[a][r].*field - (less >= 0 ? results[size_t(less)][r].*field : 0);
            values.append(above / results[b][r].*field);
        }
        return BenchSupport::median(values);
    };

    std::printf("%d numbers, %.1f MB, median of %d runs\n", count, double(base.size()) / 1e6, runs);
    // The spread of the CPU time beside its median: the lowest and the
    // highest run (fresh memory makes some runs far slower than the rest).
    auto extreme = [&](size_t c, bool highest) {
        double value = results[c].front().cpu;
        for (const Run &run : results[c])
            value = highest ? std::max(value, run.cpu) : std::min(value, run.cpu);
        return value;
    };
    std::printf("  %-36s %10s %10s %10s %17s\n", "", "CPU ms", "wall ms", "peak MB", "CPU lowest-highest");
    for (size_t c = 0; c < cases.size(); ++c)
        std::printf("  %-36s %10.1f %10.1f %10.1f %8.1f-%-8.1f\n", cases[c].name, median(c, &Run::cpu) * 1e3,
                    median(c, &Run::wall) * 1e3, median(c, &Run::peakMb), extreme(c, false) * 1e3,
                    extreme(c, true) * 1e3);

    bool met = true;
    std::printf("\n  %-44s %8s %8s\n", "", "CPU", "wall");
    auto goal = [&](const char *name, size_t a, size_t b, double limit, int less = -1) {
        const double cpu = ratio(a, b, &Run::cpu, less);
        const double wall = ratio(a, b, &Run::wall, less);
        const bool ok = cpu <= limit;
        met = met && ok;
        std::printf("  %s %-39s %8.2f %8.2f  (limit %.0f, CPU)\n", ok ? "ok  " : "MISS", name, cpu, wall, limit);
    };
    goal("check / durable floor", Check, Floor, kWholeBaseLimit);
    goal("switch / durable floor", Switch, Floor, kWholeBaseLimit);
    goal("set-context LAST / durable floor", SetContext, Floor, kOneNumberLimit);
    goal("delete LAST / durable floor", Delete, Floor, kOneNumberLimit);
    goal("(numbers - start-up) / cat", Numbers, Cat, kReadLimit, Version);
    goal("(show LAST - start-up) / cat", Show, Cat, kReadLimit, Version);

    std::printf("  %-44s %8.2f %8.2f  (no goal: records the file as found first)\n",
                "set-context LAST changed outside / floor", ratio(Outside, Floor, &Run::cpu),
                ratio(Outside, Floor, &Run::wall));

    const double startMb = median(Version, &Run::peakMb);
    double highest = 0;
    const char *highestName = "";
    for (size_t c = Check; c < cases.size(); ++c) {
        if (cases[c].argv[0] == cli && !cases[c].outside && median(c, &Run::peakMb) > highest) {
            highest = median(c, &Run::peakMb);
            highestName = cases[c].name;
        }
    }
    const double memory = (highest - startMb) * 1024 * 1024 / double(base.size());
    met = met && memory <= kMemoryLimit;
    std::printf("  %s peak memory above start-up: %.1f x the file (%s; limit %.0f)\n",
                memory <= kMemoryLimit ? "ok  " : "MISS", memory, highestName, kMemoryLimit);
    if (keep)
        std::printf("  files kept in %s\n", qPrintable(dir.path()));
    if (failed)
        return 1;
    return met ? 0 : 2;
}
