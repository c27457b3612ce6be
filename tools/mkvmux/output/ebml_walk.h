// A small reader of the files mkvmux writes, for what it tells of them
// afterwards: element heads and leaf values inside a view of the file's
// bytes, each read only within the view (a head or value that does not fit
// reads as none).
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_EBML_WALK_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_EBML_WALK_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The element IDs read back, as written (length marker included).
namespace ebml_id {
constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kSeekId = 0x53AB;
constexpr uint32_t kSeekPosition = 0x53AC;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimecodeScale = 0x2AD7B1;
constexpr uint32_t kDuration = 0x4489;
constexpr uint32_t kDateUtc = 0x4461;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kCodecPrivate = 0x63A2;
constexpr uint32_t kCodecDelay = 0x56AA;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kAudio = 0xE1;
constexpr uint32_t kSamplingFrequency = 0xB5;
constexpr uint32_t kChannels = 0x9F;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kDiscardPadding = 0x75A2;
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kCuePoint = 0xBB;
constexpr uint32_t kCueTime = 0xB3;
constexpr uint32_t kCueTrackPositions = 0xB7;
constexpr uint32_t kCueClusterPosition = 0xF1;
} // namespace ebml_id

struct CEbmlElement {
    uint32_t id = 0;
    uint64_t offset = 0; // of the ID, in the view
    uint64_t head_size = 0;
    uint64_t size = 0;         // of the data; of an unknown size: to the view's end
    bool unknown_size = false; // the size field said "unknown"

    uint64_t data_offset() const { return offset + head_size; }
    uint64_t end() const { return data_offset() + size; }
};

// The element whose ID starts at `at`; false when no complete head is
// there or its data (of a known size) run past the view.
bool read_element(CByteView bytes, uint64_t at, CEbmlElement &element);
// The elements one after the other from `begin` to `end` (the view's end
// at most), up to the first that cannot be read.
std::vector<CEbmlElement> elements_between(CByteView bytes, uint64_t begin, uint64_t end);
// The children of a master element.
std::vector<CEbmlElement> children(CByteView bytes, const CEbmlElement &parent);
// The first child with this ID; false when there is none.
bool find_child(CByteView bytes, const CEbmlElement &parent, uint32_t id, CEbmlElement &child);

// Leaf values; an unsigned integer of more than 8 bytes, or a float of
// another size than 4 or 8, reads as 0.
uint64_t unsigned_value(CByteView bytes, const CEbmlElement &element);
double float_value(CByteView bytes, const CEbmlElement &element);
std::string string_value(CByteView bytes, const CEbmlElement &element);
CByteView data_of(CByteView bytes, const CEbmlElement &element);

#endif
