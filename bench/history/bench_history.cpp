// What the history costs, against the work it rides on, timed in the same run:
//
// - a write of a 100 000-number base (about 20 MB) through the one entry
//   point of data-file writes, with the history off and on, turn about (one
//   line changed each time, so each write records a new version). Goal: with
//   the history at most 2 times the write alone (the recording costs at most
//   the write itself again), in CPU time (all threads) and in wall time, until
//   the write returns; the compression of the new version that follows on a
//   thread of its own is timed apart;
// - packing the loose changes (every 50 changes), once, for reference;
// - opening the list of 10 000 changes (ChangeLog::list from a freshly opened
//   repository and the first 50 rows read, as the dialog does) against one
//   read of the base (the text layer's readAll). Goal: the list within the read.
//
// Each figure is the best of the runs.
//
// The write is timed both ways the program writes: the content whole, and
// streamed from a producer (as the number operations write).
//
//   bench_history [runs] [numbers] [writes]   (default 7 runs, 100 000 numbers;
//                                              "writes": the writes alone)
#include "BenchSupport.h"
#include "peers/BaseGenerator.h"
#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "history/ChangeLog.h"
#include "history/Compaction.h"
#include "history/HistoryPack.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryRepo.h"
#include "history/LooseBlob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kRecordLimit = 2.0;
constexpr double kListLimit = 1.0;
constexpr int kListChanges = 10000;
constexpr qsizetype kFirstRows = 50;

struct Cost {
    double cpuMs = 0;
    double wallMs = 0;
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F>
Cost measure(F &&work)
{
    const double cpu = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    work();
    return {processCpuMs() - cpu, double(timer.nsecsElapsed()) / 1e6};
}

// The best of the runs, CPU and wall each: on a shared machine the other
// work only ever adds time.
Cost bestOf(const QList<Cost> &costs)
{
    Cost best = costs.value(0);
    for (const Cost &c : costs) {
        best.cpuMs = std::min(best.cpuMs, c.cpuMs);
        best.wallMs = std::min(best.wallMs, c.wallMs);
    }
    return best;
}

// The base with line `line` of the number section changed to a new value.
QByteArray variant(const QByteArray &base, int n)
{
    QByteArray bytes = base;
    const QByteArray mark = "context=";
    qsizetype at = 0;
    for (int i = 0; i <= n % 1000 && at >= 0; ++i)
        at = bytes.indexOf(mark, at + 1);
    if (at >= 0)
        bytes.insert(at + mark.size(), "v" + QByteArray::number(n) + '-');
    return bytes;
}

bool check(const char *what, double ratio, double limit)
{
    const bool met = ratio <= limit;
    std::printf("%-48s %6.2f  (goal <= %.2f) %s\n", what, ratio, limit, met ? "met" : "MISSED");
    return met;
}

// A history of `count` changes of a small file, made as the recorder makes
// them (packed every 50 changes).
bool buildLongHistory(const QString &path, int count)
{
    QString error;
    std::unique_ptr<HistoryRepo> repo = HistoryRepo::open(path, true, QStringLiteral("bench"), &error);
    if (!repo)
        return false;
    const HistoryPlace::Author author = HistoryPlace::currentAuthor();
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = "[" + QByteArray::number(100 + i % 500) + "]\r\ncontext = c" + QByteArray::number(i)
            + "\r\n";
        LooseBlob blob(repo->objectsFolder(), bytes.size(), 1, false);
        blob.add(bytes);
        HistoryRepo::NewChange change;
        change.fileName = QStringLiteral("sip.conf");
        if (!blob.finish(&change.blob, &error))
            return false;
        change.message = ChangeMessage::compose({QStringLiteral("Номер %1: контекст a → c%2").arg(100 + i % 500).arg(i),
                                                 change.fileName, {QByteArray::number(100 + i % 500)},
                                                 ChangeMessage::Origin::Window});
        change.author = {author.user, author.user + QLatin1Char('@') + author.host, 1700000000 + i, 180};
        change.committer = change.author;
        git_oid id;
        git_oid parent;
        bool hasParent = false;
        if (!repo->commit(change, &id, &error, &parent, &hasParent))
            return false;
        ChangeLog::Entry entry;
        entry.time = change.author.time;
        entry.offsetMinutes = change.author.offsetMinutes;
        entry.operation = QString::fromUtf8(change.message.left(change.message.indexOf('\n')));
        entry.author = change.author.email;
        entry.fileName = change.fileName;
        ChangeLog::note(*repo, id, hasParent ? &parent : nullptr, entry);
        HistoryPack::packWhenDue(*repo);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);
    const int numbers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    // The write alone goes to a file of its own: a write the history did not
    // see would make the next recorded one a change from outside.
    const QString sip = dir.filePath(QStringLiteral("sip.conf"));
    const QString alonePath = dir.filePath(QStringLiteral("alone/sip.conf"));
    QDir().mkpath(dir.filePath(QStringLiteral("alone")));
    const QByteArray base = generateBase(numbers).sipConf;
    TextFile::writeAll(sip, base);
    TextFile::writeAll(alonePath, base);
    std::printf("base: %d numbers, %.1f MB; %d runs\n", numbers, double(base.size()) / 1e6, runs);

    // The first recorded write also records the file as found; not timed.
    DataWrite::Request request(sip);
    request.operation = QStringLiteral("bench");
    DataWrite::commit(request, variant(base, 0));
    DataWrite::Request aloneRequest(alonePath);

