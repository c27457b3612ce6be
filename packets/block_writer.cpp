#include "packets/block_writer.h"

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

namespace {

// Track numbers below this take one byte in a block header, the others two
// (track numbers stay below 0x4000).
constexpr uint64_t kOneByteTrackLimit = 0x80;
constexpr uint8_t kOneByteTrackMarker = 0x80;
constexpr uint8_t kTwoByteTrackMarker = 0x40;
constexpr size_t kTimecodeSize = 2;
constexpr size_t kFlagsSize = 1;
constexpr uint8_t kKeyFrameFlag = 0x80;
constexpr uint8_t kNoFlags = 0x00;

// Block group head, block head and the children after the payload, at most.
constexpr size_t kMostHeaderBytes = 2 * (1 + kMaxSizeLength) + 2 + kTimecodeSize + kFlagsSize;
constexpr size_t kMostTrailerBytes = 3 * kMaxIntegerElementSize;
// The heads of BlockAdditions, BlockMore and BlockAdditional and the
// BlockAddID, at most.
constexpr size_t kMostAdditionHeadBytes =
    2 * (kMaxIdLength + kMaxSizeLength) + 1 + kMaxSizeLength + kMaxIntegerElementSize;

size_t track_number_length(uint64_t number)
{
    return number < kOneByteTrackLimit ? 1 : 2;
}

void put_track_number(CByteCursor &cursor, uint64_t number)
{
    if (number < kOneByteTrackLimit) {
        cursor.put_byte(static_cast<uint8_t>(number | kOneByteTrackMarker));
        return;
    }
    cursor.put_byte(static_cast<uint8_t>((number >> 8) | kTwoByteTrackMarker));
    cursor.put_byte(static_cast<uint8_t>(number));
}

// Track number, relative timecode and flags: what precedes a block's frame.
void put_block_header(CByteCursor &cursor, const CBlock &block, uint8_t flags)
{
    put_track_number(cursor, block.track_number);
    cursor.put_big_endian(static_cast<uint16_t>(block.timecode), kTimecodeSize);
    cursor.put_byte(flags);
}

uint64_t block_data_size(const CBlock &block)
{
    return track_number_length(block.track_number) + kTimecodeSize + kFlagsSize +
           block.prefix_size + block.payload_size;
}

void write_payload(libebml::IOCallback &io, const CBlock &block)
{
    if (block.prefix_size > 0) {
        io.write(block.prefix, block.prefix_size);
    }
    if (block.payload_size > 0) {
        io.write(block.payload, block.payload_size);
    }
}

void write_simple_block(libebml::IOCallback &io, const CBlock &block)
{
    uint8_t header[kMostHeaderBytes];
    CByteCursor cursor(header);
    cursor.put_head(kIdSimpleBlock, block_data_size(block));
    put_block_header(cursor, block, block.key_frame ? kKeyFrameFlag : kNoFlags);
    io.write(header, cursor.written());
    write_payload(io, block);
}

uint64_t block_more_size(const CBlock &block)
{
    return uint_element_size(kIdBlockAddId, block.addition_id) +
           element_size(kIdBlockAdditional, block.addition_size);
}

// BlockAdditions holding one BlockMore: the heads from the stack, the
// bytes from the caller's buffer.
void write_additions(libebml::IOCallback &io, const CBlock &block)
{
    const uint64_t more_size = block_more_size(block);
    uint8_t head[kMostAdditionHeadBytes];
    CByteCursor cursor(head);
    cursor.put_head(kIdBlockAdditions, element_size(kIdBlockMore, more_size));
    cursor.put_head(kIdBlockMore, more_size);
    cursor.put_uint_element(kIdBlockAddId, block.addition_id);
    cursor.put_head(kIdBlockAdditional, block.addition_size);
    io.write(head, cursor.written());
    io.write(block.addition, block.addition_size);
}

void write_block_group(libebml::IOCallback &io, const CBlock &block)
{
    const uint64_t block_size = block_data_size(block);
    uint64_t group_size = element_size(kIdBlock, block_size);
    if (block.has_duration) {
        group_size += uint_element_size(kIdBlockDuration, block.duration);
    }
    if (block.has_reference) {
        group_size += sint_element_size(kIdReferenceBlock, block.reference);
    }
    if (block.discard_padding != 0) {
        group_size += sint_element_size(kIdDiscardPadding, block.discard_padding);
    }
    if (block.addition_size > 0) {
        group_size +=
            element_size(kIdBlockAdditions, element_size(kIdBlockMore, block_more_size(block)));
    }

    uint8_t header[kMostHeaderBytes];
    CByteCursor head(header);
    head.put_head(kIdBlockGroup, group_size);
    head.put_head(kIdBlock, block_size);
    put_block_header(head, block, kNoFlags);
    io.write(header, head.written());
    write_payload(io, block);

    uint8_t trailer[kMostTrailerBytes];
    CByteCursor tail(trailer);
    if (block.has_duration) {
        tail.put_uint_element(kIdBlockDuration, block.duration);
    }
    if (block.has_reference) {
        tail.put_sint_element(kIdReferenceBlock, block.reference);
    }
    if (block.discard_padding != 0) {
        tail.put_sint_element(kIdDiscardPadding, block.discard_padding);
    }
    if (tail.written() > 0) {
        io.write(trailer, tail.written());
    }
    if (block.addition_size > 0) {
        write_additions(io, block);
    }
}

} // namespace

void write_block(libebml::IOCallback &io, const CBlock &block)
{
    if (block.kind == EBlockKind::simple) {
        write_simple_block(io, block);
    } else {
        write_block_group(io, block);
    }
}
