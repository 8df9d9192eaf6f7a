// A console left open for days on a busy exchange: 1 000 000 event lines in
// chunks of random size through the AMI console, which keeps only the last
// 100 000. The run is repeated with 100 000 lines in a process of its own, and
// the two are compared:
//   - peak memory (VmHWM) of the long run within 2 times that of the short one;
//   - the rate over the last 100 000 lines at least 80% of that over the first.
//
//   bench_ami_longrun [runs]                the short run, then the long one runs
//                                           times (default 3); medians and the verdict
//   bench_ami_longrun --lines N [--unbounded]
//       one run of N lines; prints "peak KB" and "rate N lines/s" per 100 000
//       lines. --unbounded puts the chunks into the terminal widget with no
//       limit (the console as it was), to show what the limit saves.
//
// Rates count the processor time of the process, not the clock: other work on
// the machine then does not move the figures.
#include "BenchSupport.h"
#include "ConsoleWindow.h"

#include "ami/AmiSession.h"
#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kWindow = 100000; // lines per measured stretch
constexpr int kLongRun = 1000000;
constexpr int kMaxChunk = 1460; // one TCP segment's worth of payload
constexpr double kMemoryLimit = 2.0;
constexpr double kRateFloor = 0.8;

// The peak resident size of this process so far, in KB.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return -1;
}

double cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ten-line events, made as they are needed so the text itself takes no memory
// that grows with the run.
class EventStream
{
public:
    // The next chunk, 1 to kMaxChunk bytes; lines() counts the whole lines handed out.
    QByteArray next()
    {
        const qsizetype size = 1 + m_random.bounded(kMaxChunk);
        while (m_pending.size() < size)
            appendEvent();
        QByteArray chunk = m_pending.left(size);
        m_pending.remove(0, size);
        m_lines += chunk.count('\n');
        return chunk;
    }
    qint64 lines() const { return m_lines; }

private:
    void appendEvent()
    {
        const QByteArray id = QByteArray::number(m_events++);
        m_pending += "Event: Newexten\r\nPrivilege: dialplan,all\r\nChannel: SIP/101-" + id
                     + "\r\nChannelState: 6\r\nCallerIDNum: 101\r\nCallerIDName: \xd0\x9e\xd0\xbf\xd0\xb5\xd1\x80"
                       "\xd0\xb0\xd1\x82\xd0\xbe\xd1\x80\r\nContext: from-internal\r\nExtension: 2" + id
                     + "\r\nApplication: Dial\r\n\r\n";
    }

    QRandomGenerator m_random{20261215};
    QByteArray m_pending;
    qint64 m_events = 0;
    qint64 m_lines = 0;
};

int runOnce(int lines, bool unbounded)
{
    ConsoleWindow window;
    if (!window.ok())
        return 2;
    AmiTab *tab = window.frm().amiTab;
    EventStream stream;
    double start = cpuSeconds();
    qint64 windowEnd = kWindow;
    for (int chunks = 1; stream.lines() < lines; ++chunks) {
        const QByteArray chunk = stream.next();
        if (unbounded)
            tab->AMITerminal->appendPlainText(QString::fromUtf8(chunk));
        else
            tab->session()->AmiReceive(chunk);
        // The event loop runs between reads of the socket: painting and layout.
        if (chunks % 64 == 0)
            QCoreApplication::processEvents();
        if (stream.lines() >= windowEnd) {
            QCoreApplication::processEvents();
            const double now = cpuSeconds();
            std::printf("rate %.0f lines/s\n", double(stream.lines() - (windowEnd - kWindow)) / (now - start));
            std::fflush(stdout);
            start = now;
            windowEnd += kWindow;
        }
    }
    std::printf("lines in terminal %d\npeak %ld KB\n", tab->AMITerminal->blockCount(), peakKb());
    return 0;
}

struct Figures {
    QList<double> rates;
    long peak = -1;
};

bool runChild(const QString &program, int lines, Figures *figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--lines"), QString::number(lines)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    QTextStream out(child.readAllStandardOutput());
    for (QString line = out.readLine(); !line.isNull(); line = out.readLine()) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("rate"))
            figures->rates.append(words.value(1).toDouble());
        else if (words.value(0) == QLatin1String("peak"))
            figures->peak = words.value(1).toLong();
    }
    return figures->peak > 0 && !figures->rates.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--lines"));
    if (at >= 0)
        return runOnce(args.value(at + 1).toInt(), args.contains(QStringLiteral("--unbounded")));

    const int runs = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 3;
    const QString self = QCoreApplication::applicationFilePath();
    Figures shortRun;
    QList<double> memory, rate;
    bool finished = runChild(self, kWindow, &shortRun);
    for (int run = 0; finished && run < runs; ++run) {
        Figures longRun;
        finished = runChild(self, kLongRun, &longRun);
        if (!finished)
            break;
        memory.append(double(longRun.peak) / double(shortRun.peak));
        rate.append(longRun.rates.constLast() / longRun.rates.constFirst());
        std::printf("run %d: peak %ld KB against %ld KB (ratio %.2f); first %d lines %.0f lines/s, last %.0f lines/s "
                    "(ratio %.2f)\n",
                    run + 1, longRun.peak, shortRun.peak, memory.constLast(), kWindow, longRun.rates.constFirst(),
                    longRun.rates.constLast(), rate.constLast());
        std::fflush(stdout);
    }
    if (!finished) {
        std::fprintf(stderr, "a run did not finish\n");
        return 2;
    }
    const double memoryRatio = BenchSupport::median(memory);
    const double rateRatio = BenchSupport::median(rate);
    std::printf("%d event lines against %d, %d runs: median peak memory ratio %.2f (limit %.1f), median rate ratio "
                "%.2f (floor %.1f): %s\n",
                kLongRun, kWindow, runs, memoryRatio, kMemoryLimit, rateRatio, kRateFloor,
                memoryRatio <= kMemoryLimit && rateRatio >= kRateFloor ? "within" : "OUTSIDE");
    return memoryRatio <= kMemoryLimit && rateRatio >= kRateFloor ? 0 : 1;
}
