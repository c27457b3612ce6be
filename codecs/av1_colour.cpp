// The colour of an AV1 stream: its sequence header's color_config and the
// HDR metadata OBUs beside it, in a configuration record's configOBUs or
// among the OBUs the host gives.

#include "codecs/av1_config.h"
#include "codecs/bitstream/av1_metadata.h"
#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/av1_sequence_header.h"
#include "codecs/bitstream/h273_codes.h"
#include "codecs/codec_private.h"
#include "codecs/video_colour.h"

namespace {

constexpr const char *kObusName = "AV1 configuration";
constexpr uint64_t kBaseBitDepth = 8;
constexpr uint64_t kHighBitDepth = 10;
constexpr uint64_t kTwelveBitDepth = 12;
// chroma_sample_position of 4:2:0: unknown (0), vertical (1: left, between
// the rows), colocated (2: with the top-left luma sample).
constexpr uint8_t kChromaPositionVertical = 1;
constexpr uint8_t kChromaPositionColocated = 2;

void add_chroma(const CAv1SequenceHeader &header, CVideoColour &colour)
{
    // Monochrome has no chroma planes, so subsampling and siting stay unset.
    if (header.mono_chrome) {
        return;
    }
    colour.chroma_subsampling_horz = header.subsampling_x ? 1 : 0;
    colour.chroma_subsampling_vert = header.subsampling_y ? 1 : 0;
    // Siting is stated for 4:2:0 alone; 4:2:2 and 4:4:4 leave here with just their subsampling,
    // 1/0 and 0/0.
    if (!header.subsampling_x || !header.subsampling_y) {
        return;
    }
    if (header.chroma_sample_position == kChromaPositionVertical) {
        colour.chroma_siting_horz = kChromaSitingCollocated;
        colour.chroma_siting_vert = kChromaSitingHalf;
    } else if (header.chroma_sample_position == kChromaPositionColocated) {
        colour.chroma_siting_horz = kChromaSitingCollocated;
        colour.chroma_siting_vert = kChromaSitingCollocated;
    }
}

CVideoColour sequence_colour(const CAv1SequenceHeader &header)
{
    CVideoColour colour;
    // twelve_bit is tested first because a 12-bit stream has high_bitdepth set as well, and the
    // other order would report 10.
    colour.bits_per_channel = header.twelve_bit      ? kTwelveBitDepth
                              : header.high_bitdepth ? kHighBitDepth
                                                     : kBaseBitDepth;
    add_chroma(header, colour);
    colour.range = header.color_range ? kColourRangeFull : kColourRangeBroadcast;
    if (header.color_description_present) {
        colour.primaries = stated_h273_code(EH273Field::primaries, header.color_primaries);
        colour.transfer_characteristics =
            stated_h273_code(EH273Field::transfer, header.transfer_characteristics);
        colour.matrix_coefficients =
            stated_h273_code(EH273Field::matrix, header.matrix_coefficients);
    }
    return colour;
}

} // namespace

// Walks the OBUs once, gathering into one colour what the first sequence header and the metadata
// OBUs state. Gives nullopt when there is no configuration or when nothing in it counts as a
// colour description.
std::optional<CVideoColour> read_av1_colour(const HostCodecContext &codec)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        return std::nullopt;
    }
    // A record's OBUs begin after its fixed header, bare OBUs at byte 0. A record no longer than
    // that header skips the loop and gives nullopt.
    const size_t first = (config[0] & kAv1RecordMarkerBit) != 0 ? kAv1RecordHeaderSize : 0;
    CVideoColour colour;
    bool described = false;
    bool has_sequence = false;
    for (size_t at = first; at < size;) {
        const CAv1Obu obu = read_av1_obu(config, size, at, kObusName);
        const uint8_t *payload = config + at + obu.payload_at;
        if (obu.type == kAv1ObuSequenceHeader && !has_sequence) {
            const CAv1SequenceHeader header = parse_av1_sequence_header(payload, obu.payload_size);
            // Metadata OBUs may come before the sequence header, so its values are laid under
            // those already gathered instead of replacing them.
            CVideoColour stated = sequence_colour(header);
            // The metadata read so far stays.
            stated.overlay(colour);
            colour = stated;
            has_sequence = true;
            // Bit depth, subsampling and limited range do not count as a description: a 10-bit
            // 4:2:0 stream with no colour description, full range or HDR metadata ends in nullopt.
            described = described || header.color_description_present || header.color_range;
        } else if (obu.type == kAv1ObuMetadata) {
            // The call stands left of the || so that it runs even when described is already true;
            // swapped, later metadata would be skipped.
            described = read_av1_hdr_metadata(payload, obu.payload_size, colour) || described;
        }
        at += obu.total_size;
    }
    if (!described) {
        return std::nullopt;
    }
    return colour;
}
