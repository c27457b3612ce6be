// The floor of writing small packets as blocks: for each packet, its block
// head and its payload (an 8-byte head and 200 bytes: a 208-byte record)
// copied one after the other into a window small enough to stay in the
// cache (or, the floor of a grown memory output, into a buffer of them all
// whose pages are in memory), with no plug-in, no host and no output
// behind it.
#ifndef MATROSKAENC_BENCH_RECORD_FLOOR_H
#define MATROSKAENC_BENCH_RECORD_FLOOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Bytes of the head each record carries before its payload.
constexpr size_t kRecordHeadBytes = 8;

// Where the records go.
enum class ERecordWindow {
    cache_resident, // a 64 KiB window, written over and over
    whole_file,     // one after the other into a buffer of them all, its pages in memory
};

// Seconds taken to write `packets` records of `payload`.
double record_floor_seconds(const std::vector<uint8_t> &payload, int64_t packets,
                            ERecordWindow where);

} // namespace bench

#endif
