// vestaro-cli migrate --all --remove on a generated base (10 000 numbers by
// default) against the durable floor of the files it writes: pjsip.conf and
// sip.conf each read into a fresh buffer, written anew, synced, renamed and
// the folder synced, by a process of its own (bench/cli/durable_floor).
// Goal: within 5 times that floor. The migration checks each file it writes
// and records it in the history, as every write does; the floor does neither.
// CPU time (user + system) decides; wall time is shown beside it. Ratios are
// taken run by run, then the median.
//
//   bench_migration [runs] [numbers]      (default 7 runs, 10 000 numbers)
#include "BenchSupport.h"
#include "app/TextFile.h"
#include "peers/BaseGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double kLimit = 5.0;

using Run = BenchSupport::MeasuredRun;

Run runProcess(const QList<QByteArray> &argv, int highestCode)
{
    return BenchSupport::runMeasured(RUN_MEASURED, argv, highestCode, "bench_migration");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;

    QTemporaryDir dir;
    // VESTARO_BENCH_KEEP=1 keeps the files to look at afterwards.
    if (qEnvironmentVariableIsSet("VESTARO_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    // The history of the writes goes into the temporary folder too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("history"))));
    const QString sip = dir.filePath(QStringLiteral("sip.conf"));
    const QString pjsip = dir.filePath(QStringLiteral("pjsip.conf"));
    const QString dialplan = dir.filePath(QStringLiteral("extensions.conf"));
    const GeneratedBase generated = generateBase(count);
    TextFile::writeAll(dialplan, generated.extensionsConf);

    const QByteArray sipArg = QFile::encodeName(sip);
    const QByteArray pjsipArg = QFile::encodeName(pjsip);
    // Exit code 1: some key or number was reported (the generated base has
    // keys that do not carry over); that is no failure here.
    const QList<QByteArray> migrate = {VESTARO_CLI, "--sip", sipArg, "--dialplan", QFile::encodeName(dialplan),
                                       "migrate", "--to", pjsipArg, "--all", "--remove"};
    QList<double> ratiosCpu, ratiosWall, migrateCpu, migrateWall, floorCpu, floorWall;
    qint64 pjsipSize = 0;
    bool failed = false;
    for (int r = -1; r < runs; ++r) {
        TextFile::writeAll(sip, generated.sipConf);
        QFile::remove(pjsip);
        const Run m = runProcess(migrate, 1);
        const Run f1 = runProcess({DURABLE_FLOOR, pjsipArg}, 0);
        const Run f2 = runProcess({DURABLE_FLOOR, sipArg}, 0);
        failed = failed || !m.ok || !f1.ok || !f2.ok;
        pjsipSize = QFile(pjsip).size();
        if (r < 0)
            continue;
        migrateCpu.append(m.cpu);
        migrateWall.append(m.wall);
        floorCpu.append(f1.cpu + f2.cpu);
        floorWall.append(f1.wall + f2.wall);
        ratiosCpu.append(m.cpu / (f1.cpu + f2.cpu));
        ratiosWall.append(m.wall / (f1.wall + f2.wall));
    }
    using BenchSupport::median;
    std::printf("%d numbers, sip.conf %.1f MB, pjsip.conf written %.1f MB, median of %d runs\n", count,
                double(generated.sipConf.size()) / 1e6, double(pjsipSize) / 1e6, runs);
    std::printf("  %-44s %10s %10s\n", "", "CPU ms", "wall ms");
    std::printf("  %-44s %10.1f %10.1f\n", "durable floor (pjsip.conf + sip.conf)", median(floorCpu) * 1e3,
                median(floorWall) * 1e3);
    std::printf("  %-44s %10.1f %10.1f\n", "vestaro-cli migrate --all --remove", median(migrateCpu) * 1e3,
                median(migrateWall) * 1e3);
    const double ratio = median(ratiosCpu);
    const bool met = ratio <= kLimit;
    std::printf("\n  %s migrate / durable floor: CPU %.2f, wall %.2f  (limit %.0f, CPU)\n", met ? "ok  " : "MISS",
                ratio, median(ratiosWall), kLimit);
    if (failed)
        return 1;
    return met ? 0 : 2;
}
