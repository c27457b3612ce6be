/*
 * Reads H.264 sequence and picture parameter sets bit by bit and keeps the latest of each
 * identifier. The syntax has no field offsets, so fields of no interest must still be decoded or
 * skipped at their exact length, or what follows is misread. parse_sps and parse_pps run their
 * helpers in stream order on one shared reader, and out-of-range values throw CInputError.
 * CH264ParameterSets stores the results, which slice header parsing later looks up by identifier.
 */
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

#include "tools/mkvmux/inputs/parsers/bit_reader.h"
#include "tools/mkvmux/inputs/parsers/vui_fields.h"

namespace {

constexpr uint32_t kMaxDimensionMbs = 1024; // 16384 pixels
constexpr int32_t kMacroblockSize = 16;
constexpr uint32_t kChroma444 = 3;
constexpr uint32_t kMaxLog2FrameNum = 16;
constexpr uint32_t kMaxLog2PocLsb = 16;
constexpr uint32_t kMaxPocType = 2;
constexpr uint32_t kMaxCpbCount = 32;
constexpr uint32_t kMaxSliceGroups = 8;
constexpr uint32_t kMaxRefIdx = 31;
constexpr uint32_t kMaxReorderFrames = 16;
constexpr uint32_t kSliceGroupMapExplicit = 6;
constexpr size_t kNalHeaderBits = 8;

CBitReader payload_reader(CByteView nal)
{
    CBitReader bits(nal.data(), nal.size(), CBitReader::EEscapes::nal);
    bits.skip(kNalHeaderBits);
    return bits;
}

bool has_chroma_fields(uint32_t profile)
{
    // These profiles code the chroma format, bit depths and scaling matrices in the SPS. For the
    // others parse_sps goes on with format 1, which is 4:2:0.
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

void skip_scaling_list(CBitReader &bits, int size)
{
    constexpr int32_t kMaxDelta = 127;
    // The list carries no length of its own, so its deltas have to be followed to find its end: a
    // next value of 0 stops the coding early. A first delta of -8 gives (8 - 8 + 256) % 256 = 0,
    // and the list ends after one code.
    int32_t last = 8;
    int32_t next = 8;
    for (int i = 0; i < size && next != 0; ++i) {
        const int32_t delta = bits.se();
        if (delta < -kMaxDelta - 1 || delta > kMaxDelta) {
            throw CInputError("SPS scaling list delta out of range");
        }
        // Adding 256 keeps the left side of % positive: last is at least 1 and delta at least
        // -128, so the sum is at least 129.
        next = (last + delta + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skip_hrd_parameters(CBitReader &bits)
{
    const uint32_t count = bits.ue_at_most(kMaxCpbCount - 1, "HRD CPB count") + 1;
    bits.skip(4 + 4); // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i < count; ++i) {
        bits.ue(); // bit_rate_value_minus1
        bits.ue(); // cpb_size_value_minus1
        bits.skip(1);
    }
    bits.skip(5 + 5 + 5 + 5); // delay and offset lengths
}

// The VUI: aspect ratio, timing and the reorder limit; the fields between
// them are skipped.
void read_vui(CBitReader &bits, CSpsInfo &info)
{
    read_vui_start(bits, info.sar_num, info.sar_den);
    if (bits.flag()) {
        CVuiTiming timing;
        // The timing is gathered in a local and stored after its last field, so a VUI that ends
        // within it leaves info.timing as it was.
        timing.num_units_in_tick = bits.bits(32);
        timing.time_scale = bits.bits(32);
        timing.fixed_frame_rate = bits.flag();
        timing.present = true;
        info.timing = timing;
    }
    const bool nal_hrd = bits.flag();
    if (nal_hrd) {
        skip_hrd_parameters(bits);
    }
    const bool vcl_hrd = bits.flag();
    if (vcl_hrd) {
        skip_hrd_parameters(bits);
    }
    // This flag is coded once, after both HRD blocks, if either of them is present.
    if (nal_hrd || vcl_hrd) {
        bits.skip(1); // low_delay_hrd
    }
    bits.skip(1); // pic_struct_present
    if (bits.flag()) {
        bits.skip(1); // motion vectors over picture boundaries
        bits.ue();    // max bytes per picture
        bits.ue();    // max bits per macroblock
        bits.ue();    // horizontal motion vector length
        bits.ue();    // vertical motion vector length
        // Stored only once max_dec_frame_buffering has been read too, so has_reorder_limit stays
        // unset when the data ends between them.
        const uint32_t reorder = bits.ue_at_most(kMaxReorderFrames, "SPS reorder frames");
        bits.ue(); // max_dec_frame_buffering
        info.max_num_reorder_frames = reorder;
        info.has_reorder_limit = true;
    }
}

void read_picture_order_fields(CBitReader &bits, CSpsInfo &info)
{
    // Coded minus 4: a coded 0 means 4 bits, and the limit of 12 means 16. Slice headers read
    // frame_num with this width.
    info.log2_max_frame_num = bits.ue_at_most(kMaxLog2FrameNum - 4, "SPS frame number size") + 4;
    info.poc_type = bits.ue_at_most(kMaxPocType, "SPS picture order count type");
    if (info.poc_type == 0) {
        info.log2_max_poc_lsb = bits.ue_at_most(kMaxLog2PocLsb - 4, "SPS picture order size") + 4;
    } else if (info.poc_type == 1) {
        info.delta_pic_order_always_zero = bits.flag();
        info.offset_for_non_ref_pic = bits.se();
        info.offset_for_top_to_bottom_field = bits.se();
        // The count is bounded before it sizes the vector, and each of its entries must be read to
        // reach the fields after them.
        const uint32_t cycle = bits.ue_at_most(kMaxPocCycle, "SPS picture order cycle");
        info.offsets_for_ref_frame.resize(cycle);
        for (int32_t &offset : info.offsets_for_ref_frame) {
            offset = bits.se();
        }
    }
}

void read_picture_size(CBitReader &bits, CSpsInfo &info, uint32_t chroma_format)
{
    const uint32_t width_mbs = bits.ue() + 1;
    const uint32_t height_units = bits.ue() + 1;
    info.frame_mbs_only = bits.flag();
    if (!info.frame_mbs_only) {
        info.mb_adaptive_frame_field = bits.flag();
    }
    bits.skip(1); // direct_8x8_inference
    uint32_t crop[4] = {0, 0, 0, 0};
    if (bits.flag()) {
        for (uint32_t &value : crop) {
            value = bits.ue_at_most(kMaxDimensionMbs * kMacroblockSize, "SPS cropping");
        }
    }
    // Checked before the signed arithmetic below, which then stays small: at most 1024 * 16 * 2 =
    // 32768 luma rows, less a crop of at most 4 * 32768.
    if (width_mbs > kMaxDimensionMbs || height_units > kMaxDimensionMbs) {
        throw CInputError("SPS picture size out of range");
    }
    info.width_mbs = width_mbs;
    info.height_map_units = height_units;
    // Without frame_mbs_only, a map unit covers two macroblock rows of the frame, and vertical
    // crop units double with it.
    const int32_t frame_factor = info.frame_mbs_only ? 1 : 2;
    const bool no_chroma = chroma_format == 0 || info.separate_colour_plane;
    // Crop offsets count in chroma samples: 4:2:0 and 4:2:2 halve the width, while only 4:2:0
    // halves the height. For 1920x1080 in 4:2:0 frames, 68 units give 1088 rows and a bottom crop
    // of 4 takes off 2 * 4. Coded as interlaced, 34 units give 34 * 16 * 2 = 1088 and a crop of 2
    // takes off 4 * 2.
    const int32_t crop_x = no_chroma || chroma_format == kChroma444 ? 1 : 2;
    const int32_t crop_y = (no_chroma || chroma_format != 1 ? 1 : 2) * frame_factor;
    info.width = static_cast<int32_t>(width_mbs) * kMacroblockSize -
                 crop_x * static_cast<int32_t>(crop[0] + crop[1]);
    info.height = static_cast<int32_t>(height_units) * kMacroblockSize * frame_factor -
                  crop_y * static_cast<int32_t>(crop[2] + crop[3]);
    if (info.width <= 0 || info.height <= 0) {
        throw CInputError("SPS cropping leaves no picture");
    }
}

void skip_slice_groups(CBitReader &bits, uint32_t groups)
{
    const uint32_t map_type = bits.ue_at_most(kSliceGroupMapExplicit, "PPS slice group map type");
    if (map_type == 0) {
        for (uint32_t i = 0; i < groups; ++i) {
            bits.ue(); // run_length_minus1
        }
    } else if (map_type == 2) {
        // The last group has no rectangle of its own; it takes what the others leave.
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
        // Finds Ceil(Log2(groups)), the width of one group id: 3 groups need 2 bits, 8 need 3.
        while ((1u << id_bits) < groups) {
            ++id_bits;
        }
        // units is coded minus 1, and one id follows for each map unit.
        bits.skip(static_cast<size_t>(units + 1) * static_cast<size_t>(id_bits));
    }
}

} // namespace

CSpsInfo parse_sps(CByteView nal)
{
    CBitReader bits = payload_reader(nal);
    const uint32_t profile = bits.bits(8);
    bits.skip(16); // constraint flags, level
    CSpsInfo info;
    info.id = bits.ue_at_most(kMaxSpsId, "SPS identifier");
    uint32_t chroma_format = 1;
    if (has_chroma_fields(profile)) {
        chroma_format = bits.ue_at_most(kChroma444, "SPS chroma format");
        if (chroma_format == kChroma444) {
            info.separate_colour_plane = bits.flag();
        }
        bits.ue(); // luma bit depth
        bits.ue(); // chroma bit depth
        bits.skip(1);
        if (bits.flag()) { // scaling matrices
            // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64; 4:4:4 has six of
            // the latter instead of two.
            const int lists = chroma_format == kChroma444 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                if (bits.flag()) {
                    skip_scaling_list(bits, i < 6 ? 16 : 64);
                }
            }
        }
    }
    // Separately coded planes are each treated as monochrome, so slice headers then carry no
    // chroma weights. Cropping still gets the coded format and checks the planes flag itself.
    info.chroma_array_type = info.separate_colour_plane ? 0 : chroma_format;
    read_picture_order_fields(bits, info);
    bits.ue(); // max_num_ref_frames
    info.gaps_in_frame_num_allowed = bits.flag();
    read_picture_size(bits, info, chroma_format);
    // Picture size and order fields are complete by now, so an error in the VUI costs only its own
    // later fields. Errors before this point leave parse_sps.
    if (bits.flag()) {
        try {
            read_vui(bits, info);
        } catch (const CInputError &) {
            // A VUI cut short still gives the fields it holds.
        }
    }
    return info;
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
    // Kept as coded, minus 1; parse_slice_header adds the 1 back.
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
        // Parsing comes first, so a unit that throws leaves the stored set in place. The parser
        // has bounded the identifier, which keeps the index within the array. Storing a set
        // destroys the earlier one with the same identifier, and pointers got from sps() or pps()
        // for it end there.
        auto info = std::make_unique<CSpsInfo>(parse_sps(nal));
        sps_[info->id] = std::move(info);
    } else if (type == kNalPps) {
        auto info = std::make_unique<CPpsInfo>(parse_pps(nal));
        pps_[info->id] = std::move(info);
    }
}
