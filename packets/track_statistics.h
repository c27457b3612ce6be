// What the packet writer counts of each track's blocks for the statistics
// tags the trailer writes: blocks, payload bytes and the span they play.
// Counting is a few additions per block.
#ifndef MATROSKAENC_PACKETS_TRACK_STATISTICS_H
#define MATROSKAENC_PACKETS_TRACK_STATISTICS_H

#include <algorithm>
#include <cstdint>
#include <limits>

struct CTrackStatistics {
    uint64_t frames = 0;                                    // blocks written
    uint64_t bytes = 0;                                     // their payload bytes, as stored
    int64_t first_ms = std::numeric_limits<int64_t>::max(); // the earliest block time
    int64_t end_ms = std::numeric_limits<int64_t>::min();   // the latest block end

    void count(int64_t time_ms, int64_t end, uint64_t payload_bytes) noexcept
    {
        ++frames;
        bytes += payload_bytes;
        first_ms = std::min(first_ms, time_ms);
        end_ms = std::max(end_ms, end);
    }
};

#endif
