// The head of a Matroska or WebM file, read front to back up to its first
// cluster: the EBML header's DocType, the segment, Info (timestamp scale,
// duration, title), the track entries, chapters, tags and attachments. SeekHead
// and Cues are not needed and are skipped.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_HEAD_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_HEAD_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/byte_source.h"

constexpr uint64_t kDefaultTimestampScaleNs = 1000000;

// What a TrackEntry says, defaults filled in where it says nothing.
struct CMatroskaTrackEntry {
    uint64_t number = 0;
    uint64_t uid = 0;
    uint64_t type = 0;
    std::string codec_id;
    std::vector<uint8_t> codec_private;
    std::string language = "eng"; // the element's default
    std::string name;
    bool flag_enabled = true;
    bool flag_default = true;
    bool flag_forced = false;
    uint64_t default_duration_ns = 0; // 0: none
    uint64_t codec_delay_ns = 0;
    uint64_t seek_preroll_ns = 0;
    double track_timestamp_scale = 1.0;
    // Video
    uint64_t pixel_width = 0;
    uint64_t pixel_height = 0;
    uint64_t display_width = 0; // 0: as the pixels
    uint64_t display_height = 0;
    uint64_t display_unit = 0; // 0: pixels
    bool interlaced = false;
    std::vector<uint8_t> colour; // the Colour element's payload
    // Audio
    double sampling_frequency = 8000.0;
    double output_sampling_frequency = 0.0;
    uint64_t channels = 1;
    uint64_t bit_depth = 0; // 0: not stated
    // Content encodings: header stripping is undone on reading; any other
    // (zlib, encryption) is named in unsupported_encoding.
    std::vector<uint8_t> stripped_header;
    std::string unsupported_encoding;
};

struct CMatroskaAttachment {
    std::string name;
    std::string media_type;
    std::string description;
    uint64_t uid = 0;
    std::vector<uint8_t> data;
};

struct CMatroskaHead {
    std::string doc_type; // "matroska" or "webm"
    uint64_t segment_data_offset = 0;
    uint64_t segment_end = 0; // UINT64_MAX when the segment's size is unknown
    uint64_t timestamp_scale_ns = kDefaultTimestampScaleNs;
    double duration = -1.0; // Info's Duration in timestamp-scale units, -1: none
    std::string title;      // Info's Title; empty: none
    std::vector<CMatroskaTrackEntry> tracks;
    std::vector<CChapter> chapters;
    size_t chapters_left_out = 0; // of other editions, nested or hidden
    // Each Tags element whole (head included), kept for a writer of tags.
    std::vector<uint8_t> tags;
    std::vector<CMatroskaAttachment> attachments;
    uint64_t clusters_offset = 0; // where the first cluster (or the end) is
    bool has_cues = false;        // Cues before the first cluster
};

// Reads the head; throws CInputError naming the byte where a file that is
// no Matroska, or one cut short before its tracks, stops being readable.
CMatroskaHead read_matroska_head(IByteSource &source);

// ns rounded to the nearest millisecond (halves away from zero).
int64_t nanoseconds_to_ms(int64_t ns);

#endif
