// Timing and repetition: every case runs several times, interleaved with
// the cases it is compared with, and is summed up by its median.
#ifndef MATROSKAENC_BENCH_MEASURE_H
#define MATROSKAENC_BENCH_MEASURE_H

#include <functional>
#include <vector>

namespace bench {

// A monotonic clock in seconds.
double seconds_now();

// The median of values (the mean of the middle two for an even count).
double median(std::vector<double> values);

// One timed run of a case: it prepares what it needs, times only the work
// and returns the seconds the work took.
using TimedRun = std::function<double()>;

// Runs every case `runs` times, round by round (each round runs every case
// once), so that the machine's drift touches all cases alike. Returns the
// median seconds of each case, in the order given.
std::vector<double> median_seconds_side_by_side(int runs, const std::vector<TimedRun> &cases);

} // namespace bench

#endif
