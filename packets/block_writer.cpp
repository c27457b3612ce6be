#include "packets/block_writer.h"

#include <cstring>

namespace {

// Block group head, block head and the frame header, at most.
constexpr size_t kMostHeaderBytes = 2 * (1 + kMaxSizeLength) + kMostFrameHeaderBytes;
constexpr size_t kMostTrailerBytes = 3 * kMaxIntegerElementSize;
// The heads of BlockAdditions, BlockMore and BlockAdditional and the
// BlockAddID, at most.
constexpr size_t kMostAdditionHeadBytes =
    2 * (kMaxIdLength + kMaxSizeLength) + 1 + kMaxSizeLength + kMaxIntegerElementSize;
// Everything of a block but its payload pieces, at most.
constexpr size_t kMostFramingBytes = kMostHeaderBytes + kMostTrailerBytes + kMostAdditionHeadBytes;

// The bytes of one block on their way to the output: heads and small
// pieces are gathered, and go in one write when the block is done; a piece
// too large to be worth a copy goes straight from its buffer, after what
// was gathered before it.
class CGatheredWrite {
  public:
    // (The cursor is pointed at the buffer in the body: the buffer stays
    // uninitialised until bytes are gathered.)
    explicit CGatheredWrite(CHostOutput &output) : output_(output), cursor_(nullptr)
    {
        cursor_ = CByteCursor(bytes_);
    }
    CGatheredWrite(const CGatheredWrite &) = delete;
    CGatheredWrite &operator=(const CGatheredWrite &) = delete;

    // Where the next heads go: room for `size` bytes is made first.
    CByteCursor &heads(size_t size)
    {
        if (room() < size) {
            flush();
        }
        return cursor_;
    }
    void add(const uint8_t *bytes, size_t size)
    {
        if (size > kGatheredPayloadLimit || size > room()) {
            flush();
            output_.write(bytes, size);
            return;
        }
        cursor_.put_bytes(bytes, size);
    }
    // Writes what was gathered.
    void flush()
    {
        output_.write(bytes_, cursor_.written());
        cursor_ = CByteCursor(bytes_);
    }

  private:
    size_t room() const { return sizeof(bytes_) - cursor_.written(); }

    CHostOutput &output_;
    uint8_t bytes_[kMostFramingBytes + kGatheredPayloadLimit];
    CByteCursor cursor_;
};

uint64_t data_size_of(const CBlock &block)
{
    return block_data_size(block.track_number, block.prefix_size + block.payload_size);
}

void add_payload(CGatheredWrite &out, const CBlock &block)
{
    if (block.prefix_size > 0) {
        out.add(block.prefix, block.prefix_size);
    }
    if (block.payload_size > 0) {
        out.add(block.payload, block.payload_size);
    }
}

void write_simple(CHostOutput &output, const CBlock &block)
{
    CGatheredWrite out(output);
    CByteCursor &head = out.heads(kMostHeaderBytes);
    head.put_head(kIdSimpleBlock, data_size_of(block));
    put_block_header(head, block.track_number, block.timecode,
                     block.key_frame ? kKeyFrameFlag : kNoFlags);
    add_payload(out, block);
    out.flush();
}

uint64_t block_more_size(const CBlock &block)
{
    return uint_element_size(kIdBlockAddId, block.addition_id) +
           element_size(kIdBlockAdditional, block.addition_size);
}

// BlockAdditions holding one BlockMore: the heads, then the caller's bytes.
void add_additions(CGatheredWrite &out, const CBlock &block)
{
    const uint64_t more_size = block_more_size(block);
    CByteCursor &head = out.heads(kMostAdditionHeadBytes);
    head.put_head(kIdBlockAdditions, element_size(kIdBlockMore, more_size));
    head.put_head(kIdBlockMore, more_size);
    head.put_uint_element(kIdBlockAddId, block.addition_id);
    head.put_head(kIdBlockAdditional, block.addition_size);
    out.add(block.addition, block.addition_size);
}

uint64_t group_data_size(const CBlock &block)
{
    uint64_t size = element_size(kIdBlock, data_size_of(block));
    if (block.has_duration) {
        size += uint_element_size(kIdBlockDuration, block.duration);
    }
    if (block.has_reference) {
        size += sint_element_size(kIdReferenceBlock, block.reference);
    }
    if (block.discard_padding != 0) {
        size += sint_element_size(kIdDiscardPadding, block.discard_padding);
    }
    if (block.addition_size > 0) {
        size += element_size(kIdBlockAdditions, element_size(kIdBlockMore, block_more_size(block)));
    }
    return size;
}

void write_group(CHostOutput &output, const CBlock &block)
{
    CGatheredWrite out(output);
    CByteCursor &head = out.heads(kMostHeaderBytes);
    head.put_head(kIdBlockGroup, group_data_size(block));
    head.put_head(kIdBlock, data_size_of(block));
    put_block_header(head, block.track_number, block.timecode, kNoFlags);
    add_payload(out, block);

    CByteCursor &tail = out.heads(kMostTrailerBytes);
    if (block.has_duration) {
        tail.put_uint_element(kIdBlockDuration, block.duration);
    }
    if (block.has_reference) {
        tail.put_sint_element(kIdReferenceBlock, block.reference);
    }
    if (block.discard_padding != 0) {
        tail.put_sint_element(kIdDiscardPadding, block.discard_padding);
    }
    if (block.addition_size > 0) {
        add_additions(out, block);
    }
    out.flush();
}

} // namespace

void write_block(CHostOutput &output, const CBlock &block)
{
    if (block.kind == EBlockKind::simple) {
        write_simple(output, block);
    } else {
        write_group(output, block);
    }
}

void write_simple_block_apart(CHostOutput &output, uint64_t track_number, int16_t timecode,
                              bool key_frame, const uint8_t *payload, size_t payload_size)
{
    uint8_t head[kMostHeaderBytes];
    CByteCursor cursor(head);
    cursor.put_head(kIdSimpleBlock, block_data_size(track_number, payload_size));
    put_block_header(cursor, track_number, timecode, key_frame ? kKeyFrameFlag : kNoFlags);
    output.write(head, cursor.written());
    output.write(payload, payload_size);
}
