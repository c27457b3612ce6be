#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"

#include <algorithm>

#include "tools/mkvmux/inputs/parsers/bit_reader.h"
#include "tools/mkvmux/inputs/parsers/vui_fields.h"

namespace {

constexpr size_t kNalHeaderBits = 16;
constexpr size_t kGeneralProfileBits = 88;
constexpr size_t kLevelBits = 8;
constexpr uint32_t kMaxSubLayersMinus1 = 6;
constexpr uint32_t kMaxSubLayerSlots = 8;
constexpr uint32_t kChroma444 = 3;
constexpr uint32_t kMaxDimension = 16888;
constexpr uint32_t kMaxLog2PocLsbMinus4 = 12;
constexpr uint32_t kMaxReorder = 16;
constexpr uint32_t kMaxShortTermSets = 64;
constexpr uint32_t kMaxDeltaPocs = 16;
constexpr uint32_t kMaxLongTermSps = 32;
constexpr uint32_t kMaxLayerSets = 1023;
constexpr uint32_t kMaxLayerId = 63;
constexpr int kScalingSizes = 4;
constexpr int kScalingMatrices = 6;
constexpr int kMaxScalingCoefficients = 64;

CBitReader payload_reader(CByteView nal)
{
    CBitReader bits(nal.data(), nal.size(), CBitReader::EEscapes::nal);
    bits.skip(kNalHeaderBits);
    return bits;
}

void skip_profile_tier_level(CBitReader &bits, uint32_t sub_layers_minus1)
{
    bits.skip(kGeneralProfileBits + kLevelBits);
    bool profile_present[kMaxSubLayerSlots] = {};
    bool level_present[kMaxSubLayerSlots] = {};
    for (uint32_t i = 0; i < sub_layers_minus1; ++i) {
        profile_present[i] = bits.flag();
        level_present[i] = bits.flag();
    }
    if (sub_layers_minus1 > 0) {
        bits.skip(2 * (kMaxSubLayerSlots - sub_layers_minus1));
    }
    for (uint32_t i = 0; i < sub_layers_minus1; ++i) {
        bits.skip((profile_present[i] ? kGeneralProfileBits : 0) +
                  (level_present[i] ? kLevelBits : 0));
    }
}

// The last max_num_reorder of the sub-layer ordering info.
uint32_t read_ordering_info(CBitReader &bits, uint32_t sub_layers_minus1)
{
    const bool every_layer = bits.flag();
    uint32_t reorder = 0;
    for (uint32_t i = every_layer ? 0 : sub_layers_minus1; i <= sub_layers_minus1; ++i) {
        bits.ue(); // max_dec_pic_buffering_minus1
        reorder = bits.ue_at_most(kMaxReorder, "HEVC reorder count");
        bits.ue(); // max_latency_increase_plus1
    }
    return reorder;
}

void skip_scaling_list_data(CBitReader &bits)
{
    for (int size = 0; size < kScalingSizes; ++size) {
        for (int matrix = 0; matrix < kScalingMatrices; matrix += size == 3 ? 3 : 1) {
            if (!bits.flag()) {
                bits.ue(); // scaling_list_pred_matrix_id_delta
                continue;
            }
            const int coefficients = std::min(kMaxScalingCoefficients, 1 << (4 + (size << 1)));
            if (size > 1) {
                bits.se(); // dc coefficient
            }
            for (int i = 0; i < coefficients; ++i) {
                bits.se();
            }
        }
    }
}

// The short-term reference picture sets of an SPS; each set's delta count
// is needed by the sets predicted from it.
void skip_short_term_sets(CBitReader &bits, uint32_t count)
{
    uint32_t deltas[kMaxShortTermSets] = {};
    for (uint32_t index = 0; index < count; ++index) {
        if (index != 0 && bits.flag()) { // predicted from the set before
            bits.skip(1);                // delta_rps_sign
            bits.ue();                   // abs_delta_rps_minus1
            uint32_t kept = 0;
            for (uint32_t j = 0; j <= deltas[index - 1]; ++j) {
                const bool used = bits.flag();
                if (used || bits.flag()) {
                    ++kept;
                }
            }
            if (kept > kMaxDeltaPocs) {
                throw CInputError("HEVC reference picture set too large");
            }
            deltas[index] = kept;
            continue;
        }
        const uint32_t negative = bits.ue_at_most(kMaxDeltaPocs, "HEVC reference pictures");
        const uint32_t positive = bits.ue_at_most(kMaxDeltaPocs, "HEVC reference pictures");
        if (negative + positive > kMaxDeltaPocs) {
            throw CInputError("HEVC reference picture set too large");
        }
        for (uint32_t j = 0; j < negative + positive; ++j) {
            bits.ue(); // delta_poc_minus1
            bits.skip(1);
        }
        deltas[index] = negative + positive;
    }
}

CHevcTiming read_timing(CBitReader &bits)
{
    CHevcTiming timing;
    timing.num_units_in_tick = bits.bits(32);
    timing.time_scale = bits.bits(32);
    timing.present = true;
    return timing;
}

// The VUI up to its timing.
void read_vui(CBitReader &bits, CHevcSpsInfo &info)
{
    read_vui_start(bits, info.sar_num, info.sar_den);
    bits.skip(1 + 1 + 1); // neutral chroma, field_seq, frame_field_info
    if (bits.flag()) {    // default display window
        for (int i = 0; i < 4; ++i) {
            bits.ue();
        }
    }
    if (bits.flag()) {
        info.timing = read_timing(bits);
    }
}

void read_picture_size(CBitReader &bits, CHevcSpsInfo &info, uint32_t chroma_format)
{
    const uint32_t width = bits.ue_at_most(kMaxDimension, "HEVC picture width");
    const uint32_t height = bits.ue_at_most(kMaxDimension, "HEVC picture height");
    uint32_t window[4] = {0, 0, 0, 0}; // left, right, top, bottom
    if (bits.flag()) {
        for (uint32_t &offset : window) {
            offset = bits.ue_at_most(kMaxDimension, "HEVC conformance window");
        }
    }
    const bool single_plane = chroma_format == 0 || info.separate_colour_plane;
    const int64_t unit_x = single_plane || chroma_format == kChroma444 ? 1 : 2;
    const int64_t unit_y = !single_plane && chroma_format == 1 ? 2 : 1;
    const int64_t cropped_width = int64_t{width} - unit_x * (int64_t{window[0]} + window[1]);
    const int64_t cropped_height = int64_t{height} - unit_y * (int64_t{window[2]} + window[3]);
    if (cropped_width <= 0 || cropped_height <= 0) {
        throw CInputError("HEVC SPS has no picture size");
    }
    info.width = static_cast<int32_t>(cropped_width);
    info.height = static_cast<int32_t>(cropped_height);
}

} // namespace

