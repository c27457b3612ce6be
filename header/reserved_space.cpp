/*
 * Writes zero-filled Voids that reserve room in the head and takes each one's place and full size
 * from the output's position before and after the write.
 */
#include "header/reserved_space.h"

#include <algorithm>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

namespace {

// Zeros go out in batches, so a large room needs no buffer of its size: 10000 bytes take 4096,
// 4096 and 1808.
constexpr size_t kZeroBatchSize = 4096;
const uint8_t kZeroBytes[kZeroBatchSize] = {};

} // namespace

size_t write_void(libebml::IOCallback &io, uint64_t data_size)
{
    uint8_t head[kMaxIdLength + kMaxSizeLength];
    CByteCursor cursor(head);
    cursor.put_head(kIdVoid, data_size);
    io.write(head, cursor.written());
    for (uint64_t left = data_size; left > 0;) {
        const size_t batch = left < kZeroBatchSize ? static_cast<size_t>(left) : kZeroBatchSize;
        io.write(kZeroBytes, batch);
        left -= batch;
    }
    return cursor.written();
}

void write_head_space(libebml::IOCallback &io, uint64_t reserved_space, CSegmentLayout &layout)
{
    layout.placeholder_position = io.getFilePointer();
    write_void(io, std::min(reserved_space, kHeadReservedSpace));
    layout.placeholder_size = io.getFilePointer() - layout.placeholder_position;
}

void write_cue_room(libebml::IOCallback &io, uint64_t reserved_space, CSegmentLayout &layout)
{
    // A request of 10000 leaves 5904 data bytes for this room; up to 4096 nothing is written and
    // the layout's fields stay untouched.
    if (reserved_space <= kHeadReservedSpace) {
        return;
    }
    layout.cue_room_position = io.getFilePointer();
    layout.cue_room_head_size = write_void(io, reserved_space - kHeadReservedSpace);
    layout.cue_room_size = io.getFilePointer() - layout.cue_room_position;
}
