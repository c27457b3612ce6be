// Merges the packets of all tracks into one sequence ordered by time: the
// pending packet decoded first goes first, the lower track number on a tie.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INTERLEAVER_H
#define MATROSKAENC_TOOLS_MKVMUX_INTERLEAVER_H

#include <cstddef>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

class CInterleaver {
  public:
    // names[i] names tracks[i] in error messages. Reads the first packet of
    // every track; throws CInputError for a track without packets.
    CInterleaver(std::vector<CInputTrack *> tracks, std::vector<std::string> names);

    // The next packet and its track number; false when every track has
    // ended. The packet stays valid until the next call. Throws
    // CInputError (naming the track) when a track's times go backwards.
    bool next(CInputPacket &packet, size_t &track);
    uint64_t bytes_read() const;
    uint64_t bytes_total() const;

  private:
    struct CPending {
        CInputPacket packet;
        bool has_packet = false;
        bool needs_refill = false;
    };
    void refill(size_t track);
    // Throws for a presentation time outside 0 to kMaxTimestampMs, a decode
    // time outside -kMaxTimestampMs to kMaxTimestampMs or a negative
    // duration.
    void check_time(size_t track) const;

    std::vector<CInputTrack *> tracks_;
    std::vector<std::string> names_;
    std::vector<CPending> pending_;
};

#endif