CHevcNalHeader hevc_nal_header(CByteView nal)
{
    CHevcNalHeader header;
    const uint32_t value = nal.be16(0);
    header.type = static_cast<uint8_t>((value >> 9) & 0x3F);
    header.layer_id = static_cast<uint8_t>((value >> 3) & 0x3F);
    header.temporal_id = static_cast<uint8_t>((value & 0x07) == 0 ? 0 : (value & 0x07) - 1);
    return header;
}

CHevcTiming parse_hevc_vps_timing(CByteView nal)
{
    CBitReader bits = payload_reader(nal);
    bits.skip(4 + 1 + 1 + 6); // id, base layer flags, max layers
    const uint32_t sub_layers_minus1 = bits.bits(3);
    if (sub_layers_minus1 > kMaxSubLayersMinus1) {
        throw CInputError("HEVC VPS sub-layer count out of range");
    }
    bits.skip(1 + 16); // temporal id nesting, reserved
    skip_profile_tier_level(bits, sub_layers_minus1);
    read_ordering_info(bits, sub_layers_minus1);
    const uint32_t max_layer_id = bits.bits(6);
    const uint32_t layer_sets = bits.ue_at_most(kMaxLayerSets, "HEVC VPS layer sets");
    if (max_layer_id > kMaxLayerId) {
        throw CInputError("HEVC VPS layer identifier out of range");
    }
    bits.skip(static_cast<size_t>(layer_sets) * (max_layer_id + 1));
    return bits.flag() ? read_timing(bits) : CHevcTiming();
}

