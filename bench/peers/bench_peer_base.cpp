// The number tab's whole-base work at exchange scale, against what the disk
// itself costs.
//
// For bases of 1 000, 10 000 and 100 000 numbers (BaseGenerator), each in a
// process of its own, the window is started on the base as a user starts it,
// and the tab's own handlers are timed (CPU time of the process, the stable
// figure on a shared machine, with wall time beside it): LoadNumberList with
// the list filled (from the disk), ShowPeer of the last number (the first time
// after a load, and again), FindNumber of the last number, the export,
// FilterByContext, CheckBase and SwitchContextByList over every number (each
// with the reload or re-show the run ends with). The check and the switch start
// from the original file, already loaded and written last by the program
// itself, so that the history knows it: the steady state of a user's session,
// where the history neither reads nor stores the old content again (its
// compression of each new version, left to a low-priority thread, is waited
// for outside the timed runs). The history lives in the run's temporary
// folder, never in the user's home. The floor is
// a read of the file plus the text layer's atomic write of the same bytes,
// synced to disk; it is timed in the same rounds as the operations, and each
// ratio is taken round by round. The start of the window with the list filled
// is timed as whole processes, 1 000 and 100 000 numbers in turn.
//
// Goals at 100 000 numbers: every whole-base operation within 3 times the
// floor, and its growth from 10 000 numbers at most 1.2 times the growth of
// the floor (of the read alone, for what writes nothing); ShowPeer again under
// 1% of the read; the start within 1.5 times the start on 1 000 numbers; peak
// memory above the baseline (the window made, nothing loaded) within 4 times
// the file's size.
//
// With --pjsip the bases are pjsip.conf files of as many numbers, three
// sections each (generatePjsipBase), read in the program's PJSIP mode, held to
// the same goals.
//
//   bench_peer_base [runs] [--pjsip]   (default 7 runs; at most 5 at 100 000 numbers)
//   bench_peer_base --measure FOLDER RUNS [OPERATION...]
//       one size in this process, only the operations named (all when none):
//       for a profiler run on a kept folder
//   bench_peer_base --make FOLDER SIZE [--pjsip]
//       writes such a folder (the base, the dialplan, the list, the settings)
#include "BaseGenerator.h"
#include "BenchSupport.h"
#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Tfrm.h"
#include "history/Compaction.h"
#include "peers/SipDriver.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/PeersTab.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QList<int> kSizes = {1000, 10000, 100000};
constexpr double kFloorLimit = 3.0;
constexpr double kGrowthLimit = 1.2;
constexpr double kShowLimit = 0.01;
constexpr double kStartLimit = 1.5;
constexpr double kMemoryLimit = 4.0;

// The operations, in the order they are reported.
const QStringList kOperations = {QStringLiteral("LoadNumberList"),  QStringLiteral("ShowPeer first"),
                                 QStringLiteral("ShowPeer again"),  QStringLiteral("FindNumber"),
                                 QStringLiteral("Export"),          QStringLiteral("FilterByContext"),
                                 QStringLiteral("CheckBase"),       QStringLiteral("SwitchContextByList")};
// Those that are not gated: one number, not the whole base.
const QStringList kSingle = {QStringLiteral("ShowPeer first"), QStringLiteral("ShowPeer again")};
// Those that write: their growth is compared with the floor's, the others' with the read's.
const QStringList kWriting = {QStringLiteral("Export"), QStringLiteral("CheckBase"),
                              QStringLiteral("SwitchContextByList")};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU and wall milliseconds of one call.
struct Cost {
    double cpu = 0;
    double wall = 0;
};

template <typename F>
Cost measured(F &&work)
{
    QElapsedTimer timer;
    const double cpu = processCpuMs();
    timer.start();
    work();
    return {processCpuMs() - cpu, double(timer.nsecsElapsed()) / 1e6};
}

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024 : 0;
}

// Page faults of the process so far (fresh memory costs one a page).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

