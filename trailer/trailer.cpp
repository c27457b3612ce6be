#include "trailer/trailer.h"

#include <cstring>
#include <ctime>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "header/segment_header.h"
#include "trailer/index_elements.h"
#include "trailer/statistics_tags.h"

namespace {

// The main seek head lists at most: Info, Tracks, Chapters, Attachments,
// Tags, the first Cluster, Cues and the cluster seek head.
constexpr size_t kMostMainSeekEntries = 8;
// Its bytes at most: a 4-byte ID and a 2-byte size, and 21 bytes an entry
// (a Seek of a 4-byte SeekID and an 8-byte SeekPosition).
constexpr size_t kMostSeekHeadSize = 6 + 21 * kMostMainSeekEntries;
constexpr size_t kMostVoidHeadSize = kMaxIdLength + kMaxSizeLength;
// Duration: a 4-byte float element, 7 bytes in all.
constexpr size_t kDurationFloatSize = 4;
constexpr size_t kDurationElementSize = 2 + 1 + kDurationFloatSize;
// A seek entry's position takes at most this many rounds to settle when the
// seek head's own size moves what it points at.
constexpr int kMostLayoutRounds = 4;

class CMainSeekHead {
  public:
    void add(uint32_t id, uint64_t position) { entries_[count_++] = {id, position}; }
    void set(uint32_t id, uint64_t position)
    {
        for (size_t i = 0; i < count_; ++i) {
            if (entries_[i].id == id) {
                entries_[i].position = position;
            }
        }
    }
    const CSeekEntry *entries() const { return entries_; }
    size_t count() const { return count_; }
    uint64_t size() const { return seek_head_size(entries_, count_); }

