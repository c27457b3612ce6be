// Several outputs muxed at the same time, either by threads of this process
// or by processes of their own, with what each output's worker spent: the
// figures that tell what outputs in one process share that separate
// processes do not.
#ifndef MATROSKAENC_BENCH_CONCURRENT_OUTPUTS_H
#define MATROSKAENC_BENCH_CONCURRENT_OUTPUTS_H

#include <cstdint>
#include <vector>

#include "matroskaenc/muxer.h"

namespace bench {

enum class EWorkers {
    threads,   // one thread of this process per output
    processes, // one forked process per output
};

// One whole mux of every output, each of `packets` large (or small) packets
// of `payload` into a discarding output, or into a fresh memory output that
// grows as the file does.
struct CConcurrentMux {
    const MuxerDescriptor *descriptor = nullptr;
    const std::vector<uint8_t> *payload = nullptr;
    int64_t packets = 0;
    bool large = false;
    int outputs = 1;
    EWorkers workers = EWorkers::threads;
    bool memory_outputs = false;
};

// What a run took: the seconds from the first output's start to the last
// output's end, the mean of the outputs' own seconds, and the sums over the
// outputs' workers of their CPU time, their voluntary context switches
// (waits in the kernel, on a lock among others), involuntary ones
// (preemptions) and minor page faults.
struct CConcurrentRun {
    double seconds = 0.0;
    double mean_output_seconds = 0.0;
    double cpu_seconds = 0.0;
    double voluntary_switches = 0.0;
    double involuntary_switches = 0.0;
    double minor_faults = 0.0;
};

// The workers start together, once each has opened its output; opening and
// closing the outputs are not timed. Throws std::runtime_error when an
// output fails.
CConcurrentRun run_concurrent_mux(const CConcurrentMux &mux);

} // namespace bench

#endif
