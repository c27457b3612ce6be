/*
 * Reads a steady clock, and runs timed cases in turn to reduce each one's results to a median.
 */
#include "bench/measure.h"

#include <algorithm>
#include <chrono>

namespace bench {

double seconds_now()
{
    using clock = std::chrono::steady_clock;
    // The clock's zero point is arbitrary, so only differences between readings mean anything.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    // The vector is a copy, so the caller's order is kept.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 != 0) {
        return values[middle];
    }
    // For 1, 2, 4, 9 middle is 2, giving (2 + 4) / 2 = 3.
    return (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<double> median_seconds_side_by_side(int runs, const std::vector<TimedRun> &cases)
{
    std::vector<std::vector<double>> seconds(cases.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            seconds[i].push_back(cases[i]());
        }
    }
    std::vector<double> medians;
    medians.reserve(cases.size());
    for (const std::vector<double> &one_case : seconds) {
        medians.push_back(median(one_case));
    }
    return medians;
}

} // namespace bench
