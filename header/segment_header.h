// Constants of the file's head: the EBML head, the segment header and the
// segment information.
#ifndef MATROSKAENC_HEADER_SEGMENT_HEADER_H
#define MATROSKAENC_HEADER_SEGMENT_HEADER_H

#include <cstdint>

constexpr const char *kWebmDescriptorName = "webm";
constexpr const char *kDocTypeWebm = "webm";
constexpr const char *kDocTypeMatroska = "matroska";
constexpr uint64_t kDocTypeVersion = 2;
// A file with CodecDelay and SeekPreRoll, elements of version 4 (Opus tracks).
constexpr uint64_t kDocTypeVersionWithCodecDelay = 4;
constexpr uint64_t kDocTypeReadVersion = 2;

// The segment's size field: 5 bytes, holding "unknown" until the trailer
// writes the real size. 2^35 - 1 is the unknown marker of a 5-byte field.
constexpr int kSegmentSizeLength = 5;
constexpr uint64_t kSegmentUnknownSize = (uint64_t{1} << 35) - 1;

// Data bytes of the Void that reserves room for the main seek head.
constexpr uint64_t kSeekHeadReservedSize = 4096;

// One timecode unit is 1 ms.
constexpr uint64_t kTimecodeScaleNs = 1000000;

constexpr const char *kWritingApp = "libmatroska built on Jun  9 2010 13:30:38";

#endif
