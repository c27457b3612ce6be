// WebVTT cues made into blocks, one block per cue, in start order.
//
// WebM: the block holds the identifier line, the settings line and the
// cue text, straight from the packet (its NOTE blocks have no place there).
// Matroska: the block holds the cue text, its timestamps made relative to
// the block's time; a cue with settings, an identifier or NOTE blocks in
// front of it carries a BlockAdditional of the settings line, the
// identifier line and the NOTE blocks, each line ending in LF.
//
// A cue is prepared before anything of the output changes, so that a
// refused packet leaves the file as it was; what it needs is built in
// buffers kept from cue to cue.
#ifndef MATROSKAENC_CODECS_WEBVTT_BLOCK_H
#define MATROSKAENC_CODECS_WEBVTT_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/payload_form.h"
#include "codecs/bitstream/webvtt_cue.h"
#include "matroskaenc/host_records.h"

// What a cue's BlockGroup carries: the block's bytes and one BlockMore of
// `addition_id` (none when the addition is empty).
struct CCueBlockContent {
    CByteSpan payload;
    CByteSpan addition;
    uint64_t addition_id;
};

class CWebvttBlocks {
  public:
    explicit CWebvttBlocks(size_t stream_count);

    // Takes the packet apart and builds what its block carries. Raises a
    // CCodecError for a packet of another form or one that starts before
    // the stream's previous cue.
    void prepare(const HostPacket &packet, EPayloadForm form);
    // What the prepared cue's block carries.
    CCueBlockContent content() const;
    // The prepared cue was written.
    void written(const HostPacket &packet);

  private:
    void relative_text(const CByteSpan &text, int64_t block_time);
    void build_addition(const CWebvttCue &cue);

    std::vector<int64_t> previous_starts_; // per stream
    CByteSpan payload_;
    CByteSpan addition_;
    std::vector<uint8_t> text_;
    std::vector<uint8_t> addition_bytes_;
};

#endif
