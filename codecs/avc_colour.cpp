// The colour of an H.264 stream: its first SPS and the HDR metadata of the
// SEI in an Annex-B configuration; a decoder configuration record holds
// its SPS only.
#include <vector>

#include "codecs/annex_b_units.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/h264_sps.h"
#include "codecs/bitstream/hdr_sei.h"
#include "codecs/bitstream/vui_colour.h"
#include "codecs/codec_private.h"
#include "codecs/video_colour.h"

namespace {

// A record: version 1, profile, compatibility, level, the length size,
// then the SPS count (low five bits) and each SPS behind its 2-byte length.
constexpr uint8_t kRecordVersion = 1;
constexpr size_t kRecordSpsCountAt = 5;
constexpr uint8_t kRecordSpsCountMask = 0x1F;
constexpr size_t kRecordFirstSpsAt = 6;
constexpr size_t kUnitLengthSize = 2;

struct CAvcUnits {
    CAnnexBUnit sps{nullptr, 0};
    std::vector<CAnnexBUnit> sei;
};

CAvcUnits annex_b_units(const uint8_t *config, size_t size)
{
    CAvcUnits units;
    CAnnexBUnits annex_b(config, size);
    CAnnexBUnit unit{};
    while (annex_b.next(unit)) {
        if (unit.size < kH264NalHeaderSize) {
            continue;
        }
        const uint8_t type = unit.data[0] & kH264NalTypeMask;
        if (type == kH264NalSps && units.sps.data == nullptr) {
            units.sps = unit;
        } else if (type == kH264NalSei) {
            units.sei.push_back(unit);
        }
    }
    return units;
}

CAnnexBUnit record_sps(const uint8_t *config, size_t size)
{
    if (size < kRecordFirstSpsAt + kUnitLengthSize || config[0] != kRecordVersion ||
        (config[kRecordSpsCountAt] & kRecordSpsCountMask) == 0) {
        return {nullptr, 0};
    }
    const size_t length = size_t{config[kRecordFirstSpsAt]} << 8 | config[kRecordFirstSpsAt + 1];
    const size_t at = kRecordFirstSpsAt + kUnitLengthSize;
    if (length > size - at) {
        return {nullptr, 0};
    }
    return {config + at, length};
}

std::optional<CVideoColour> sps_colour(const CAnnexBUnit &sps)
{
    if (sps.data == nullptr) {
        return std::nullopt;
    }
    try {
        const CH264SpsFields fields = parse_h264_sps(sps.data, sps.size);
        if (!fields.has_vui) {
            return std::nullopt;
        }
        return vui_colour(fields.vui, fields.chroma_format_idc, fields.bit_depth_luma_minus8);
    } catch (const CCodecError &) {
        return std::nullopt; // a configuration the stream's decoder may still take
    }
}

} // namespace

std::optional<CVideoColour> read_avc_colour(const HostCodecContext &codec)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        return std::nullopt;
    }
    CAvcUnits units;
    if (begins_with_start_code(config, size)) {
        units = annex_b_units(config, size);
    } else {
        units.sps = record_sps(config, size);
    }
    CVideoColour hdr;
    bool has_hdr = false;
    for (const CAnnexBUnit &sei : units.sei) {
        has_hdr = read_hdr_sei(sei.data, sei.size, kH264NalHeaderSize, hdr) || has_hdr;
    }
    return overlaid(sps_colour(units.sps), has_hdr ? std::optional(hdr) : std::nullopt);
}
