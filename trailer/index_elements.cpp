/*
 * Sizes and renders the Matroska index elements. An EBML element states its size before its data,
 * so the size functions run first and must count exactly the bytes that the matching put functions
 * write. The Cues and the cluster seek head stream through write_master to the current file
 * position. Other seek heads and the heads of Voids are rendered into the caller's buffer, which
 * leaves the caller to choose when and where to write them.
 */
#include "trailer/index_elements.h"

#include <cstring>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

namespace {

constexpr size_t kBatchSize = 4096;
// The smallest Void: its ID and a one-byte size of 0.
constexpr size_t kSmallestVoid = 2;

// Leaves out a relative position or duration of 0 on the same conditions as put_cue_point; a field
// added to one must be added to the other, or the stated sizes go wrong.
uint64_t cue_positions_size(const CCuePoint &point)
{
    uint64_t size = uint_element_size(kIdCueTrack, point.track) +
                    uint_element_size(kIdCueClusterPosition, point.cluster_position);
    if (point.relative_position != 0) {
        size += uint_element_size(kIdCueRelativePosition, point.relative_position);
    }
    if (point.duration != 0) {
        size += uint_element_size(kIdCueDuration, point.duration);
    }
    return size;
}

uint64_t cue_point_data_size(const CCuePoint &point)
{
    return uint_element_size(kIdCueTime, point.time) +
           element_size(kIdCueTrackPositions, cue_positions_size(point));
}

void put_cue_point(CByteCursor &cursor, const CCuePoint &point)
{
    cursor.put_head(kIdCuePoint, cue_point_data_size(point));
    cursor.put_uint_element(kIdCueTime, point.time);
    cursor.put_head(kIdCueTrackPositions, cue_positions_size(point));
    cursor.put_uint_element(kIdCueTrack, point.track);
    cursor.put_uint_element(kIdCueClusterPosition, point.cluster_position);
    if (point.relative_position != 0) {
        cursor.put_uint_element(kIdCueRelativePosition, point.relative_position);
    }
    if (point.duration != 0) {
        cursor.put_uint_element(kIdCueDuration, point.duration);
    }
}

uint64_t seek_data_size(const CSeekEntry &entry)
{
    // A 4-byte ID and an 8-byte position give (2 + 1 + 4) + (2 + 1 + 8) = 18 bytes, or 21 with the
    // Seek's own head.
    return element_size(kIdSeekId, id_length(entry.id)) +
           uint_element_size(kIdSeekPosition, entry.position);
}

uint64_t seek_head_data_size(const CSeekEntry *entries, size_t count)
{
    uint64_t data_size = 0;
    for (size_t i = 0; i < count; ++i) {
        data_size += element_size(kIdSeek, seek_data_size(entries[i]));
    }
    return data_size;
}

void put_seek(CByteCursor &cursor, const CSeekEntry &entry)
{
    cursor.put_head(kIdSeek, seek_data_size(entry));
    cursor.put_head(kIdSeekId, id_length(entry.id));
    // The ID is the SeekID's data here, in its coded form.
    cursor.put_id(entry.id);
    cursor.put_uint_element(kIdSeekPosition, entry.position);
}

// Largest rendered child of either master, so that a batch always has room
// for one more when less than this is left.
constexpr size_t kLargestChild = 64;

// Writes a master: its head, then its children in batches. `for_each(visit)`
// calls visit(child) for every child in order, `size_of(child)` gives a
// child's bytes and `put(cursor, child)` renders it.
template <typename ForEach, typename SizeOf, typename Put>
void write_master(libebml::IOCallback &io, uint32_t id, ForEach for_each, SizeOf size_of, Put put)
{
    uint64_t data_size = 0;
    // The first walk only adds up sizes. The second must visit the same children, since the head
    // is written by then.
    for_each([&](const auto &child) { data_size += size_of(child); });
    uint8_t batch[kBatchSize];
    CByteCursor head(batch);
    head.put_head(id, data_size);
    // Goes out at once because the children reuse the buffer from its start.
    io.write(batch, head.written());

    CByteCursor cursor(batch);
    for_each([&](const auto &child) {
        put(cursor, child);
        // Up to 4032 bytes in the batch leave at least 64 for the next child; from 4033 on it is
        // flushed.
        if (cursor.written() > kBatchSize - kLargestChild) {
            io.write(batch, cursor.written());
            cursor = CByteCursor(batch);
        }
    });
    if (cursor.written() > 0) {
        io.write(batch, cursor.written());
    }
}

uint64_t cue_point_size(const CCuePoint &point)
{
    return element_size(kIdCuePoint, cue_point_data_size(point));
}

uint64_t cluster_seek_size(uint64_t position)
{
    return element_size(kIdSeek, seek_data_size(CSeekEntry{kIdCluster, position}));
}

void put_cluster_seek(CByteCursor &cursor, uint64_t position)
{
    put_seek(cursor, CSeekEntry{kIdCluster, position});
}

} // namespace

uint64_t cues_size(CCueList &cues) noexcept
{
    uint64_t data_size = 0;
    cues.for_each([&](const CCuePoint &point) { data_size += cue_point_size(point); });
    return element_size(kIdCues, data_size);
}

uint64_t seek_head_size(const CSeekEntry *entries, size_t count) noexcept
{
    return element_size(kIdSeekHead, seek_head_data_size(entries, count));
}

bool leaves_room_for_void(uint64_t used, uint64_t size) noexcept
{
    // Of 100 bytes, 100 or at most 98 may be used, but not 99: one byte cannot hold a Void. More
    // than 100 fails both tests.
    return used == size || used + kSmallestVoid <= size;
}

size_t render_void_head(uint8_t *head, uint64_t size) noexcept
{
    // The size field keeps the length the whole `size` would take, and the
    // data shrinks by that field.
    const uint64_t rest = size - id_length(kIdVoid);
    // For a size of 129 the rest is 128, which takes a 2-byte size field and leaves 126 bytes of
    // data: 1 + 2 + 126 = 129. The number 126 alone would fit one byte and leave the Void a byte
    // short, so the length is passed on.
    const size_t size_length = coded_size_length(rest);
    CByteCursor cursor(head);
    cursor.put_id(kIdVoid);
    cursor.put_size(rest - size_length, size_length);
    return cursor.written();
}

void write_cues(libebml::IOCallback &io, CCueList &cues) noexcept
{
    write_master(
        io, kIdCues, [&](auto visit) { cues.for_each(visit); }, cue_point_size, put_cue_point);
}

void write_cluster_seek_head(libebml::IOCallback &io,
                             const CPositionList &cluster_positions) noexcept
{
    // The entries are not stored: each is made from its position, once to be measured and once to
    // be rendered.
    write_master(
        io, kIdSeekHead, [&](auto visit) { cluster_positions.for_each(visit); }, cluster_seek_size,
        put_cluster_seek);
}

size_t render_seek_head(const CSeekEntry *entries, size_t count, uint8_t *out) noexcept
{
    CByteCursor cursor(out);
    cursor.put_head(kIdSeekHead, seek_head_data_size(entries, count));
    for (size_t i = 0; i < count; ++i) {
        put_seek(cursor, entries[i]);
    }
    return cursor.written();
}
