#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

#include "codecs/bitstream/codec_error.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr uint32_t kMaxDimensionMbs = 1024; // 16384 pixels
constexpr uint32_t kMaxSliceGroups = 8;
constexpr uint32_t kMaxRefIdx = 31;
constexpr uint32_t kSliceGroupMapExplicit = 6;
constexpr size_t kNalHeaderBits = 8;

CBitReader payload_reader(CByteView nal)
{
    CBitReader bits(nal.data(), nal.size(), CBitReader::EEscapes::nal);
    bits.skip(kNalHeaderBits);
    return bits;
}

void skip_slice_groups(CBitReader &bits, uint32_t groups)
{
    const uint32_t map_type = bits.ue_at_most(kSliceGroupMapExplicit, "PPS slice group map type");
    if (map_type == 0) {
        for (uint32_t i = 0; i < groups; ++i) {
            bits.ue(); // run_length_minus1
        }
    } else if (map_type == 2) {
        for (uint32_t i = 0; i + 1 < groups; ++i) {
            bits.ue(); // top_left
            bits.ue(); // bottom_right
        }
    } else if (map_type >= 3 && map_type <= 5) {
        bits.skip(1); // change direction
        bits.ue();    // change rate
    } else if (map_type == kSliceGroupMapExplicit) {
        const uint32_t units = bits.ue_at_most(kMaxDimensionMbs * kMaxDimensionMbs, "PPS map size");
        int id_bits = 0;
        while ((1u << id_bits) < groups) {
            ++id_bits;
        }
        bits.skip(static_cast<size_t>(units + 1) * static_cast<size_t>(id_bits));
    }
}

} // namespace

CSpsInfo parse_sps(CByteView nal)
{
    try {
        return parse_h264_sps(nal.data(), nal.size());
    } catch (const CCodecError &error) {
        throw CInputError(error.what());
    }
}

CPpsInfo parse_pps(CByteView nal)
{
    CBitReader bits = payload_reader(nal);
    CPpsInfo info;
    info.id = bits.ue_at_most(kMaxPpsId, "PPS identifier");
    info.sps_id = bits.ue_at_most(kMaxSpsId, "PPS's SPS identifier");
    bits.skip(1); // entropy_coding_mode
    info.bottom_field_pic_order_in_frame_present = bits.flag();
    const uint32_t groups = bits.ue_at_most(kMaxSliceGroups - 1, "PPS slice groups") + 1;
    if (groups > 1) {
        skip_slice_groups(bits, groups);
    }
    info.num_ref_idx_default[0] = bits.ue_at_most(kMaxRefIdx, "PPS reference count");
    info.num_ref_idx_default[1] = bits.ue_at_most(kMaxRefIdx, "PPS reference count");
    info.weighted_pred = bits.flag();
    info.weighted_bipred_idc = bits.bits(2);
    bits.se(); // pic_init_qp
    bits.se(); // pic_init_qs
    bits.se(); // chroma_qp_index_offset
    bits.skip(1 + 1);
    info.redundant_pic_cnt_present = bits.flag();
    return info;
}

void CH264ParameterSets::add(uint8_t type, CByteView nal)
{
    if (type == kNalSps) {
        auto info = std::make_unique<CSpsInfo>(parse_sps(nal));
        sps_[info->id] = std::move(info);
    } else if (type == kNalPps) {
        auto info = std::make_unique<CPpsInfo>(parse_pps(nal));
        pps_[info->id] = std::move(info);
    }
}
