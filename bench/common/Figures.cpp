/*
 * Reads the system load and the thread and steady clocks that the benchmarks print beside their
 * figures.
 */
#include "Figures.h"

#include <QFile>

#include <chrono>
#include <ctime>

namespace bench {

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    bool ok = false;
    // ok stays false when the file will not open or its first field is not a number, giving -1.
    const double load = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble(&ok) : 0;
    return ok ? load : -1;
}

qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace bench
