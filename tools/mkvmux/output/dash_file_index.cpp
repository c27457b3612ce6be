/*
 * Walks the elements of a WebM file held in memory and gathers what a manifest needs into one
 * CDashFileIndex. The segment's parts are located first, then Info, the track and the cue points
 * are read from them. The order matters: cue times need the scale from Info, and the end trim is
 * searched from the last subsegment, so the subsegments must be filled before it. A missing
 * required part ends in CInputError, while an optional element that is absent leaves its field at
 * the default.
 */
#include "tools/mkvmux/output/dash_file_index.h"

#include <algorithm>
#include <cmath>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/output/ebml_walk.h"

namespace {

constexpr uint64_t kDefaultTimecodeScale = 1000000; // ns per tick

// Each element here means something only when its flag is set.
struct CSegmentParts {
    CEbmlElement segment;
    bool has_info = false;
    bool has_tracks = false;
    bool has_cues = false;
    bool has_cluster = false;
    CEbmlElement info;
    CEbmlElement tracks;
    CEbmlElement cues;
    uint64_t cues_seek_position = 0; // segment-relative; 0: no seek entry
};

CEbmlElement segment_of(CByteView file)
{
    CEbmlElement head;
    CEbmlElement segment;
    // The Segment must follow the EBML head directly, since it is read exactly at the head's end;
    // any other element between them is refused.
    if (!read_element(file, 0, head) || head.id != ebml_id::kEbml ||
        !read_element(file, head.end(), segment) || segment.id != ebml_id::kSegment) {
        throw CInputError("no EBML head and Segment at its start");
    }
    return segment;
}

// A seek entry stores the wanted element's ID as its payload bytes, so reading them as a number
// lets them be compared with the ID constant. The result 0 stands for no entry.
uint64_t seek_position_of(CByteView file, const CEbmlElement &seek_head, uint32_t wanted)
{
    for (const CEbmlElement &seek : children(file, seek_head)) {
        CEbmlElement id;
        CEbmlElement position;
        if (seek.id == ebml_id::kSeek && find_child(file, seek, ebml_id::kSeekId, id) &&
            find_child(file, seek, ebml_id::kSeekPosition, position) &&
            unsigned_value(file, id) == wanted) {
            return unsigned_value(file, position);
        }
    }
    return 0;
}

// The segment's children up to its first cluster.
CSegmentParts parts_of(CByteView file)
{
    CSegmentParts parts;
    parts.segment = segment_of(file);
    for (const CEbmlElement &element : children(file, parts.segment)) {
        // Stopping here means has_cues is set only for Cues in front of the media; Cues behind it
        // are reached through the seek position instead.
        if (element.id == ebml_id::kCluster) {
            parts.has_cluster = true;
            break;
        }
        // The first seek head with an entry for Cues wins; later ones are not consulted.
        if (element.id == ebml_id::kSeekHead && parts.cues_seek_position == 0) {
            parts.cues_seek_position = seek_position_of(file, element, ebml_id::kCues);
        } else if (element.id == ebml_id::kInfo) {
            parts.info = element;
            parts.has_info = true;
        } else if (element.id == ebml_id::kTracks) {
            parts.tracks = element;
            parts.has_tracks = true;
        } else if (element.id == ebml_id::kCues) {
            parts.cues = element;
            parts.has_cues = true;
        }
    }
    return parts;
}

// The caller sets the defaults beforehand, as only the elements present overwrite them.
void read_info(CByteView file, const CEbmlElement &info, uint64_t &scale, double &duration,
               int64_t &date)
{
    for (const CEbmlElement &element : children(file, info)) {
        if (element.id == ebml_id::kTimecodeScale) {
            scale = unsigned_value(file, element);
        } else if (element.id == ebml_id::kDuration) {
            duration = float_value(file, element);
        } else if (element.id == ebml_id::kDateUtc) {
            date = static_cast<int64_t>(unsigned_value(file, element));
        }
    }
}

// Serves both the Video and the Audio element: their fields have different IDs, so one loop can
// fill either half of the index.
void read_picture_or_sound(CByteView file, const CEbmlElement &part, CDashFileIndex &index)
{
    for (const CEbmlElement &element : children(file, part)) {
        if (element.id == ebml_id::kPixelWidth) {
            index.width = unsigned_value(file, element);
        } else if (element.id == ebml_id::kPixelHeight) {
            index.height = unsigned_value(file, element);
        } else if (element.id == ebml_id::kSamplingFrequency) {
            index.sampling_frequency = float_value(file, element);
        } else if (element.id == ebml_id::kChannels) {
            index.channels = unsigned_value(file, element);
        }
    }
}

void read_track(CByteView file, const CEbmlElement &tracks, CDashFileIndex &index)
{
    std::vector<CEbmlElement> entries;
    for (const CEbmlElement &element : children(file, tracks)) {
        if (element.id == ebml_id::kTrackEntry) {
            entries.push_back(element);
        }
    }
    // Counted before any entry is read, so a file with no track or with several is refused instead
    // of being described by one of them.
    if (entries.size() != 1) {
        throw CInputError("holds " + std::to_string(entries.size()) + " tracks, not one");
    }
    for (const CEbmlElement &element : children(file, entries[0])) {
        if (element.id == ebml_id::kCodecId) {
            index.codec_id = string_value(file, element);
        } else if (element.id == ebml_id::kCodecPrivate) {
            const CByteView data = data_of(file, element);
            index.codec_private.assign(data.data(), data.data() + data.size());
        } else if (element.id == ebml_id::kCodecDelay) {
            // Already in nanoseconds, so the timecode scale is not applied.
            index.codec_delay_ns = static_cast<int64_t>(unsigned_value(file, element));
        } else if (element.id == ebml_id::kVideo || element.id == ebml_id::kAudio) {
            read_picture_or_sound(file, element, index);
        }
    }
}

// The cue points' times and clusters, in order, each beginning a
// subsegment that ends where the next begins (the last at the file's end).
void read_subsegments(CByteView file, const CEbmlElement &cues, uint64_t segment_data,
                      uint64_t scale, CDashFileIndex &index)
{
    for (const CEbmlElement &point : children(file, cues)) {
        CEbmlElement time;
        CEbmlElement positions;
        CEbmlElement cluster;
        // A point lacking its time or cluster position is skipped without failing, and the
        // subsegment before it then reaches to the next usable point.
        if (point.id != ebml_id::kCuePoint || !find_child(file, point, ebml_id::kCueTime, time) ||
            !find_child(file, point, ebml_id::kCueTrackPositions, positions) ||
            !find_child(file, positions, ebml_id::kCueClusterPosition, cluster)) {
            continue;
        }
        CSubsegment subsegment;
        subsegment.start_ns = static_cast<int64_t>(unsigned_value(file, time) * scale);
        // Cluster positions count from the segment's data, not from the file's start: position
        // 4000 with data at 48 is file offset 4048.
        subsegment.offset = segment_data + unsigned_value(file, cluster);
        index.subsegments.push_back(subsegment);
    }
    // A second pass, because each size needs the next offset. Offsets 500 and 1500 in a file of
    // 4000 bytes give sizes 1000 and 2500. The min keeps an offset beyond its end from wrapping
    // around, giving size 0.
    for (size_t i = 0; i < index.subsegments.size(); ++i) {
        const uint64_t end =
            i + 1 < index.subsegments.size() ? index.subsegments[i + 1].offset : index.file_size;
        index.subsegments[i].size = end - std::min(end, index.subsegments[i].offset);
    }
}

// The largest DiscardPadding of the blocks from `offset` (the last
// subsegment's first cluster) to the segment's end: the end trim of its
// last packets.
int64_t end_trim_from(CByteView file, uint64_t offset, const CEbmlElement &segment)
{
    int64_t trim = 0;
    for (const CEbmlElement &cluster : elements_between(file, offset, segment.end())) {
        if (cluster.id != ebml_id::kCluster) {
            continue;
        }
        for (const CEbmlElement &group : children(file, cluster)) {
            CEbmlElement padding;
            if (group.id == ebml_id::kBlockGroup &&
                find_child(file, group, ebml_id::kDiscardPadding, padding) && padding.size <= 8) {
                // A signed value; only a positive one cuts the end.
                const uint64_t bits = unsigned_value(file, padding);
                // The sign is the top bit of the payload's own width: a two-byte 0xFFFF shifted
                // right by 15 leaves 1, hence negative. The size test comes first because an empty
                // payload would make the shift count wrap, and more than 8 bytes were excluded
                // above.
                const bool negative = padding.size > 0 && (bits >> (8 * padding.size - 1)) != 0;
                if (!negative) {
                    trim = std::max(trim, static_cast<int64_t>(bits));
                }
            }
        }
    }
    return trim;
}

} // namespace

