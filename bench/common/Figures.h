#pragma once

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

namespace bench {

// The 1-minute load average, printed beside the figures so a reader can tell
// a busy machine from a slow program; -1 where it cannot be read.
double loadAverage();

// CPU time of the calling thread, in nanoseconds: unlike the wall clock, it
// does not count the waits for a core on a shared machine.
qint64 threadCpuNs();

// The steady clock, in nanoseconds; comparable between the processes of one
// run.
qint64 nowNs();

// The value at rank round(p * (n - 1)) of the sorted values (p from 0 to 1):
// 0.5 the median, 1 the largest. 0 for no values.
template<typename Values> double percentile(Values values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto last = static_cast<long long>(values.size()) - 1;
    const auto index = std::min(last, static_cast<long long>(p * double(last) + 0.5));
    return double(values[std::size_t(index)]);
}

template<typename Values> double median(Values values)
{
    return percentile(std::move(values), 0.5);
}

} // namespace bench