qint64 peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident high-water mark since the last resetPeak (VmHWM), in KB.
qint64 peakSinceResetKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Starts the high-water mark again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The file as it stands before any run: written an hour ago, so that the kept
// base may be trusted once read.
void restore(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A run's folder: the base of size numbers, the dialplan, the list of every
// number and the settings. Returns the base's bytes.
QByteArray makeFolder(const QString &path, int size, bool pjsip)
{
    const QDir dir(path);
    const QString baseName = pjsip ? QStringLiteral("pjsip.conf") : QStringLiteral("sip.conf");
    const GeneratedBase base = pjsip ? generatePjsipBase(size) : generateBase(size);
    writeFile(dir.filePath(baseName), base.sipConf);
    writeFile(dir.filePath(QStringLiteral("extensions.conf")), base.extensionsConf);
    writeFile(dir.filePath(QStringLiteral("list.txt")), base.numbers.join('\n') + '\n');
    writeFile(dir.filePath(QStringLiteral("Vestaro.conf")),
              pjsip ? QByteArray("client=off\r\nsip_base=pjsip.conf\r\nextensions=extensions.conf\r\nbackup=off\r\n"
                                 "sip_driver=pjsip\r\n")
                    : QByteArray("client=off\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nbackup=off\r\n"));
    restore(dir.filePath(baseName), base.sipConf);
    return base.sipConf;
}

// The window's start-up work runs from its first show.
bool waitStarted(Tfrm &frm)
{
    QElapsedTimer timer;
    timer.start();
    while (!frm.isStarted() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return frm.isStarted();
}

void quietBoxes(const QString &dir, QTextStream &out)
{
    MessageBox::setHandler([&out](MessageBox::Kind, const QString &text) {
        out << "message " << text << Qt::endl;
        return MessageBox::Yes;
    });
    FileDialog::setHandler([dir](FileDialog::Kind, const QString &) { return dir + QStringLiteral("/export.txt"); });
}

// A start of the program as the user starts it, in this process: the window
// made and shown, the list filled and painted. Prints "started CPU_MS".
int start(const QString &dir)
{
    QDir::setCurrent(dir);
    QTextStream out(stdout);
    quietBoxes(dir, out);
    Tfrm frm;
    frm.show();
    if (!waitStarted(frm))
        return 1;
    QCoreApplication::processEvents();
    out << "started\t" << processCpuMs() << Qt::endl;
    std::fflush(stdout);
    std::_Exit(0); // the teardown is not part of the start
}

// One size, in this process: prints "round NAME CPU WALL" lines, the peaks
// and the memory figures. only: the operations to run (all when empty).
int measure(const QString &dir, int runs, const QStringList &only)
{
    QDir::setCurrent(dir);
    const QString sip = QFile::exists(QStringLiteral("pjsip.conf")) ? QStringLiteral("pjsip.conf") : QStringLiteral("sip.conf");
    QByteArray bytes;
    TextFile::readAll(sip, &bytes);
    QTextStream out(stdout);
    quietBoxes(dir, out);

    Tfrm frm;
    const qint64 baseline = residentKb();
    frm.show();
    if (!waitStarted(frm))
        return 1;
    PeersTab *tab = frm.peersTab;
    const QByteArray last = frm.state().NumberList.last().toByteArray();

    struct Operation {
        QString name;
        std::function<void()> prepare; // untimed, before each run
        std::function<void()> work;
        std::function<void()> after; // untimed, after each run
    };
    auto fromOriginal = [&] {
        restore(sip, bytes);
        frm.LoadDataFiles(); // as the user had it loaded before starting the run
        // Written back by the program, as after an undo: the history holds
        // it, and knows the file on disk is what it holds; the list is then
        // loaded from what was written.
        QString reason;
        const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(frm.state(), &reason);
        // Checked as the dialect it is: a pjsip.conf checked as a sip.conf has
        // a finding on nearly every line, which the timed runs then pay for.
        const DataWrite::Request request(frm.state().SipFileName, SipDrivers::fileKind(frm.state().Settings.sipDriver));
        if (!loaded || !PeerFiles::cache().write(request, loaded->base, {}, &reason))
            qFatal("cannot write %s back: %s", qPrintable(sip), qPrintable(reason));
        frm.LoadDataFiles();
        Compaction::wait();
    };
    const QList<Operation> operations = {
        {QStringLiteral("read"), {}, [&] {
             QByteArray data;
             TextFile::readAll(sip, &data);
         }, {}},
        {QStringLiteral("floor"), {}, [&] {
             QByteArray data;
             TextFile::readAll(sip, &data);
             TextFile::writeAll(sip, data);
         }, [&] { restore(sip, bytes); }},
        {QStringLiteral("LoadNumberList"), [] { PeerFiles::cache().clear(); }, [&] { tab->LoadNumberList(); }, {}},
        {QStringLiteral("ShowPeer first"), [&] {
             PeerFiles::cache().clear();
             tab->LoadNumberList();
         }, [&] { tab->ShowPeer(last); }, {}},
        {QStringLiteral("ShowPeer again"), {}, [&] { tab->ShowPeer(last); }, {}},
        {QStringLiteral("FindNumber"), {}, [&] { tab->FindNumber(QString::fromLatin1(last)); }, {}},
        {QStringLiteral("Export"), {}, [&] { tab->ToolButton25Click(); }, {}},
        {QStringLiteral("FilterByContext"), {}, [&] { tab->FilterByContext("sales"); },
         [&] { tab->showNumbers(frm.state().NumberList); }},
        {QStringLiteral("CheckBase"), fromOriginal, [&] { frm.frm_check->CheckBase(); },
         [&] {
             frm.frm_check->FormClose();
             Compaction::wait();
         }},
        {QStringLiteral("SwitchContextByList"), [&] {
             fromOriginal();
             frm.frmMassEdit->prepare({QStringLiteral("night")}, {"night"});
         }, [&] { frm.frmMassEdit->SwitchContextByList(QStringLiteral("list.txt"), "night"); },
         [] { Compaction::wait(); }},
    };
    QMap<QString, qint64> peaks;
    // A warm-up round, then the counted ones: every operation in each.
    for (int round = -1; round < runs; ++round) {
        for (const Operation &operation : operations) {
            if (!only.isEmpty() && !only.contains(operation.name))
                continue;
            if (operation.prepare)
                operation.prepare();
            const int reads = PeerFiles::cache().diskReads();
            resetPeak();
            // ShowPeer again is too short for one call to tell: the mean of many.
            const int repeat = operation.name == QLatin1String("ShowPeer again") ? 25 : 1;
            const long faults = minorFaults();
            Cost cost = measured([&] {
                for (int i = 0; i < repeat; ++i)
                    operation.work();
            });
            const long faulted = minorFaults() - faults;
            peaks[operation.name] = qMax(peaks.value(operation.name), peakSinceResetKb());
            if (repeat > 1 && PeerFiles::cache().diskReads() != reads)
                out << "message ShowPeer read the file again" << Qt::endl;
            if (operation.after)
                operation.after();
            if (round >= 0) {
                out << "round\t" << operation.name << '\t' << cost.cpu / repeat << '\t' << cost.wall / repeat
                    << Qt::endl;
                out << "faults\t" << operation.name << '\t' << faulted / repeat << Qt::endl;
            }
        }
    }
    for (auto it = peaks.cbegin(); it != peaks.cend(); ++it)
        out << "peak\t" << it.key() << '\t' << it.value() << Qt::endl;
    out << "memory\t" << baseline << '\t' << peakKb() << '\t' << bytes.size() << Qt::endl;
    return 0;
}

struct Figures {
    QMap<QString, QList<double>> cpu; // per round
    QMap<QString, QList<double>> wall;
    qint64 baselineKb = 0;
    qint64 peakKb = 0;
    qint64 fileBytes = 0;
    QString peakOperation; // the operation that reached the highest memory
    qint64 operationPeakKb = 0;

    double medianCpu(const QString &name) const { return BenchSupport::median(cpu.value(name)); }
    double medianWall(const QString &name) const { return BenchSupport::median(wall.value(name)); }
    // Round by round: name / base.
    double ratio(const QString &name, const QString &base, bool ofWall = false) const
    {
        const QList<double> &a = (ofWall ? wall : cpu)[name];
        const QList<double> &b = (ofWall ? wall : cpu)[base];
        QList<double> ratios;
        for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
            ratios.append(a[i] / b[i]);
        return BenchSupport::median(ratios);
    }
};

bool parse(const QByteArray &output, Figures *f)
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (line.startsWith("message "))
            std::printf("  (%s)\n", line.constData() + 8);
        else if (parts.size() == 3 && parts[0] == "peak") {
            if (parts[2].toLongLong() > f->operationPeakKb) {
                f->operationPeakKb = parts[2].toLongLong();
                f->peakOperation = QString::fromUtf8(parts[1]);
            }
        } else if (parts.size() == 4 && parts[0] == "memory") {
            f->baselineKb = parts[1].toLongLong();
            f->peakKb = parts[2].toLongLong();
            f->fileBytes = parts[3].toLongLong();
        } else if (parts.size() == 4 && parts[0] == "round") {
            f->cpu[QString::fromUtf8(parts[1])].append(parts[2].toDouble());
            f->wall[QString::fromUtf8(parts[1])].append(parts[3].toDouble());
        }
    }
    return f->cpu.contains(QStringLiteral("floor")) && f->fileBytes > 0;
}

