// One block rendered straight to the host's output: its heads from a few
// bytes on the stack, its payload from the caller's buffers. A small
// payload is gathered with the heads and the elements after it, so that a
// block is one write; a large one goes from the caller's buffer, uncopied.
#ifndef MATROSKAENC_PACKETS_BLOCK_WRITER_H
#define MATROSKAENC_PACKETS_BLOCK_WRITER_H

#include <cstddef>
#include <cstdint>

#include "elements/block_coding.h"
#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "muxer/host_output.h"

// Payloads up to this size are copied next to their block's head and
// written with it in one call: below it, a copy costs less than a second
// call to the host; above it, the payload goes from the caller's buffer.
constexpr size_t kGatheredPayloadLimit = 512;

// What a packet becomes.
enum class EBlockKind {
    group,  // BlockGroup holding a Block and a BlockDuration
    simple, // SimpleBlock
};

struct CBlock {
    EBlockKind kind = EBlockKind::simple;
    uint64_t track_number = 0;
    int16_t timecode = 0;     // relative to the cluster's timecode
    bool key_frame = false;   // a SimpleBlock's key-frame flag
    uint64_t duration = 0;    // a BlockGroup's BlockDuration
    bool has_duration = true; // false: the BlockGroup has no BlockDuration
    // Nanoseconds of decoded sound to drop at the block's end; 0: none.
    int64_t discard_padding = 0;
    // A BlockGroup of a video frame that is not a key frame references the
    // track's previous frame: its time relative to this block.
    bool has_reference = false;
    int64_t reference = 0;
    // A BlockGroup's BlockAdditions: one BlockMore of `addition_id` holding
    // these bytes; none when addition_size is 0.
    uint64_t addition_id = 1;
    const uint8_t *addition = nullptr;
    size_t addition_size = 0;
    // The payload: `prefix` (may be empty) followed by `payload`.
    const uint8_t *prefix = nullptr;
    size_t prefix_size = 0;
    const uint8_t *payload = nullptr;
    size_t payload_size = 0;
};

// Writes the block at the output's position.
void write_block(CHostOutput &output, const CBlock &block);

// A SimpleBlock of a payload larger than kGatheredPayloadLimit: its head,
// then the payload from the caller's buffer.
void write_simple_block_apart(CHostOutput &output, uint64_t track_number, int16_t timecode,
                              bool key_frame, const uint8_t *payload, size_t payload_size);

// A SimpleBlock of one payload: what most packets become, without a CBlock,
// and in one write when the payload is small.
[[gnu::always_inline]] inline void write_simple_block(CHostOutput &output, uint64_t track_number,
                                                      int16_t timecode, bool key_frame,
                                                      const uint8_t *payload, size_t payload_size)
{
    // The SimpleBlock's ID, its size field and the frame header.
    constexpr size_t kMostHeadBytes = 1 + 2 + kMostFrameHeaderBytes;
    static_assert(kMostFrameHeaderBytes + kGatheredPayloadLimit < kMostTwoByteSize,
                  "a gathered SimpleBlock's size takes at most two bytes");
    if (payload_size > kGatheredPayloadLimit) {
        write_simple_block_apart(output, track_number, timecode, key_frame, payload, payload_size);
        return;
    }
    uint8_t bytes[kMostHeadBytes + kGatheredPayloadLimit];
    CByteCursor cursor(bytes);
    cursor.put_id(kIdSimpleBlock);
    cursor.put_short_size(block_data_size(track_number, payload_size));
    put_block_header(cursor, track_number, timecode, key_frame ? kKeyFrameFlag : kNoFlags);
    if (payload_size > 0) {
        cursor.put_bytes(payload, payload_size);
    }
    output.write(bytes, cursor.written());
}

#endif
