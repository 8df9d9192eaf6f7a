#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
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

} // namespace BenchSupport
