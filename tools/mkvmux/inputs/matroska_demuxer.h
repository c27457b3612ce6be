// The clusters of a Matroska or WebM file read front to back, block by
// block, into one queue of frames per track: laced blocks (Xiph, EBML,
// fixed) split into their frames, times exact in nanoseconds (cluster
// Timestamp plus the block's, times TimestampScale and TrackTimestampScale).
//
// Repair: a file cut at any byte is read up to its last complete block and
// one warning names the byte where reading stops and the time reached. A
// file of unknown size that ends at a block without Cues is taken for a
// cut recording too (a live file looks the same), with the same warning.
// Bytes in the middle that are no valid cluster content (damage) are
// skipped to the next cluster, found by its ID and a Timestamp that
// follows the last one read within an hour; one warning (the damage
// report) names the first damaged byte and the time lost.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_DEMUXER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_DEMUXER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/mkvmux/inputs/byte_source.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/matroska_head.h"
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"

// Duration of a frame whose block states none.
constexpr int64_t kNoDurationNs = -1;

struct CMatroskaFrame {
    uint64_t offset = 0; // of the payload in the input
    uint32_t size = 0;
    int64_t time_ns = 0;                 // of its block; lace_index frames of lace_spacing_ns later
    int64_t duration_ns = kNoDurationNs; // the whole block's
    uint32_t lace_index = 0;
    uint32_t lace_count = 1; // frames in its block whose spacing is not known yet
    bool key = false;
    int64_t discard_padding_ns = 0;
    uint64_t addition_offset = 0; // a BlockAdditional of BlockAddID 1
    uint32_t addition_size = 0;
};

class CMatroskaDemuxer {
  public:
    CMatroskaDemuxer(CSharedSource source, CMatroskaHead head);

    const CMatroskaHead &head() const { return head_; }
    // Frame k (0: the next one) of the track at index (its place in the
    // head's track list), reading on as far as needed; nullptr when the
    // track has fewer frames left.
    const CMatroskaFrame *peek(size_t index, size_t k);
    void pop(size_t index);
    // The track's frames are not wanted (it was not selected).
    void drop(size_t index);
    // The frame's payload; valid until the track's next pop after this one.
    CByteView payload(const CMatroskaFrame &frame);
    // Its block's BlockAdditional (BlockAddID 1), empty when none.
    CByteView addition(const CMatroskaFrame &frame);
    // Input bytes read so far and in all; tell_progress() is true for the
    // one live track that reports them (the progress line adds up tracks).
    uint64_t bytes_read() const { return finished_ ? input_size() : position_; }
    uint64_t bytes_total() const { return progress_total(*source_); }
    bool tells_progress(size_t index) const;

  private:
    // Frames of one track: a vector used as a queue, so that the steady
    // state allocates nothing.
    struct CQueue {
        std::vector<CMatroskaFrame> frames;
        size_t head = 0;
        bool live = true;
        uint64_t held = UINT64_MAX; // the payload of the frame popped last
        size_t size() const { return frames.size() - head; }
    };

    bool read_more();
    void step();
    void step_in_cluster(const CEbmlElement &element);
    void step_in_segment(const CEbmlElement &element);
    void enter_cluster(const CEbmlElement &element);
    bool read_block_group(CByteView payload, uint64_t offset);
    bool read_block(CByteView block, uint64_t offset, bool simple, bool key, int64_t duration,
                    int64_t discard_padding);
    bool read_additions(CByteView payload, uint64_t offset);
    bool split_lacing(CByteView block, size_t at, uint8_t lacing);
    void queue_frames(size_t track, uint64_t payload_offset, int64_t time_ns, int64_t duration_ns,
                      bool key, int64_t discard_padding);
    int64_t track_time_ns(size_t track, int64_t ticks) const;
    void damaged(uint64_t at);
    bool find_cluster(uint64_t from, uint64_t &found, int64_t &timestamp);
    // Ends the reading at the last complete block, with the warning.
    void cut_short();
    // Releases the input up to what is read and not held by a queued or
    // handed-out frame.
    void release_read();
    void release_before(uint64_t offset);
    uint64_t input_size() const;
    void ended_without_cues();
    void finish();
    void report_unknown_tracks();

    CSharedSource source_;
    CMatroskaHead head_;
    std::vector<CQueue> queues_;
    std::vector<uint32_t> lace_sizes_;
    uint64_t addition_offset_ = 0; // of the BlockGroup being read
    uint32_t addition_size_ = 0;
    uint64_t position_ = 0;
    uint64_t file_end_ = 0; // the segment's end, or the input's when it is shorter
    bool in_cluster_ = false;
    uint64_t cluster_end_ = 0; // UINT64_MAX: unknown size
    bool has_cluster_time_ = false;
    int64_t cluster_time_ = 0; // ticks of TimestampScale
    bool has_read_cluster_ = false;
    int64_t last_cluster_time_ = 0;
    uint64_t last_complete_ = 0; // end of the last complete block
    int64_t reached_ns_ = 0;     // end of the latest frame read
    bool finished_ = false;
    bool has_cues_ = false;
    size_t queued_ = 0; // frames queued by the current read_more
    uint64_t unknown_track_blocks_ = 0;
    CDamageReport damage_{"skipped to the next cluster"};
};

#endif
