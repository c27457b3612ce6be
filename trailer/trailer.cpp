#include "trailer/trailer.h"

#include <cstring>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "header/segment_header.h"
#include "trailer/index_elements.h"

namespace {

// The reserved space: the placeholder Void's head and data.
constexpr size_t kReservedSpace = 3 + kSeekHeadReservedSize;
// The main seek head lists at most: Info, Tracks, Chapters, the first
// Cluster, Cues and the cluster seek head.
constexpr size_t kMostMainSeekEntries = 6;
// Duration: a 4-byte float element, 7 bytes in all.
constexpr size_t kDurationFloatSize = 4;
constexpr size_t kDurationElementSize = 2 + 1 + kDurationFloatSize;

class CMainSeekHead {
  public:
    void add(uint32_t id, uint64_t position) { entries_[count_++] = {id, position}; }
    const CSeekEntry *entries() const { return entries_; }
    size_t count() const { return count_; }

  private:
    CSeekEntry entries_[kMostMainSeekEntries];
    size_t count_ = 0;
};

void write_at(libebml::IOCallback &io, uint64_t position, const uint8_t *bytes, size_t size)
{
    const uint64_t end = io.getFilePointer();
    io.setFilePointer(static_cast<int64>(position));
    io.write(bytes, size);
    io.setFilePointer(static_cast<int64>(end));
}

// The seek head and the Void behind it go into the reserved space in one
// write, after everything they point at is written: a host killed at any
// moment leaves either the old head or the new one.
void write_main_seek_head(libebml::IOCallback &io, const CSegmentLayout &layout,
                          const CMainSeekHead &seek_head)
{
    uint8_t space[kReservedSpace];
    if (render_seek_head_and_void(seek_head.entries(), seek_head.count(), space, sizeof space))
        write_at(io, layout.placeholder_position, space, sizeof space);
}

// The Duration in milliseconds, as the 4-byte float the header left room
// for. A file without timed content has no duration to give (Duration must
// be above 0): its placeholder becomes a Void of the same size.
void rewrite_duration(libebml::IOCallback &io, const CSegmentLayout &layout, int64_t max_end)
{
    if (!layout.duration_position)
        return;
    uint8_t bytes[kDurationElementSize];
    CByteCursor cursor(bytes);
    if (max_end > 0) {
        const auto value = static_cast<float>(static_cast<double>(max_end));
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        cursor.put_head(kIdDuration, kDurationFloatSize);
        cursor.put_big_endian(bits, kDurationFloatSize);
    } else {
        const size_t void_data = kDurationElementSize - id_length(kIdVoid) - 1;
        cursor.put_head(kIdVoid, void_data);
        for (size_t i = 0; i < void_data; ++i)
            cursor.put_byte(0);
    }
    write_at(io, *layout.duration_position, bytes, cursor.written());
}

// The size field keeps "unknown" when the real size does not fit its 5 bytes.
void rewrite_segment_size(libebml::IOCallback &io, const CSegmentLayout &layout)
{
    const uint64_t size = io.getFilePointer() - layout.data_start;
    if (size >= kSegmentUnknownSize)
        return;
    uint8_t field[kSegmentSizeLength];
    CByteCursor cursor(field);
    cursor.put_size(size, kSegmentSizeLength);
    write_at(io, layout.segment_position + id_length(kIdSegment), field, cursor.written());
}

} // namespace

void write_trailer_elements(libebml::IOCallback &io, const CSegmentLayout &layout,
                            CPacketWriter &packets, EDocKind kind, bool seekable) noexcept
{
    packets.finish();
    if (!seekable)
        return;

    CMainSeekHead seek_head;
    seek_head.add(kIdInfo, layout.relative(layout.info_position));
    seek_head.add(kIdTracks, layout.relative(layout.tracks_position));
    if (layout.chapters_position)
        seek_head.add(kIdChapters, layout.relative(*layout.chapters_position));
    seek_head.add(kIdCluster, packets.clusters().first_relative_position());

    // Cues without a cue point would break the format's rules: none then,
    // and no seek entry for them.
    CCueList &cues = packets.cues();
    if (!cues.empty()) {
        cues.sort();
        seek_head.add(kIdCues, layout.relative(io.getFilePointer()));
        write_cues(io, cues.points());
    }
    const std::vector<uint64_t> &clusters = packets.clusters().relative_positions();
    if (kind == EDocKind::matroska && !clusters.empty()) {
        seek_head.add(kIdSeekHead, layout.relative(io.getFilePointer()));
        write_cluster_seek_head(io, clusters);
    }

    write_main_seek_head(io, layout, seek_head);
    rewrite_duration(io, layout, packets.max_end());
    rewrite_segment_size(io, layout);
}
