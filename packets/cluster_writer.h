// The open cluster. A cluster's head is written when it opens, its blocks
// as their packets arrive; when it closes, its real size is written into
// the head if the output can seek (a stream keeps the "unknown" size, which
// clusters may have). All the open cluster is, is a few numbers. When a
// new cluster starts is the cluster rule's to say (packets/cluster_rule.h).
//
// A switch to the next cluster is transactional: what can fail (room for
// the cluster's seek entry) is done before anything changes, so a failed
// switch leaves the open cluster open and every counter as it was.
#ifndef MATROSKAENC_PACKETS_CLUSTER_WRITER_H
#define MATROSKAENC_PACKETS_CLUSTER_WRITER_H

#include <cstdint>

#include "muxer/host_output.h"
#include "packets/cue_list.h"
#include "packets/position_list.h"

class CClusterWriter {
  public:
    struct COptions {
        uint64_t segment_data_start = 0; // positions are kept relative to it
        bool seekable = false;           // sizes are written into cluster heads, cues kept
        bool lists_clusters = false;     // keep every cluster's position (cluster seek head)
    };

    CClusterWriter(CHostOutput &output, const COptions &options);

    // Opens the first cluster, at timecode 0.
    void open_first();
    // Counts a packet's payload bytes for the open cluster.
    void count(int32_t size) { counted_bytes_ += size; }
    // Closes the open cluster and opens the next one at `timecode`.
    // Raises, having changed nothing, when the switch cannot be made.
    void switch_to(int64_t timecode);
    // Where the block about to be written goes, for its cue point; the
    // cluster holds a block from then on.
    CBlockPlace place_block();
    // A block that needs no place is about to be written.
    void note_block() { holds_block_ = true; }
    // Closes the last cluster; no cluster is open afterwards.
    void close() noexcept;

    bool is_open() const { return open_; }
    int64_t timecode() const { return timecode_; }
    int64_t counted_bytes() const { return counted_bytes_; }
    // Segment-relative position of the open cluster.
    uint64_t relative_position() const { return relative_position_; }
    uint64_t first_relative_position() const { return first_relative_position_; }
    // Every cluster's segment-relative position, in file order (when
    // lists_clusters), for the cluster seek head.
    const CPositionList &relative_positions() const { return relative_positions_; }

  private:
    void open_at(int64_t timecode);
    void finish_open_cluster() noexcept;

    CHostOutput &output_;
    COptions options_;
    bool open_ = false;
    uint64_t position_ = 0; // absolute position of the open cluster's ID
    uint64_t relative_position_ = 0;
    uint64_t first_relative_position_ = 0;
    int64_t timecode_ = 0;
    int64_t counted_bytes_ = 0; // payload bytes counted since it opened
    bool holds_block_ = false;
    CPositionList relative_positions_;
};

#endif
