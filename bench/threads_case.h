// The threads case: outputs muxed at once by threads of one process against
// the same outputs muxed by as many processes at the same time, and against
// one output alone.
#ifndef MATROSKAENC_BENCH_THREADS_CASE_H
#define MATROSKAENC_BENCH_THREADS_CASE_H

#include "bench/json_writer.h"
#include "matroskaenc/muxer.h"

namespace bench {

// `old_descriptor` (may be NULL) is another build of the plug-in, run in
// the same rounds.
CJsonObject measure_threads(const MuxerDescriptor *descriptor,
                            const MuxerDescriptor *old_descriptor, int runs);

} // namespace bench

#endif
