// AV1 in the low-overhead form of IVF frames and .obu files: OBUs and the
// fields of a sequence header a demuxer needs (picture size, timing), read
// by the codecs' readers (codecs/bitstream/), and of a frame header (a
// shown key frame or not).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_AV1_OBU_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_AV1_OBU_H

#include <cstddef>
#include <cstdint>

#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/colour_fields.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

constexpr uint8_t kObuSequenceHeader = kAv1ObuSequenceHeader;
constexpr uint8_t kObuTemporalDelimiter = kAv1ObuTemporalDelimiter;
constexpr uint8_t kObuFrameHeader = kAv1ObuFrameHeader;
constexpr uint8_t kObuFrame = kAv1ObuFrame;

struct CObu {
    uint8_t type = 0;
    uint8_t spatial_id = 0;
    size_t begin = 0;   // offset of the OBU header
    size_t payload = 0; // offset of the payload
    size_t end = 0;     // one past the payload
};

// How OBUs of a stream are delimited.
enum class EObuSizes {
    optional, // an OBU without a size field runs to the end of the bytes
    required, // a low-overhead OBU stream: every OBU has one
};

// Reads the OBU at offset. Throws CInputError for a forbidden bit, a
// missing size field where it is required, a size that does not end or an
// OBU that runs past the end.
CObu read_obu(CByteView bytes, size_t offset, EObuSizes sizes = EObuSizes::optional);
// Bytes of the OBU that head begins with, its header and size field
// included, as its size field says (the payload need not be in head, whose
// first kMaxObuHeadSize bytes are enough). Throws CInputError as read_obu
// does for its header.
constexpr size_t kMaxObuHeadSize = 10;
uint64_t sized_obu_length(CByteView head);

struct CAv1SequenceInfo {
    uint32_t profile = 0;
    bool reduced_still_picture_header = false;
    int32_t width = 0;
    int32_t height = 0;
    // One picture per ticks / time_scale seconds, when the stream says so.
    bool constant_rate = false;
    uint64_t time_scale = 0;
    uint64_t ticks_per_picture = 0;
};

// Reads a sequence header OBU's payload; throws CInputError when it cannot.
CAv1SequenceInfo parse_av1_sequence_header(CByteView payload);
// True when a frame or frame header OBU's payload starts a shown key frame.
bool is_shown_av1_key_frame(CByteView payload, const CAv1SequenceInfo &sequence);

// A temporal unit (the OBUs of one time): whether a decoder can start at
// it (it holds a sequence header and its first frame is a shown key
// frame), and where its sequence header OBU lies (begin == end: none).
struct CAv1TemporalUnit {
    bool key = false;
    size_t sequence_begin = 0;
    size_t sequence_end = 0;
};
// Reads the OBUs of a temporal unit; a sequence header in it replaces
// `sequence`. Throws CInputError as read_obu does.
CAv1TemporalUnit read_av1_temporal_unit(CByteView unit, CAv1SequenceInfo &sequence,
                                        bool &has_sequence);

// The HDR metadata of the metadata OBUs in a temporal unit (the content
// light level and mastering display of its key frame), read into colour;
// true when it held any. An OBU that cannot be read ends the walk.
bool read_av1_unit_hdr_metadata(CByteView unit, CVideoColour &colour);

#endif
