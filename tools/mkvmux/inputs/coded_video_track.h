// Video elementary streams without timestamps (H.264 and HEVC Annex-B): a
// reader of the codec cuts the pictures in decode order and gives each its
// picture order count; this base keeps them in decode order and times them
// in presentation order at the stream's frame rate. A presentation time is
// the picture's place in presentation order: the first picture shown is at
// 0, nothing is added. Decode times run a constant delay (the reorder
// depth) earlier, so that no picture is presented before it is decoded:
// with B-frames the first pictures are decoded before 0. Pictures before
// the first one a decoder can start at are left out, with a warning. The
// damage the reader finds, and pictures missing from the order counts, are
// told when the stream ends (picture_damage.h).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_CODED_VIDEO_TRACK_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_CODED_VIDEO_TRACK_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "tools/mkvmux/inputs/frame_rate.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/picture_damage.h"
#include "tools/mkvmux/inputs/presentation_order.h"

struct CCodedPicture {
    uint64_t begin = 0; // the picture's bytes in the input
    uint64_t end = 0;
    bool key = false;          // a decoder can start here
    bool skipped = false;      // cannot be decoded where the stream starts: left out
    bool begins_count = false; // its picture order count begins anew
    bool count_known = true;   // false: the slice header could not be read
    int64_t order_count = 0;
    int64_t index = 0; // in decode order, counted from the stream's first
};

// The reorder limit of a stream that states none.
constexpr uint32_t kUnknownReorder = UINT32_MAX;

class CCodedVideoTrack : public CInputTrack {
  public:
    bool next_packet(CInputPacket &packet) final;
    uint64_t bytes_read() const override { return read_; }
    uint64_t bytes_total() const override { return progress_total(*source_); }

  protected:
    // start_name names the pictures a stream starts at ("IDR picture"),
    // codec_name the codec ("H.264").
    CCodedVideoTrack(CSharedSource source, const char *start_name, const char *codec_name);
    // Called once the stream's parameters are known: the rate it states,
    // --fps, and the most pictures that follow a picture in decode order
    // and precede it in presentation order (kUnknownReorder: not stated).
    void start_timing(const CStatedFrameRate &stated, const CFrameRateOption &option,
                      uint32_t reorder);
    // The next picture in decode order; false at the end.
    virtual bool next_picture(CCodedPicture &picture) = 0;
    // A fault found while the next picture is read, at byte offset.
    void note_damage(EPictureFault fault, uint64_t offset) { damage_.note(fault, pulled_, offset); }
    void note_lost_references(uint64_t offset, int64_t count)
    {
        damage_.note(EPictureFault::lost_references, pulled_, offset, count);
    }
    // What shows that the stream ends within a picture.
    void note_end(const char *reason, uint64_t offset) { damage_.note_end(reason, offset); }

    // The pictures taken lie in the source until they are emitted: the
    // track releases the bytes before the next one it will emit.
    CSharedSource source_;

  private:
    // Reads the next picture the track keeps into the queue; false at the
    // end of the stream.
    bool pull();
    // The delay of a stream that states no reorder limit: the deepest
    // reordering among its first pictures.
    void probe_delay();
    void emit(int64_t place, int64_t missing_before, CInputPacket &packet);

    const char *start_name_;
    CFrameClock clock_{kDefaultFrameRate};
    CPresentationOrder order_{0};
    bool probe_ = false;
    std::deque<CCodedPicture> queue_; // taken from the reader, not yet emitted
    int64_t delay_ = 0;               // frames decoded before the first is presented
    int64_t decoded_ = 0;             // pictures emitted
    uint64_t emitted_begin_ = 0;      // where the picture emitted last begins
    int64_t pulled_ = 0;              // pictures taken from the reader
    CPictureDamage damage_;
    int64_t left_out_ = 0; // pictures before the first start
    bool started_ = false;
    bool ended_ = false;
    bool warned_late_ = false;
    uint64_t read_ = 0;
    uint64_t done_ = 0; // the bytes before it are emitted or left out
};

#endif
