#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// What every benchmark does the same way.
namespace BenchSupport {

// Offscreen unless a platform was asked for; before the application is made.
inline void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The number of runs from the first argument, 7 when there is none.
inline int runCount(int argc, char *argv[])
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A whole process as the measuring helper (run_measured) reports it.
struct MeasuredRun {
    double cpu = 0; // seconds, user + system
    double wall = 0; // seconds
    double peakMb = 0; // the process's highest resident memory
    bool ok = true; // it ran and exited with at most the highest code allowed
};

// Runs argv through the measuring helper at helperPath, its output thrown
// away; a failure is said on standard error, after the benchmark's name.
template <typename Arguments>
MeasuredRun runMeasured(const char *helperPath, const Arguments &argv, int highestCode, const char *bench)
{
    QStringList arguments;
    for (const QByteArray &a : argv)
        arguments.append(QFile::decodeName(a));
    QProcess process;
    process.start(QString::fromLocal8Bit(helperPath), arguments);
    MeasuredRun run;
    int status = -1;
    if (process.waitForFinished(-1) && process.exitCode() == 0) {
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() == 4) {
            status = fields[0].toInt();
            run.cpu = fields[1].toDouble();
            run.wall = fields[2].toDouble();
            run.peakMb = fields[3].toDouble() / 1024;
        }
    }
    run.ok = status >= 0 && status <= highestCode;
    if (!run.ok)
        std::fprintf(stderr, "%s: %s exited with status %d\n", bench, qPrintable(arguments.join(QLatin1Char(' '))),
                     status);
    return run;
}

} // namespace BenchSupport
