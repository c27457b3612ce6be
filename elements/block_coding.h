// EBML coding of what precedes a block's frame inside a SimpleBlock or a
// Block: the track number, the timecode relative to the cluster and the
// flags. Writes through a CByteCursor and allocates nothing.
#ifndef MATROSKAENC_ELEMENTS_BLOCK_CODING_H
#define MATROSKAENC_ELEMENTS_BLOCK_CODING_H

#include <cstddef>
#include <cstdint>

#include "elements/ebml_coding.h"

// Track numbers below this take one byte in a block header, the others two
// (track numbers stay below 0x4000).
constexpr uint64_t kOneByteTrackLimit = 0x80;
constexpr uint8_t kOneByteTrackMarker = 0x80;
constexpr uint8_t kTwoByteTrackMarker = 0x40;
constexpr size_t kMostTrackNumberLength = 2;
constexpr size_t kTimecodeSize = 2;
constexpr size_t kFlagsSize = 1;
// The frame header: track number, timecode and flags, at most.
constexpr size_t kMostFrameHeaderBytes = kMostTrackNumberLength + kTimecodeSize + kFlagsSize;
constexpr uint8_t kKeyFrameFlag = 0x80;
constexpr uint8_t kNoFlags = 0x00;

constexpr size_t track_number_length(uint64_t number)
{
    return number < kOneByteTrackLimit ? 1 : kMostTrackNumberLength;
}

inline void put_track_number(CByteCursor &cursor, uint64_t number)
{
    if (number < kOneByteTrackLimit) {
        cursor.put_byte(static_cast<uint8_t>(number | kOneByteTrackMarker));
        return;
    }
    cursor.put_byte(static_cast<uint8_t>((number >> 8) | kTwoByteTrackMarker));
    cursor.put_byte(static_cast<uint8_t>(number));
}

// Track number, relative timecode and flags: what precedes a block's frame.
inline void put_block_header(CByteCursor &cursor, uint64_t track_number, int16_t timecode,
                             uint8_t flags)
{
    put_track_number(cursor, track_number);
    cursor.put_big_endian(static_cast<uint16_t>(timecode), kTimecodeSize);
    cursor.put_byte(flags);
}

// The data size of a SimpleBlock or a Block of `payload_size` bytes.
constexpr uint64_t block_data_size(uint64_t track_number, size_t payload_size)
{
    return track_number_length(track_number) + kTimecodeSize + kFlagsSize + payload_size;
}

#endif
