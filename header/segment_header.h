// Everything of the file before Tracks: the EBML head, the segment header,
// the space reserved for the main seek head and the segment information.
#ifndef MATROSKAENC_HEADER_SEGMENT_HEADER_H
#define MATROSKAENC_HEADER_SEGMENT_HEADER_H

#include <cstdint>
#include <optional>
#include <string>

#include <ebml/IOCallback.h>

#include "header/doc_kind.h"
#include "header/segment_layout.h"
#include "matroskaenc/host_records.h"

constexpr const char *kDocTypeWebm = "webm";
constexpr const char *kDocTypeMatroska = "matroska";
constexpr uint64_t kDocTypeVersion = 2;
// A file with elements of version 4: LanguageBCP47, CodecDelay and
// SeekPreRoll (Opus tracks, a stream's "codec_delay"), Colour,
// DiscardPadding, CueRelativePosition, CueDuration.
constexpr uint64_t kDocTypeVersion4 = 4;
constexpr uint64_t kDocTypeReadVersion = 2;

// The segment's size field: 5 bytes, holding "unknown" until the trailer
// writes the real size. 2^35 - 1 is the unknown marker of a 5-byte field.
constexpr int kSegmentSizeLength = 5;
constexpr uint64_t kSegmentUnknownSize = (uint64_t{1} << 35) - 1;

// What the head takes from the host's format-level options.
struct CHeadOptions {
    // Data bytes of the Void that reserves room for the main seek head and
    // the Cues.
    uint64_t reserved_space = 4096;
    std::optional<int64_t> date_utc; // seconds since 1970; the clock's without it
    std::string title;               // the segment's Title, UTF-8; empty: none
    bool colour = false;             // a track has a Colour element (DocTypeVersion 4)
};

// One timecode unit is 1 ms.
constexpr uint64_t kTimecodeScaleNs = 1000000;

// WritingApp: this plug-in and its version.
constexpr const char *kWritingApp = "matroskaenc " MATROSKAENC_VERSION;

// Writes the EBML head, the segment header (size unknown), the reserved
// Void and Info at the output's position and fills in their places in
// `layout`. Info carries a Duration placeholder only when the output can
// seek back to it; the doc type version follows the output's streams.
void write_file_head(libebml::IOCallback &io, const HostFormatContext &context, EDocKind kind,
                     bool seekable, const CHeadOptions &options, CSegmentLayout &layout);

#endif
