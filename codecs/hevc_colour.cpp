// The colour of an HEVC stream: its first SPS (of the base layer) and the
// HDR metadata of its prefix SEI, in an Annex-B configuration or in the
// arrays of a decoder configuration record.
#include <vector>

#include "codecs/annex_b_units.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/hdr_sei.h"
#include "codecs/bitstream/hevc_parameter_sets.h"
#include "codecs/bitstream/vui_colour.h"
#include "codecs/codec_private.h"
#include "codecs/hevc_config.h"
#include "codecs/hevc_record_units.h"
#include "codecs/video_colour.h"

namespace {

struct CHevcUnits {
    CAnnexBUnit sps{nullptr, 0};
    std::vector<CAnnexBUnit> prefix_sei;
};

void keep(CHevcUnits &units, uint8_t type, const uint8_t *data, size_t size)
{
    if (size < kHevcNalHeaderSize) {
        return;
    }
    if (type == kHevcNalSps && units.sps.data == nullptr &&
        read_hevc_nal_header(data, size).layer_id == 0) {
        units.sps = {data, size};
    } else if (type == kHevcNalPrefixSei) {
        units.prefix_sei.push_back({data, size});
    }
}

CHevcUnits units_of(const uint8_t *config, size_t size)
{
    CHevcUnits units;
    if (hevc_config_is_annex_b(config, size)) {
        CAnnexBUnits annex_b(config, size);
        CAnnexBUnit unit{};
        while (annex_b.next(unit)) {
            if (unit.size >= kHevcNalHeaderSize) {
                keep(units, read_hevc_nal_header(unit.data, unit.size).type, unit.data, unit.size);
            }
        }
    } else if (size >= kHevcRecordFixedSize) {
        CHevcRecordUnits record(config, size);
        CHevcRecordUnit unit{};
        while (record.next(unit)) {
            keep(units, unit.type, unit.data, unit.size);
        }
    }
    return units;
}

// What the SPS states; nothing when it describes no colour or its VUI
// cannot be reached.
std::optional<CVideoColour> sps_colour(const CAnnexBUnit &sps)
{
    if (sps.data == nullptr) {
        return std::nullopt;
    }
    try {
        const CHevcSpsFields fields = parse_hevc_sps(sps.data, sps.size, EHevcSpsPart::whole);
        if (!fields.has_vui) {
            return std::nullopt;
        }
        return vui_colour(fields.vui, fields.chroma_format_idc, fields.bit_depth_luma_minus8);
    } catch (const CCodecError &) {
        return std::nullopt; // the configuration builder says what is wrong
    }
}

} // namespace

std::optional<CVideoColour> read_hevc_colour(const HostCodecContext &codec)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        return std::nullopt;
    }
    const CHevcUnits units = units_of(config, size);
    CVideoColour hdr;
    bool has_hdr = false;
    for (const CAnnexBUnit &sei : units.prefix_sei) {
        has_hdr = read_hdr_sei(sei.data, sei.size, kHevcNalHeaderSize, hdr) || has_hdr;
    }
    return overlaid(sps_colour(units.sps), has_hdr ? std::optional(hdr) : std::nullopt);
}
