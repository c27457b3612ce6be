// Peak resident memory of work done in a child process.
#ifndef MATROSKAENC_BENCH_PEAK_RSS_H
#define MATROSKAENC_BENCH_PEAK_RSS_H

#include <functional>

namespace bench {

// Forks, runs work in the child and returns the child's peak resident set
// size (ru_maxrss) in MiB. The child inherits this process's resident pages,
// so call it while this process is small. Throws std::runtime_error when the
// child fails.
double child_peak_rss_mib(const std::function<void()> &work);

// The same, and the figure the work returned in the child.
struct CChildFigures {
    double peak_rss_mib = 0.0;
    double figure = 0.0;
};
CChildFigures child_peak_rss_and_figure(const std::function<double()> &work);

} // namespace bench

#endif
