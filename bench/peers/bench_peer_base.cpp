// The number tab's whole-base work at exchange scale, against what the disk
// itself costs.
//
// For bases of 1 000, 10 000 and 100 000 numbers (BaseGenerator), each in a
// process of its own, the window is started on the base as a user starts it,
// and the tab's own handlers are timed (wall clock, the best of the runs):
// LoadNumberList with the list filled (from the disk), ShowPeer of the last
// number (the first time after a load, and again), FindNumber of the last
// number, the export, FilterByContext, CheckBase and SwitchContextByList over
// every number (each with the reload or re-show the run ends with). The check
// and the switch start from the original file, already loaded, as a user
// starts them. The floor, timed in the same process: a read of the file plus
// the text layer's atomic write of the same bytes, synced to disk. Operations
// that write nothing are also compared with the read alone.
//
// Goals at 100 000 numbers: every whole-base operation within 5 times the
// floor; each at most 12 times its 10 000 figure; ShowPeer again under 1% of
// the read; peak memory above the baseline (the window made, nothing loaded)
// within 8 times the file's size.
//
//   bench_peer_base [runs]       (default 7 runs; at most 5 at 100 000 numbers)
#include "BaseGenerator.h"
#include "BenchSupport.h"
#include "app/TextFile.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Tfrm.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/PeersTab.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QList<int> kSizes = {1000, 10000, 100000};
constexpr double kFloorLimit = 5.0;
constexpr double kGrowthLimit = 12.0;
constexpr double kShowLimit = 0.01;
constexpr double kMemoryLimit = 8.0;

// The whole-base operations, in the order they are reported.
const QStringList kOperations = {QStringLiteral("LoadNumberList"),  QStringLiteral("ShowPeer first"),
                                 QStringLiteral("ShowPeer again"),  QStringLiteral("FindNumber"),
                                 QStringLiteral("Export"),          QStringLiteral("FilterByContext"),
                                 QStringLiteral("CheckBase"),       QStringLiteral("SwitchContextByList")};
// Those that are not gated: one number, not the whole base.
const QStringList kSingle = {QStringLiteral("ShowPeer first"), QStringLiteral("ShowPeer again")};
const QStringList kWriting = {QStringLiteral("Export"), QStringLiteral("CheckBase"),
                              QStringLiteral("SwitchContextByList")};

