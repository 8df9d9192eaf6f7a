// The configuration check at exchange scale, against a plain read of the
// same file timed in the same run.
//
// Files: the number tab's generated sip.conf of 100 000 numbers (BaseGenerator),
// a pjsip.conf of 100 000 numbers (an endpoint, an aor and an auth each, with
// templates) and a dialplan of 50 000 lines (contexts of patterns,
// priorities, labels and includes). For each: the read (TextFile::readAll of
// the file, warm in the page cache), the check of the bytes read, the read and
// check together, and the check fed in pieces of 1 MB, as a streaming write
// feeds it. CPU time of the process and wall clock, the best of the runs. The
// sip.conf check is given the dialplan's contexts, as the window gives them.
//
// Goal: each check within 3 times the read of its file. Peak memory above
// the baseline is printed against the file's size. Exit code 2 when a goal
// is missed.
//
//   bench_config_check [runs] [file]     (default 7 runs, every file)
#include "BenchSupport.h"
#include "peers/BaseGenerator.h"

#include "app/TextFile.h"
#include "validation/ConfigCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr double kLimit = 3.0;
constexpr int kNumbers = 100000;
constexpr int kDialplanLines = 50000;

struct Time {
    double cpu = 0;  // ms
    double wall = 0; // ms
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The best of the runs, each the mean of repeat calls: the process's CPU
// clock moves in steps of a few milliseconds on some kernels, too coarse for
// one read of a file.
template <typename F>
Time bestOf(int runs, int repeat, F &&work)
{
    Time best{1e18, 1e18};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer wall;
        const double cpu0 = cpuMs();
        wall.start();
        for (int r = 0; r < repeat; ++r)
            work();
        best.wall = std::min(best.wall, double(wall.nsecsElapsed()) / 1e6 / repeat);
        best.cpu = std::min(best.cpu, (cpuMs() - cpu0) / repeat);
    }
    return best;
}

qint64 residentKb()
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

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray pjsipConf(int numbers)
{
    QByteArray s = "[global]\ntype=global\nuser_agent=Exchange\n\n"
                   "[transport-udp]\ntype=transport\nprotocol=udp\nbind=0.0.0.0\n\n"
                   "[phone](!)\ntype=endpoint\ncontext=office\ndisallow=all\nallow=alaw,ulaw\n"
                   "direct_media=no\nrtp_symmetric=yes\nforce_rport=yes\nrewrite_contact=yes\n\n"
                   "[phone-aor](!)\ntype=aor\nmax_contacts=1\nremove_existing=yes\n\n";
    s.reserve(qsizetype(numbers) * 260);
    for (int i = 0; i < numbers; ++i) {
        const QByteArray n = QByteArray::number(20000 + i);
        if (i % 10 == 0)
            s += "; department " + QByteArray::number(i / 10) + "\n";
        s += "[" + n + "](phone)\naors=" + n + "\nauth=" + n + "\ncallerid=\"Phone " + n + "\" <" + n + ">\n"
            + "mailboxes=" + n + "@default\n\n";
        s += "[" + n + "](phone-aor)\n\n";
        s += "[" + n + "]\ntype=auth\nauth_type=userpass\nusername=" + n + "\npassword=p" + n + "\n\n";
    }
    return s;
}

QByteArray dialplan(int lines)
{
    QByteArray s = "[general]\nstatic=yes\nwriteprotect=no\n\n[globals]\nTRUNK=SIP/trunk\n\n";
    s.reserve(qsizetype(lines) * 40);
    int count = 8;
    for (int c = 0; count < lines; ++c) {
        s += "[ctx" + QByteArray::number(c) + "]\n";
        ++count;
        if (c > 0) {
            s += "include => ctx" + QByteArray::number(c - 1) + "\n";
            ++count;
        }
        for (int e = 0; e < 20 && count < lines; ++e) {
            const QByteArray ext = QByteArray::number(1000 + e);
            s += "exten => " + ext + ",1(start),NoOp(${EXTEN} of ctx" + QByteArray::number(c) + ")\n"
                + " same => n,Dial(SIP/" + ext + ",30)\n same => n,Voicemail(" + ext + "@default)\n"
                + " same => n,Hangup()\n";
            count += 4;
        }
        s += "exten => _9XXXXXXX,1,Dial(${TRUNK}/${EXTEN:1})\nexten => _9XXXXXXX,n,Hangup()\n\n";
        count += 3;
    }
    return s;
}