// Starts of the program on the two folders in turn: CPU and wall milliseconds
// to the list filled and painted.
bool measureStarts(const QString &small, const QString &big, int runs, QList<Cost> *smallStarts,
                   QList<Cost> *bigStarts)
{
    auto once = [](const QString &dir, Cost *cost) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), dir});
        QByteArray output;
        while (!output.contains('\n') && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        cost->wall = double(timer.nsecsElapsed()) / 1e6;
        child.waitForFinished(60000);
        const QList<QByteArray> parts = output.trimmed().split('\t');
        if (parts.size() != 2 || parts[0] != "started")
            return false;
        cost->cpu = parts[1].toDouble();
        return true;
    };
    for (int round = -1; round < runs; ++round) {
        Cost a;
        Cost b;
        if (!once(small, &a) || !once(big, &b))
            return false;
        if (round >= 0) {
            smallStarts->append(a);
            bigStarts->append(b);
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::preferOffscreen();
    if (argc >= 4 && qstrcmp(argv[1], "--measure") == 0) {
        QApplication app(argc, argv);
        return measure(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), app.arguments().mid(4));
    }
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0) {
        QApplication app(argc, argv);
        return start(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool pjsip = arguments.removeAll(QStringLiteral("--pjsip")) > 0;
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 7;
    const QString baseName = pjsip ? QStringLiteral("pjsip.conf") : QStringLiteral("sip.conf");

    if (arguments.size() == 4 && arguments[1] == QLatin1String("--make")) {
        makeFolder(arguments[2], arguments[3].toInt(), pjsip);
        return 0;
    }
    QMap<int, Figures> figures;
    QMap<int, QString> dirs;
    QList<QTemporaryDir *> kept;
    // The history of every run goes to a folder of the run (the children
    // inherit it), never to the user's home.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    for (const int size : kSizes) {
        auto *dir = new QTemporaryDir;
        kept.append(dir);
        dirs[size] = dir->path();
        const QByteArray conf = makeFolder(dir->path(), size, pjsip);
        std::printf("%d numbers (%s): %.1f MB, %lld lines\n", size, qPrintable(baseName), double(conf.size()) / 1e6,
                    static_cast<long long>(conf.count('\n')));
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), dir->path(), QString::number(size >= 100000 ? std::min(runs, 5) : runs)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0 || !parse(child.readAllStandardOutput(), &figures[size])) {
            std::printf("the measurement of %d numbers failed\n", size);
            return 1;
        }
    }
    QList<Cost> smallStarts;
    QList<Cost> bigStarts;
    const int startRuns = std::min(runs, 5);
    if (!measureStarts(dirs[1000], dirs[100000], startRuns, &smallStarts, &bigStarts)) {
        std::printf("the start of the program failed\n");
        return 1;
    }
    qDeleteAll(kept);

    std::printf("\nCPU ms, wall ms (CPU x floor)");
    for (const int size : kSizes)
        std::printf("%28d", size);
    std::printf("\n");
    auto row = [&](const QString &name) {
        std::printf("%-29s", qPrintable(name));
        for (const int size : kSizes) {
            const Figures &f = figures[size];
            const double cpu = f.medianCpu(name);
            const double wall = f.medianWall(name);
            QString cell = QString::number(cpu, 'f', cpu < 1 ? 3 : 1) + QStringLiteral(", ")
                + QString::number(wall, 'f', wall < 1 ? 3 : 1);
            if (name != QLatin1String("floor") && name != QLatin1String("read"))
                cell += QStringLiteral(" (%1)").arg(f.ratio(name, QStringLiteral("floor")), 0, 'f', 2);
            std::printf("%28s", qPrintable(cell));
        }
        std::printf("\n");
    };
    row(QStringLiteral("read"));
    row(QStringLiteral("floor"));
    for (const QString &name : kOperations)
        row(name);
    auto startRow = [](const char *name, const QList<Cost> &starts) {
        QList<double> cpu;
        QList<double> wall;
        for (const Cost &c : starts) {
            cpu.append(c.cpu);
            wall.append(c.wall);
        }
        std::printf("%-29s%28s\n", name,
                    qPrintable(QStringLiteral("%1, %2").arg(BenchSupport::median(cpu), 0, 'f', 1).arg(BenchSupport::median(wall), 0, 'f', 1)));
    };
    startRow("start, list filled: 1 000", smallStarts);
    startRow("start, list filled: 100 000", bigStarts);

    std::printf("\n%-29s", "peak above baseline");
    for (const int size : kSizes) {
        const Figures &f = figures[size];
        const double mb = double(f.peakKb - f.baselineKb) / 1024;
        std::printf("%28s", qPrintable(QStringLiteral("%1 MB (%2 x file)")
                                           .arg(mb, 0, 'f', 1)
                                           .arg(mb * 1024 * 1024 / double(f.fileBytes), 0, 'f', 1)));
    }
    std::printf("\n%-29s", "highest in");
    for (const int size : kSizes)
        std::printf("%28s", qPrintable(figures[size].peakOperation));
    std::printf("\n\nGoals at 100 000 numbers (CPU time; wall in brackets):\n");
    bool met = true;
    auto goal = [&met](bool ok, const QString &text) {
        met = met && ok;
        std::printf("  %s %s\n", ok ? "ok  " : "MISS", qPrintable(text));
    };
    const Figures &big = figures[100000];
    const Figures &mid = figures[10000];
    const QString floor = QStringLiteral("floor");
    const QString read = QStringLiteral("read");
    for (const QString &name : kOperations) {
        if (kSingle.contains(name))
            continue;
        const double ratio = big.ratio(name, floor);
        goal(ratio <= kFloorLimit, QStringLiteral("%1: %2 x floor (%3; limit %4)")
                                       .arg(name)
                                       .arg(ratio, 0, 'f', 2)
                                       .arg(big.ratio(name, floor, true), 0, 'f', 2)
                                       .arg(kFloorLimit));
        const QString reference = kWriting.contains(name) ? floor : read;
        const double growth = big.medianCpu(name) / mid.medianCpu(name);
        const double referenceGrowth = big.medianCpu(reference) / mid.medianCpu(reference);
        goal(growth <= kGrowthLimit * referenceGrowth,
             QStringLiteral("%1: grows %2 x from 10 000, the %3 %4 x (%5; limit %6 x its growth)")
                 .arg(name)
                 .arg(growth, 0, 'f', 1)
                 .arg(reference)
                 .arg(referenceGrowth, 0, 'f', 1)
                 .arg(growth / referenceGrowth, 0, 'f', 2)
                 .arg(kGrowthLimit));
    }
    const double show = big.medianCpu(QStringLiteral("ShowPeer again")) / big.medianCpu(read);
    goal(show <= kShowLimit, QStringLiteral("ShowPeer again: %1% of the read (limit %2%)")
                                 .arg(show * 100, 0, 'f', 2)
                                 .arg(kShowLimit * 100));
    QList<double> startCpu;
    QList<double> startWall;
    for (qsizetype i = 0; i < bigStarts.size(); ++i) {
        startCpu.append(bigStarts[i].cpu / smallStarts[i].cpu);
        startWall.append(bigStarts[i].wall / smallStarts[i].wall);
    }
    const double startRatio = BenchSupport::median(startCpu);
    goal(startRatio <= kStartLimit, QStringLiteral("start at 100 000: %1 x the start at 1 000 (%2; limit %3)")
                                        .arg(startRatio, 0, 'f', 2)
                                        .arg(BenchSupport::median(startWall), 0, 'f', 2)
                                        .arg(kStartLimit));
    const double memory = double(big.peakKb - big.baselineKb) * 1024 / double(big.fileBytes);
    goal(memory <= kMemoryLimit,
         QStringLiteral("peak memory: %1 x the file above the baseline (limit %2)").arg(memory, 0, 'f', 1).arg(kMemoryLimit));
    return met ? 0 : 2;
}
