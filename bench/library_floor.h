// The dependency's own floor for small packets: the same SimpleBlocks built
// and rendered directly with libmatroska, in clusters of the size the
// plug-in makes, into a discarding output; no host and no plug-in.
#ifndef MATROSKAENC_BENCH_LIBRARY_FLOOR_H
#define MATROSKAENC_BENCH_LIBRARY_FLOOR_H

#include <cstdint>
#include <vector>

namespace bench {

// Seconds taken for `packets` small packets of `payload`.
double library_small_seconds(const std::vector<uint8_t> &payload, int64_t packets);

// Blocks per cluster in a run of `packets` small packets of `payload_size`
// bytes (the plug-in's cluster rule), for the record.
int64_t small_blocks_per_cluster(int32_t payload_size, int64_t packets);

} // namespace bench

#endif