template <typename F>
double millis(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The best of the runs: on a shared machine the other work only ever adds time.
template <typename F>
double bestOf(int runs, F &&run)
{
    double best = run();
    for (int i = 1; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024 : 0;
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

// The window's start-up work runs from its first show.
bool waitStarted(Tfrm &frm)
{
    QElapsedTimer timer;
    timer.start();
    while (!frm.isStarted() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return frm.isStarted();
}

// One size, in this process: prints "name ms" lines and the memory figures.
int measure(const QString &dir, int runs)
{
    QDir::setCurrent(dir);
    const QString sip = QStringLiteral("sip.conf");
    QByteArray bytes;
    TextFile::readAll(sip, &bytes);
    QTextStream out(stdout);

    MessageBox::setHandler([&out](MessageBox::Kind, const QString &text) {
        out << "message " << text << Qt::endl;
        return MessageBox::Yes;
    });
    FileDialog::setHandler([dir](FileDialog::Kind, const QString &) { return dir + QStringLiteral("/export.txt"); });

    Tfrm frm;
    const qint64 baseline = residentKb();
    frm.show();
    if (!waitStarted(frm))
        return 1;
    PeersTab *tab = frm.peersTab;
    const QByteArray last = frm.state().NumberList.last();
    // Each operation's time, and the highest resident memory while it ran.
    auto report = [&out](const QString &name, double ms) {
        out << name << '\t' << ms << Qt::endl;
        out << "peak\t" << name << '\t' << peakSinceResetKb() << Qt::endl;
    };

    resetPeak();
    report(QStringLiteral("read"), bestOf(runs, [&] {
               return millis([&] {
                   QByteArray data;
                   TextFile::readAll(sip, &data);
               });
           }));
    resetPeak();
    report(QStringLiteral("floor"), bestOf(runs, [&] {
               return millis([&] {
                   QByteArray data;
                   TextFile::readAll(sip, &data);
                   TextFile::writeAll(sip, data);
               });
           }));
    restore(sip, bytes);

    resetPeak();
    report(QStringLiteral("LoadNumberList"), bestOf(runs, [&] {
               PeerFiles::cache().clear();
               return millis([&] { tab->LoadNumberList(); });
           }));
    resetPeak();
    report(QStringLiteral("ShowPeer first"), bestOf(runs, [&] {
               PeerFiles::cache().clear();
               tab->LoadNumberList();
               return millis([&] { tab->ShowPeer(last); });
           }));
    const int reads = PeerFiles::cache().diskReads();
    resetPeak();
    report(QStringLiteral("ShowPeer again"), bestOf(std::max(runs, 25), [&] {
               return millis([&] { tab->ShowPeer(last); });
           }));
    if (PeerFiles::cache().diskReads() != reads)
        out << "message ShowPeer read the file again" << Qt::endl;
    resetPeak();
    report(QStringLiteral("FindNumber"), bestOf(runs, [&] {
               return millis([&] { tab->FindNumber(QString::fromLatin1(last)); });
           }));
    resetPeak();
    report(QStringLiteral("Export"), bestOf(runs, [&] { return millis([&] { tab->ToolButton25Click(); }); }));
    resetPeak();
    report(QStringLiteral("FilterByContext"), bestOf(runs, [&] {
               const double ms = millis([&] { tab->FilterByContext("sales"); });
               tab->showNumbers(frm.state().NumberList);
               return ms;
           }));

    auto fromOriginal = [&] {
        restore(sip, bytes);
        frm.LoadDataFiles(); // as the user had it loaded before starting the run
    };
    resetPeak();
    report(QStringLiteral("CheckBase"), bestOf(runs, [&] {
               fromOriginal();
               const double ms = millis([&] { frm.frm_check->CheckBase(); });
               frm.frm_check->FormClose();
               return ms;
           }));
    resetPeak();
    report(QStringLiteral("SwitchContextByList"), bestOf(runs, [&] {
               fromOriginal();
               frm.frmMassEdit->prepare({QStringLiteral("night")}, {"night"});
               return millis([&] { frm.frmMassEdit->SwitchContextByList(QStringLiteral("list.txt"), "night"); });
           }));
    out << "memory\t" << baseline << '\t' << peakKb() << '\t' << bytes.size() << Qt::endl;
    return 0;
}

struct Figures {
    QMap<QString, double> ms;
    qint64 baselineKb = 0;
    qint64 peakKb = 0;
    qint64 fileBytes = 0;
    QString peakOperation; // the operation that reached the highest memory
    qint64 operationPeakKb = 0;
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
        } else if (parts.size() == 2) {
            f->ms.insert(QString::fromUtf8(parts[0]), parts[1].toDouble());
        }
    }
    return f->ms.contains(QStringLiteral("floor")) && f->fileBytes > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::preferOffscreen();
    if (argc == 4 && qstrcmp(argv[1], "--measure") == 0) {
        QApplication app(argc, argv);
        return measure(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);

    QMap<int, Figures> figures;
    for (const int size : kSizes) {
        QTemporaryDir dir;
        const GeneratedBase base = generateBase(size);
        writeFile(dir.filePath(QStringLiteral("sip.conf")), base.sipConf);
        writeFile(dir.filePath(QStringLiteral("extensions.conf")), base.extensionsConf);
        writeFile(dir.filePath(QStringLiteral("list.txt")), base.numbers.join('\n') + '\n');
        writeFile(dir.filePath(QStringLiteral("Vestaro.conf")),
                  "client=off\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nbackup=off\r\n");
        restore(dir.filePath(QStringLiteral("sip.conf")), base.sipConf);

        std::printf("%d numbers: %.1f MB, %lld lines\n", size, double(base.sipConf.size()) / 1e6,
                    static_cast<long long>(base.sipConf.count('\n')));
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), dir.path(), QString::number(size >= 100000 ? std::min(runs, 5) : runs)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0 || !parse(child.readAllStandardOutput(), &figures[size])) {
            std::printf("the measurement of %d numbers failed\n", size);
            return 1;
        }
    }

    std::printf("\n%-22s", "ms (x floor / x read)");
    for (const int size : kSizes)
        std::printf("%26d", size);
    std::printf("\n");
    auto row = [&](const QString &name) {
        std::printf("%-22s", qPrintable(name));
        for (const int size : kSizes) {
            const Figures &f = figures[size];
            const double ms = f.ms.value(name);
            const double floor = f.ms.value(QStringLiteral("floor"));
            const double read = f.ms.value(QStringLiteral("read"));
            QString cell = QString::number(ms, 'f', ms < 1 ? 3 : 1);
            if (name != QLatin1String("floor") && name != QLatin1String("read"))
                cell += QStringLiteral(" (%1").arg(ms / floor, 0, 'f', 2)
                    + (kWriting.contains(name) ? QString() : QStringLiteral(" / %1").arg(ms / read, 0, 'f', 3))
                    + QLatin1Char(')');
            std::printf("%26s", qPrintable(cell));
        }
        std::printf("\n");
    };
    row(QStringLiteral("read"));
    row(QStringLiteral("floor"));
    for (const QString &name : kOperations)
        row(name);

    std::printf("\n%-22s", "peak above baseline");
    for (const int size : kSizes) {
        const Figures &f = figures[size];
        const double mb = double(f.peakKb - f.baselineKb) / 1024;
        std::printf("%26s", qPrintable(QStringLiteral("%1 MB (%2 x file)")
                                           .arg(mb, 0, 'f', 1)
                                           .arg(mb * 1024 * 1024 / double(f.fileBytes), 0, 'f', 1)));
    }
    std::printf("\n%-22s", "highest in");
    for (const int size : kSizes)
        std::printf("%26s", qPrintable(figures[size].peakOperation));
    std::printf("\n\nGoals at 100 000 numbers:\n");
    bool met = true;
    auto goal = [&met](bool ok, const QString &text) {
        met = met && ok;
        std::printf("  %s %s\n", ok ? "ok  " : "MISS", qPrintable(text));
    };
    const Figures &big = figures[100000];
    const Figures &mid = figures[10000];
    for (const QString &name : kOperations) {
        if (kSingle.contains(name))
            continue;
        const double ratio = big.ms.value(name) / big.ms.value(QStringLiteral("floor"));
        const double growth = big.ms.value(name) / mid.ms.value(name);
        goal(ratio <= kFloorLimit, QStringLiteral("%1: %2 x floor (limit %3)").arg(name).arg(ratio, 0, 'f', 2).arg(kFloorLimit));
        goal(growth <= kGrowthLimit,
             QStringLiteral("%1: %2 x its 10 000 figure (limit %3)").arg(name).arg(growth, 0, 'f', 1).arg(kGrowthLimit));
    }
    const double show = big.ms.value(QStringLiteral("ShowPeer again")) / big.ms.value(QStringLiteral("read"));
    goal(show <= kShowLimit, QStringLiteral("ShowPeer again: %1% of the read (limit %2%)")
                                 .arg(show * 100, 0, 'f', 2)
                                 .arg(kShowLimit * 100));
    const double memory = double(big.peakKb - big.baselineKb) * 1024 / double(big.fileBytes);
    goal(memory <= kMemoryLimit,
         QStringLiteral("peak memory: %1 x the file above the baseline (limit %2)").arg(memory, 0, 'f', 1).arg(kMemoryLimit));
    return met ? 0 : 2;
}