    QList<Cost> without;
    QList<Cost> with;
    QList<Cost> streamedWithout;
    QList<Cost> streamedWith;
    QList<Cost> compactions;
    // A large version is compressed on a thread of its own once the write has
    // returned: waited for (and timed apart) before the next write is timed.
    auto compacted = [&] { compactions.append(measure([] { Compaction::wait(); })); };
    auto streamed = [](const QByteArray &bytes) {
        return Producer([&bytes](ByteSink &sink) { sink.put(bytes.constData(), bytes.size()); });
    };
    for (int i = 1; i <= runs; ++i) {
        const QByteArray a = variant(base, 4 * i);
        const QByteArray b = variant(base, 4 * i + 1);
        const QByteArray c = variant(base, 4 * i + 2);
        const QByteArray d = variant(base, 4 * i + 3);
        HistoryRecorder::setEnabled(false);
        without.append(measure([&] { DataWrite::commit(aloneRequest, a); }));
        HistoryRecorder::setEnabled(true);
        with.append(measure([&] { DataWrite::commit(request, b); }));
        compacted();
        HistoryRecorder::setEnabled(false);
        streamedWithout.append(measure([&] { DataWrite::commit(aloneRequest, streamed(c)); }));
        HistoryRecorder::setEnabled(true);
        streamedWith.append(measure([&] { DataWrite::commit(request, streamed(d)); }));
        compacted();
    }
    const Cost alone = bestOf(without);
    const Cost recorded = bestOf(with);
    const Cost streamedAlone = bestOf(streamedWithout);
    const Cost streamedRecorded = bestOf(streamedWith);
    std::printf("write alone:         %8.1f ms CPU %8.1f ms wall\n", alone.cpuMs, alone.wallMs);
    std::printf("write with history:  %8.1f ms CPU %8.1f ms wall\n", recorded.cpuMs, recorded.wallMs);
    std::printf("streamed write alone:        %8.1f ms CPU %8.1f ms wall\n", streamedAlone.cpuMs, streamedAlone.wallMs);
    std::printf("streamed write with history: %8.1f ms CPU %8.1f ms wall\n", streamedRecorded.cpuMs,
                streamedRecorded.wallMs);
    const Cost compaction = bestOf(compactions);
    std::printf("then its compression, after the write: %8.1f ms CPU %8.1f ms wall\n", compaction.cpuMs,
                compaction.wallMs);
    bool met = check("write with history / alone, CPU", recorded.cpuMs / alone.cpuMs, kRecordLimit);
    met &= check("write with history / alone, wall", recorded.wallMs / alone.wallMs, kRecordLimit);
    met &= check("streamed, with history / alone, CPU", streamedRecorded.cpuMs / streamedAlone.cpuMs, kRecordLimit);
    met &= check("streamed, with history / alone, wall", streamedRecorded.wallMs / streamedAlone.wallMs,
                 kRecordLimit);
    if (argc > 3 && qstrcmp(argv[3], "writes") == 0)
        return met ? 0 : 2;

    QString error;
    std::unique_ptr<HistoryRepo> repo = HistoryRepo::open(
        HistoryPlace::repositoryPath(HistoryPlace::placeOfFile(sip)), false, {}, &error);
    const int loose = repo ? HistoryPack::loosePending(*repo) : 0;
    const Cost pack = measure([&] { HistoryPack::pack(*repo, &error); });
    std::printf("pack of %d loose changes: %8.1f ms CPU %8.1f ms wall (%.1f ms CPU a change)\n", loose, pack.cpuMs,
                pack.wallMs, loose ? pack.cpuMs / loose : 0.0);

    const QString longPath = dir.filePath(QStringLiteral("long.git"));
    const Cost build = measure([&] { buildLongHistory(longPath, kListChanges); });
    std::printf("history of %d changes made in %.1f s\n", kListChanges, build.wallMs / 1e3);
    std::unique_ptr<HistoryRepo> longRepo = HistoryRepo::open(longPath, false, {}, &error);
    QList<Cost> lists;
    QList<Cost> reads;
    qsizetype listed = 0;
    for (int i = 0; i < runs; ++i) {
        lists.append(measure([&] {
            // A fresh repository each time: what opening the dialog costs.
            std::unique_ptr<HistoryRepo> fresh = HistoryRepo::open(longPath, false, {}, &error);
            ChangeLog::Listing listing;
            ChangeLog::list(*fresh, {}, 0, &listing, &error);
            listed = listing.size();
            // The rows a list shows first are read from their lines.
            for (qsizetype row = 0; row < std::min<qsizetype>(listed, kFirstRows); ++row)
                listing.at(row);
        }));
        reads.append(measure([&] {
            QByteArray bytes;
            TextFile::readAll(sip, &bytes);
        }));
    }
    const Cost list = bestOf(lists);
    const Cost read = bestOf(reads);
    std::printf("list of %lld changes: %8.1f ms CPU %8.1f ms wall\n", qlonglong(listed), list.cpuMs, list.wallMs);
    std::printf("read of the base:     %8.1f ms CPU %8.1f ms wall\n", read.cpuMs, read.wallMs);
    met &= check("list of 10 000 changes / base read, CPU", list.cpuMs / read.cpuMs, kListLimit);
    met &= check("list of 10 000 changes / base read, wall", list.wallMs / read.wallMs, kListLimit);
    return met ? 0 : 2;
}