struct Row {
    const char *name;
    ConfigCheck::Kind kind;
    QByteArray bytes;
};

} // namespace

int main(int argc, char *argv[])
{
    // Every large buffer from fresh pages, as in a program that has just
    // started: without this the allocator hands the freed buffer of the last
    // run back and the read costs a copy only.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);
    QTemporaryDir dir;
    const GeneratedBase base = generateBase(kNumbers);
    const QList<Row> rows = {
        {"dialplan", ConfigCheck::Kind::Dialplan, dialplan(kDialplanLines)},
        {"sip.conf", ConfigCheck::Kind::Sip, base.sipConf},
        {"pjsip.conf", ConfigCheck::Kind::Pjsip, pjsipConf(kNumbers)},
    };

    std::printf("Configuration check, best of %d runs; milliseconds CPU / wall\n", runs);
    std::printf("%-11s %9s %9s %17s %17s %17s %17s %8s %10s\n", "file", "MB", "findings", "read", "check",
                "read+check", "check in pieces", "ratio", "peak/file");
    bool ok = true;
    // The numbers' contexts come from the base's own dialplan.
    const ConfigCheck::Contexts contexts = ConfigCheck::check(ConfigCheck::Kind::Dialplan, base.extensionsConf).contexts;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    for (const Row &row : rows) {
        if (!only.isEmpty() && only != row.name)
            continue;
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        if (!TextFile::writeAll(path, row.bytes))
            return 1;
        ConfigCheck::Options options;
        options.folder = dir.path();
        if (row.kind != ConfigCheck::Kind::Dialplan)
            options.dialplan = contexts;
        qsizetype findings = 0;

        const Time read = bestOf(runs, 10, [&] {
            QByteArray bytes;
            TextFile::readAll(path, &bytes);
        });
        QByteArray bytes;
        TextFile::readAll(path, &bytes);
        resetPeak();
        const qint64 before = residentKb();
        const Time check = bestOf(runs, 1, [&] {
            const ConfigCheck::Report report = ConfigCheck::check(row.kind, bytes, options);
            findings = report.findings.size();
        });
        const qint64 peak = residentKb() - before;
        const Time both = bestOf(runs, 1, [&] {
            QByteArray fresh;
            TextFile::readAll(path, &fresh);
            ConfigCheck::check(row.kind, fresh, options);
        });
        const Time pieces = bestOf(runs, 1, [&] {
            ConfigCheck::Checker checker(row.kind, options);
            for (qsizetype at = 0; at < bytes.size(); at += 1 << 20)
                checker.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(1 << 20, bytes.size() - at)));
            checker.finish();
        });
        const double ratio = std::max(check.cpu / read.cpu, check.wall / read.wall);
        const bool pass = ratio <= kLimit;
        ok &= pass;
        std::printf("%-11s %9.1f %9lld %8.1f /%7.1f %8.1f /%7.1f %8.1f /%7.1f %8.1f /%7.1f %7.2f%s %9.2f\n", row.name,
                    double(row.bytes.size()) / 1e6, qint64(findings), read.cpu, read.wall, check.cpu, check.wall,
                    both.cpu, both.wall, pieces.cpu, pieces.wall, ratio, pass ? " " : "!",
                    double(peak) * 1024 / double(row.bytes.size()));
    }
    std::printf("ratio: the check against the read (the higher of CPU and wall), goal at most %.0f\n", kLimit);
    return ok ? 0 : 2;
}
