// The colour of a VP9 stream, as a VP codec configuration record states it:
// bit depth, chroma subsampling, range and the colour description (a value
// VP9 or ITU-T H.273 does not define is left out; the configuration builder
// refuses the record). A codec-feature list names no colour.
#include "codecs/bitstream/h273_codes.h"
#include "codecs/codec_private.h"
#include "codecs/video_colour.h"
#include "codecs/vp_codec_record.h"

namespace {

// The bit depths of VP9.
constexpr uint8_t kVp9BitDepths[] = {8, 10, 12};

void add_bit_depth(uint8_t depth, CVideoColour &colour)
{
    for (const uint8_t known : kVp9BitDepths) {
        if (depth == known) {
            colour.bits_per_channel = depth;
        }
    }
}

void add_chroma(uint8_t subsampling, CVideoColour &colour)
{
    switch (subsampling) {
    case kVpChroma420Vertical:
        colour.chroma_subsampling_horz = 1;
        colour.chroma_subsampling_vert = 1;
        colour.chroma_siting_horz = kChromaSitingCollocated;
        colour.chroma_siting_vert = kChromaSitingHalf;
        break;
    case kVpChroma420Collocated:
        colour.chroma_subsampling_horz = 1;
        colour.chroma_subsampling_vert = 1;
        colour.chroma_siting_horz = kChromaSitingCollocated;
        colour.chroma_siting_vert = kChromaSitingCollocated;
        break;
    case kVpChroma422:
        colour.chroma_subsampling_horz = 1;
        colour.chroma_subsampling_vert = 0;
        break;
    case kVpChroma444:
        colour.chroma_subsampling_horz = 0;
        colour.chroma_subsampling_vert = 0;
        break;
    default:
        break;
    }
}

} // namespace

std::optional<CVideoColour> read_vp9_colour(const HostCodecContext &codec)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || !is_vp_codec_record(config, size) || size < kVpRecordSize ||
        config[0] != kVpRecordVersion) {
        return std::nullopt;
    }
    CVideoColour colour;
    const uint8_t depth = config[kVpRecordDepthAt];
    add_bit_depth(static_cast<uint8_t>(depth >> kVpRecordDepthShift), colour);
    add_chroma(depth >> kVpRecordChromaShift & kVpRecordChromaMask, colour);
    colour.range = (depth & kVpRecordFullRangeBit) != 0 ? kColourRangeFull : kColourRangeBroadcast;
    colour.primaries = stated_h273_code(EH273Field::primaries, config[kVpRecordPrimariesAt]);
    colour.transfer_characteristics =
        stated_h273_code(EH273Field::transfer, config[kVpRecordTransferAt]);
    colour.matrix_coefficients = stated_h273_code(EH273Field::matrix, config[kVpRecordMatrixAt]);
    return colour;
}