  private:
    CSeekEntry entries_[kMostMainSeekEntries];
    size_t count_ = 0;
};

// The head of the room's Void: the Cues written into the room begin after
// as many bytes.
uint64_t room_lead(const CSegmentLayout &layout)
{
    return layout.cue_room_head_size;
}

void write_at(libebml::IOCallback &io, uint64_t position, const uint8_t *bytes, size_t size)
{
    const uint64_t end = io.getFilePointer();
    io.setFilePointer(static_cast<int64>(position));
    io.write(bytes, size);
    io.setFilePointer(static_cast<int64>(end));
}

// Whether Cues of `cues_bytes` fit into the reserved space behind the seek
// head; if so, points the seek head's Cues entry there.
bool place_cues_in_front(const CSegmentLayout &layout, CMainSeekHead &seek_head,
                         uint64_t cues_bytes)
{
    const uint64_t front = layout.relative(layout.placeholder_position);
    uint64_t position = 0;
    for (int round = 0; round < kMostLayoutRounds && position != front + seek_head.size();
         ++round) {
        position = front + seek_head.size();
        seek_head.set(kIdCues, position);
    }
    const uint64_t used = seek_head.size() + cues_bytes;
    return position == front + seek_head.size() && used <= layout.placeholder_size &&
           leaves_room_for_void(used, layout.placeholder_size);
}

// Whether Cues of `cues_bytes` fit into the room before the first cluster,
// behind a small Void in place of the room's own head; if so, points the
// seek head's Cues entry there.
bool place_cues_in_room(const CSegmentLayout &layout, CMainSeekHead &seek_head, uint64_t cues_bytes)
{
    if (layout.cue_room_size == 0) {
        return false;
    }
    const uint64_t used = room_lead(layout) + cues_bytes;
    if (used > layout.cue_room_size || !leaves_room_for_void(used, layout.cue_room_size)) {
        return false;
    }
    seek_head.set(kIdCues, layout.relative(layout.cue_room_position + room_lead(layout)));
    return true;
}

// The Cues behind the room's head, the head of the Void after them, and
// then, in one write, a Void of the room head's length in its place: until
// that write the room reads as the one Void it was.
void write_cues_in_room(libebml::IOCallback &io, const CSegmentLayout &layout, CCueList &cues,
                        uint64_t cues_bytes)
{
    const uint64_t end = io.getFilePointer();
    const uint64_t lead = room_lead(layout);
    io.setFilePointer(static_cast<int64>(layout.cue_room_position + lead));
    write_cues(io, cues);
    uint8_t head[kMostVoidHeadSize];
    const uint64_t rest = layout.cue_room_size - lead - cues_bytes;
    if (rest > 0) {
        io.write(head, render_void_head(head, rest));
    }
    io.setFilePointer(static_cast<int64>(layout.cue_room_position));
    io.write(head, render_void_head(head, lead));
    io.setFilePointer(static_cast<int64>(end));
}

// The Cues behind the seek head's room, and the head of the Void after
// them; both lie inside the reserved Void until the seek head is written.
void write_cues_in_front(libebml::IOCallback &io, const CSegmentLayout &layout,
                         uint64_t seek_head_size, CCueList &cues, uint64_t cues_bytes)
{
    const uint64_t end = io.getFilePointer();
    const uint64_t start = layout.placeholder_position + seek_head_size;
    io.setFilePointer(static_cast<int64>(start));
    write_cues(io, cues);
    const uint64_t rest = layout.placeholder_size - seek_head_size - cues_bytes;
    if (rest > 0) {
        uint8_t head[kMostVoidHeadSize];
        io.write(head, render_void_head(head, rest));
    }
    io.setFilePointer(static_cast<int64>(end));
}

// The seek head (and the head of the Void behind it, unless the Cues are
// there) goes into the reserved space in one write, after everything it
// points at is written: a host killed at any moment leaves either the old
// head or the new one. The Void's data are the zeros the space was written
// with.
void write_main_seek_head(libebml::IOCallback &io, const CSegmentLayout &layout,
                          const CMainSeekHead &seek_head, uint64_t cues_in_front)
{
    uint8_t bytes[kMostSeekHeadSize + kMostVoidHeadSize];
    size_t size = render_seek_head(seek_head.entries(), seek_head.count(), bytes);
    const uint64_t used = size + cues_in_front;
    if (cues_in_front == 0 && used < layout.placeholder_size) {
        size += render_void_head(bytes + size, layout.placeholder_size - used);
    }
    write_at(io, layout.placeholder_position, bytes, size);
}

// Elements of version 4 that only the packets brought raise the version
// the EBML head declares; its value byte keeps its place.
void raise_doc_type_version(libebml::IOCallback &io, const CSegmentLayout &layout,
                            bool needs_version_4)
{
    if (!needs_version_4 || layout.doc_type_version >= kDocTypeVersion4) {
        return;
    }
    const uint8_t version = static_cast<uint8_t>(kDocTypeVersion4);
    write_at(io, layout.doc_type_version_position, &version, 1);
}

// The Duration in milliseconds, as the 4-byte float the header left room
// for. A file without timed content has no duration to give (Duration must
// be above 0): its placeholder becomes a Void of the same size.
void rewrite_duration(libebml::IOCallback &io, const CSegmentLayout &layout, double played_end_ms)
{
    if (!layout.duration_position) {
        return;
    }
    uint8_t bytes[kDurationElementSize];
    CByteCursor cursor(bytes);
    if (played_end_ms > 0.0) {
        const auto value = static_cast<float>(played_end_ms);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        cursor.put_head(kIdDuration, kDurationFloatSize);
        cursor.put_big_endian(bits, kDurationFloatSize);
    } else {
        const size_t void_data = kDurationElementSize - id_length(kIdVoid) - 1;
        cursor.put_head(kIdVoid, void_data);
        for (size_t i = 0; i < void_data; ++i) {
            cursor.put_byte(0);
        }
    }
    write_at(io, *layout.duration_position, bytes, cursor.written());
}

// The size field keeps "unknown" when the real size does not fit its 5 bytes.
void rewrite_segment_size(libebml::IOCallback &io, const CSegmentLayout &layout)
{
    const uint64_t size = io.getFilePointer() - layout.data_start;
    if (size >= kSegmentUnknownSize) {
        return;
    }
    uint8_t field[kSegmentSizeLength];
    CByteCursor cursor(field);
    cursor.put_size(size, kSegmentSizeLength);
    write_at(io, layout.segment_position + id_length(kIdSegment), field, cursor.written());
}

// The head's Tags and the Void after them become, in one write, Tags
// holding the host's tags and every track's statistics, and a smaller
// Void. Returns whether the Tags element is in the file.
bool write_statistics_tags(libebml::IOCallback &io, CHeadTags &tags, const CPacketWriter &packets)
{
    if (!tags.position()) {
        return false;
    }
    const size_t size = render_tags_with_statistics(tags, packets.tracks(), packets.statistics(),
                                                    static_cast<int64_t>(std::time(nullptr)));
    if (size > 0) {
        write_at(io, *tags.position(), tags.scratch(), size);
    }
    return size > 0 || !tags.tag_bytes().empty();
}

} // namespace