CHevcSpsInfo parse_hevc_sps(CByteView nal)
{
    CBitReader bits = payload_reader(nal);
    bits.skip(4); // VPS id
    const uint32_t sub_layers_minus1 = bits.bits(3);
    if (sub_layers_minus1 > kMaxSubLayersMinus1) {
        throw CInputError("HEVC SPS sub-layer count out of range");
    }
    bits.skip(1);
    skip_profile_tier_level(bits, sub_layers_minus1);
    CHevcSpsInfo info;
    info.id = bits.ue_at_most(kMaxHevcSpsId, "HEVC SPS identifier");
    const uint32_t chroma_format = bits.ue_at_most(kChroma444, "HEVC chroma format");
    if (chroma_format == kChroma444) {
        info.separate_colour_plane = bits.flag();
    }
    read_picture_size(bits, info, chroma_format);
    bits.ue(); // luma bit depth
    bits.ue(); // chroma bit depth
    info.log2_max_poc_lsb = bits.ue_at_most(kMaxLog2PocLsbMinus4, "HEVC order count size") + 4;
    info.max_num_reorder = read_ordering_info(bits, sub_layers_minus1);
    for (int i = 0; i < 6; ++i) {
        bits.ue(); // coding and transform block sizes, hierarchy depths
    }
    if (bits.flag() && bits.flag()) { // scaling lists, given in the SPS
        skip_scaling_list_data(bits);
    }
    bits.skip(1 + 1);  // amp, sample adaptive offset
    if (bits.flag()) { // PCM
        bits.skip(4 + 4);
        bits.ue();
        bits.ue();
        bits.skip(1);
    }
    skip_short_term_sets(bits, bits.ue_at_most(kMaxShortTermSets, "HEVC reference picture sets"));
    if (bits.flag()) { // long-term reference pictures
        const uint32_t count = bits.ue_at_most(kMaxLongTermSps, "HEVC long-term pictures");
        bits.skip(static_cast<size_t>(count) * (info.log2_max_poc_lsb + 1));
    }
    bits.skip(1 + 1); // temporal MVP, strong intra smoothing
    if (bits.flag()) {
        try {
            read_vui(bits, info);
        } catch (const CInputError &) {
            // A VUI cut short still gives the fields it holds.
        }
    }
    return info;
}

CHevcPpsInfo parse_hevc_pps(CByteView nal)
{
    CBitReader bits = payload_reader(nal);
    CHevcPpsInfo info;
    info.id = bits.ue_at_most(kMaxHevcPpsId, "HEVC PPS identifier");
    info.sps_id = bits.ue_at_most(kMaxHevcSpsId, "HEVC PPS's SPS identifier");
    info.dependent_slice_segments_enabled = bits.flag();
    info.output_flag_present = bits.flag();
    info.num_extra_slice_header_bits = bits.bits(3);
    return info;
}

void CHevcParameterSets::add(uint8_t type, CByteView nal)
{
    if (type == kHevcSps) {
        auto info = std::make_unique<CHevcSpsInfo>(parse_hevc_sps(nal));
        sps_[info->id] = std::move(info);
    } else if (type == kHevcPps) {
        auto info = std::make_unique<CHevcPpsInfo>(parse_hevc_pps(nal));
        pps_[info->id] = std::move(info);
    }
}

bool starts_hevc_picture(CByteView nal)
{
    return nal.size() > 2 && (nal.u8(2) & 0x80) != 0;
}

CHevcSliceHeader parse_hevc_slice_header(CByteView nal, const CHevcParameterSets &sets)
{
    CBitReader bits = payload_reader(nal);
    CHevcSliceHeader header;
    header.nal = hevc_nal_header(nal);
    header.first_in_picture = bits.flag();
    if (!header.first_in_picture) {
        throw CInputError("HEVC slice segment is not the first of its picture");
    }
    if (is_hevc_irap(header.nal.type)) {
        bits.skip(1); // no_output_of_prior_pics
    }
    const CHevcPpsInfo *pps = sets.pps(bits.ue_at_most(kMaxHevcPpsId, "HEVC slice's PPS"));
    const CHevcSpsInfo *sps = pps != nullptr ? sets.sps(pps->sps_id) : nullptr;
    if (sps == nullptr) {
        throw CInputError("slice refers to a parameter set the stream has not given");
    }
    header.sps = sps;
    bits.skip(pps->num_extra_slice_header_bits);
    bits.ue(); // slice_type
    if (pps->output_flag_present) {
        bits.skip(1);
    }
    if (sps->separate_colour_plane) {
        bits.skip(2);
    }
    if (!is_hevc_idr(header.nal.type)) {
        header.poc_lsb = bits.bits(static_cast<int>(sps->log2_max_poc_lsb));
    }
    return header;
}
