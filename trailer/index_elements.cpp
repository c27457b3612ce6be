#include "trailer/index_elements.h"

#include <cstring>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

namespace {

constexpr size_t kBatchSize = 4096;
// The smallest Void: its ID and a one-byte size of 0.
constexpr size_t kSmallestVoid = 2;

uint64_t cue_positions_size(const CCuePoint &point)
{
    return uint_element_size(kIdCueTrack, point.track) +
           uint_element_size(kIdCueClusterPosition, point.cluster_position);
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
}

uint64_t seek_data_size(const CSeekEntry &entry)
{
    return element_size(kIdSeekId, id_length(entry.id)) +
           uint_element_size(kIdSeekPosition, entry.position);
}

void put_seek(CByteCursor &cursor, const CSeekEntry &entry)
{
    cursor.put_head(kIdSeek, seek_data_size(entry));
    cursor.put_head(kIdSeekId, id_length(entry.id));
    cursor.put_id(entry.id);
    cursor.put_uint_element(kIdSeekPosition, entry.position);
}

// Largest rendered child of either master, so that a batch always has room
// for one more when less than this is left.
constexpr size_t kLargestChild = 64;

// Writes a master of `count` children: its head, then the children in
// batches. `size_of(i)` and `put(cursor, i)` give and render child i.
template <typename SizeOf, typename Put>
void write_master(libebml::IOCallback &io, uint32_t id, size_t count, SizeOf size_of, Put put)
{
    uint64_t data_size = 0;
    for (size_t i = 0; i < count; ++i)
        data_size += size_of(i);
    uint8_t batch[kBatchSize];
    CByteCursor head(batch);
    head.put_head(id, data_size);
    io.write(batch, head.written());

    CByteCursor cursor(batch);
    for (size_t i = 0; i < count; ++i) {
        put(cursor, i);
        if (cursor.written() > kBatchSize - kLargestChild) {
            io.write(batch, cursor.written());
            cursor = CByteCursor(batch);
        }
    }
    if (cursor.written() > 0)
        io.write(batch, cursor.written());
}

} // namespace

void write_cues(libebml::IOCallback &io, const std::vector<CCuePoint> &points) noexcept
{
    write_master(
        io, kIdCues, points.size(),
        [&](size_t i) { return element_size(kIdCuePoint, cue_point_data_size(points[i])); },
        [&](CByteCursor &cursor, size_t i) { put_cue_point(cursor, points[i]); });
}

void write_cluster_seek_head(libebml::IOCallback &io,
                             const std::vector<uint64_t> &cluster_positions) noexcept
{
    const auto entry = [&](size_t i) { return CSeekEntry{kIdCluster, cluster_positions[i]}; };
    write_master(
        io, kIdSeekHead, cluster_positions.size(),
        [&](size_t i) { return element_size(kIdSeek, seek_data_size(entry(i))); },
        [&](CByteCursor &cursor, size_t i) { put_seek(cursor, entry(i)); });
}

bool render_seek_head_and_void(const CSeekEntry *entries, size_t count, uint8_t *space,
                               size_t size) noexcept
{
    uint64_t data_size = 0;
    for (size_t i = 0; i < count; ++i)
        data_size += element_size(kIdSeek, seek_data_size(entries[i]));
    const uint64_t seek_head_size = element_size(kIdSeekHead, data_size);
    if (seek_head_size > size || (seek_head_size < size && seek_head_size + kSmallestVoid > size))
        return false;

    CByteCursor cursor(space);
    cursor.put_head(kIdSeekHead, data_size);
    for (size_t i = 0; i < count; ++i)
        put_seek(cursor, entries[i]);
    if (cursor.written() == size)
        return true;

    // The Void covers the rest exactly: its size field keeps the length the
    // whole rest would take, and its data shrinks by that field.
    const uint64_t rest = size - cursor.written() - id_length(kIdVoid);
    const size_t size_length = coded_size_length(rest);
    const uint64_t void_data = rest - size_length;
    cursor.put_id(kIdVoid);
    cursor.put_size(void_data, size_length);
    std::memset(space + cursor.written(), 0, static_cast<size_t>(void_data));
    return true;
}