void write_trailer_elements(libebml::IOCallback &io, const CSegmentLayout &layout,
                            CPacketWriter &packets, CHeadTags &tags, EDocKind kind,
                            bool seekable) noexcept
{
    packets.finish();
    if (!seekable) {
        return;
    }

    CMainSeekHead seek_head;
    seek_head.add(kIdInfo, layout.relative(layout.info_position));
    if (layout.tracks_position) {
        seek_head.add(kIdTracks, layout.relative(*layout.tracks_position));
    }
    if (layout.chapters_position) {
        seek_head.add(kIdChapters, layout.relative(*layout.chapters_position));
    }
    if (layout.attachments_position) {
        seek_head.add(kIdAttachments, layout.relative(*layout.attachments_position));
    }
    if (write_statistics_tags(io, tags, packets)) {
        seek_head.add(kIdTags, layout.relative(*tags.position()));
    }
    seek_head.add(kIdCluster, packets.clusters().first_relative_position());

    // Cues without a cue point would break the format's rules: none then,
    // and no seek entry for them. They go in front of the clusters when
    // they fit into the space behind the seek head or into the room before
    // the first cluster, else after the last cluster.
    CCueList &cues = packets.cues();
    const CPositionList &clusters = packets.clusters().relative_positions();
    const bool lists_clusters = kind == EDocKind::matroska && !clusters.empty();
    uint64_t cues_bytes = 0;
    if (!cues.empty()) {
        cues.sort();
        cues_bytes = cues_size(cues);
        seek_head.add(kIdCues, 0);
    }
    if (lists_clusters) {
        seek_head.add(kIdSeekHead, layout.relative(io.getFilePointer()));
    }
    const bool in_front = !cues.empty() && place_cues_in_front(layout, seek_head, cues_bytes);
    const bool in_room =
        !cues.empty() && !in_front && place_cues_in_room(layout, seek_head, cues_bytes);

    raise_doc_type_version(
        io, layout, packets.blocks_need_version_4() || (!cues.empty() && cues.needs_version_4()));
    if (in_front) {
        write_cues_in_front(io, layout, seek_head.size(), cues, cues_bytes);
    } else if (in_room) {
        write_cues_in_room(io, layout, cues, cues_bytes);
    } else if (!cues.empty()) {
        seek_head.set(kIdCues, layout.relative(io.getFilePointer()));
        write_cues(io, cues);
        if (lists_clusters) {
            seek_head.set(kIdSeekHead, layout.relative(io.getFilePointer()));
        }
    }
    if (lists_clusters) {
        write_cluster_seek_head(io, clusters);
    }

    write_main_seek_head(io, layout, seek_head, in_front ? cues_bytes : 0);
    rewrite_duration(io, layout, packets.played_end_ms());
    rewrite_segment_size(io, layout);
}