CDashFileIndex read_dash_file_index(CByteView file)
{
    CDashFileIndex index;
    index.file_size = file.size();
    CSegmentParts parts = parts_of(file);
    // Cues are not demanded yet, as they may still be found behind the clusters.
    if (!parts.has_info || !parts.has_tracks || !parts.has_cluster) {
        throw CInputError("no Info, Tracks and Cluster in its Segment");
    }
    const uint64_t segment_data = parts.segment.data_offset();
    // Must be taken before the lookup below, which sets has_cues for Cues found elsewhere too.
    index.cues_in_front = parts.has_cues;
    // The seek position is relative to the segment's data, and the element found there counts only
    // if it really is Cues.
    if (!parts.has_cues && parts.cues_seek_position > 0 &&
        read_element(file, segment_data + parts.cues_seek_position, parts.cues) &&
        parts.cues.id == ebml_id::kCues) {
        parts.has_cues = true;
    }
    if (!parts.has_cues) {
        throw CInputError("no Cues");
    }
    uint64_t scale = kDefaultTimecodeScale;
    double duration = 0;
    read_info(file, parts.info, scale, duration, index.date_utc_ns);
    // Duration is in ticks and may have a fraction: 2500.5 ticks at the default scale are
    // 2500500000 ns.
    index.duration_ns = std::llround(duration * static_cast<double>(scale));
    read_track(file, parts.tracks, index);
    // Both ends are inclusive, hence the minus one: Tracks ending at offset 300 gives bytes 0 to
    // 299.
    index.initialization = {0, parts.tracks.end() - 1};
    index.cues = {parts.cues.offset, parts.cues.end() - 1};
    read_subsegments(file, parts.cues, segment_data, scale, index);
    // Without a usable cue point there is no last subsegment to start from, and the trim stays 0.
    if (!index.subsegments.empty()) {
        index.end_trim_ns = end_trim_from(file, index.subsegments.back().offset, parts.segment);
    }
    return index;
}
