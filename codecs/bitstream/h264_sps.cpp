/*
 * Decodes one SPS NAL unit, header byte included, into a CH264SpsFields. parse_h264_sps creates
 * one reader and passes it by reference through the helpers, each picking up at the bit where the
 * previous one stopped, so fields that are not kept must still be consumed and the calls cannot be
 * reordered. Earlier fields steer later ones: the profile decides whether chroma fields are coded,
 * and the chroma format sets the number of scaling lists and the cropping units. Values out of
 * range raise a CCodecError.
 */
#include "codecs/bitstream/h264_sps.h"

#include "codecs/bitstream/bit_reader.h"
#include "codecs/bitstream/codec_error.h"

namespace {

constexpr const char *kSpsName = "H.264 SPS";

constexpr uint32_t kMaxDimensionMbs = 1024; // 16384 pixels
constexpr int32_t kMacroblockSize = 16;
constexpr uint32_t kChroma444 = 3;
constexpr uint32_t kMaxBitDepthMinus8 = 6;
constexpr uint32_t kMaxLog2FrameNum = 16;
constexpr uint32_t kMaxLog2PocLsb = 16;
constexpr uint32_t kMaxPocType = 2;
constexpr uint32_t kMaxCpbCount = 32;
constexpr uint32_t kMaxReorderFrames = 16;
constexpr int32_t kMaxScalingDelta = 127;
constexpr size_t kNalHeaderBits = 8;

// The reader points into nal rather than copying it, so the bytes must outlive the returned
// reader.
CBoundedBitReader payload_reader(const uint8_t *nal, size_t size)
{
    CBoundedBitReader bits(nal, size, CBoundedBitReader::EEscapes::nal, kSpsName);
    bits.skip(kNalHeaderBits);
    return bits;
}

// The profiles whose SPS codes the chroma format, bit depths and scaling
// matrices.
bool has_chroma_fields(uint32_t profile)
{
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
    // For other profiles the next bits are already the frame number size, and the chroma format
    // and luma depth keep their defaults, 4:2:0 and 8 bits.
    default:
        return false;
    }
}

// The deltas have variable length, so the list must be decoded to find its end. A next value of 0
// means no more deltas are coded: a first delta of -8 gives (8 - 8 + 256) % 256 = 0 and stops
// after one code.
void skip_scaling_list(CBoundedBitReader &bits, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int i = 0; i < size && next != 0; ++i) {
        const int32_t delta = bits.se();
        if (delta < -kMaxScalingDelta - 1 || delta > kMaxScalingDelta) {
            refuse_codec_bytes("H.264 SPS scaling list delta is out of range.");
        }
        // Adding 256 keeps the dividend from going negative: 8 with a delta of -128 gives 136.
        next = (last + delta + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skip_hrd_parameters(CBoundedBitReader &bits)
{
    // The count is coded minus one, so codes 0 to 31 mean 1 to 32 entries.
    const uint32_t count = bits.ue_at_most(kMaxCpbCount - 1, "H.264 HRD CPB count") + 1;
    bits.skip(4 + 4); // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i < count; ++i) {
        bits.ue(); // bit_rate_value_minus1
        bits.ue(); // cpb_size_value_minus1
        bits.skip(1);
    }
    bits.skip(5 + 5 + 5 + 5); // delay and offset lengths
}

// The VUI: aspect ratio and colour, timing and the reorder limit; the
// fields between them are skipped.
void read_vui(CBoundedBitReader &bits, CH264SpsFields &sps)
{
    read_vui_start(bits, sps.vui);
    if (bits.flag()) {
        CH264Timing timing;
        timing.num_units_in_tick = bits.bits(32);
        timing.time_scale = bits.bits(32);
        timing.fixed_frame_rate = bits.flag();
        timing.present = true;
        // Stored only once all three fields are read, so a VUI that ends among them leaves the
        // timing not present.
        sps.timing = timing;
    }
    const bool nal_hrd = bits.flag();
    if (nal_hrd) {
        skip_hrd_parameters(bits);
    }
    const bool vcl_hrd = bits.flag();
    if (vcl_hrd) {
        skip_hrd_parameters(bits);
    }
    // This flag is coded once, even when both HRD sets are there.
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
        const uint32_t reorder = bits.ue_at_most(kMaxReorderFrames, "H.264 SPS reorder frames");
        bits.ue(); // max_dec_frame_buffering
        // Set after the last field of the restriction, so a truncated one states no limit.
        sps.max_num_reorder_frames = reorder;
        sps.has_reorder_limit = true;
    }
}

void read_chroma_fields(CBoundedBitReader &bits, CH264SpsFields &sps)
{
    sps.chroma_format_idc = bits.ue_at_most(kChroma444, "H.264 SPS chroma format");
    if (sps.chroma_format_idc == kChroma444) {
        sps.separate_colour_plane = bits.flag();
    }
    sps.bit_depth_luma_minus8 = bits.ue_at_most(kMaxBitDepthMinus8, "H.264 SPS luma bit depth");
    bits.ue();         // chroma bit depth
    bits.skip(1);      // qpprime_y_zero_transform_bypass
    if (bits.flag()) { // scaling matrices
        const int lists = sps.chroma_format_idc == kChroma444 ? 12 : 8;
        for (int i = 0; i < lists; ++i) {
            if (bits.flag()) {
                // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64.
                skip_scaling_list(bits, i < 6 ? 16 : 64);
            }
        }
    }
}

void read_picture_order_fields(CBoundedBitReader &bits, CH264SpsFields &sps)
{
    sps.log2_max_frame_num =
        bits.ue_at_most(kMaxLog2FrameNum - 4, "H.264 SPS frame number size") + 4;
    sps.poc_type = bits.ue_at_most(kMaxPocType, "H.264 SPS picture order count type");
    if (sps.poc_type == 0) {
        sps.log2_max_poc_lsb =
            bits.ue_at_most(kMaxLog2PocLsb - 4, "H.264 SPS picture order size") + 4;
    } else if (sps.poc_type == 1) {
        sps.delta_pic_order_always_zero = bits.flag();
        sps.offset_for_non_ref_pic = bits.se();
        sps.offset_for_top_to_bottom_field = bits.se();
        // The limit is checked before the resize, so the input cannot ask for more than 255
        // entries.
        const uint32_t cycle = bits.ue_at_most(kMaxH264PocCycle, "H.264 SPS picture order cycle");
        sps.offsets_for_ref_frame.resize(cycle);
        for (int32_t &offset : sps.offsets_for_ref_frame) {
            offset = bits.se();
        }
    }
}

void read_picture_size(CBoundedBitReader &bits, CH264SpsFields &sps)
{
    // ue() returns at most 2^32 - 2, so adding one cannot wrap to 0 and slip under the size check
    // below.
    const uint32_t width_mbs = bits.ue() + 1;
    const uint32_t height_units = bits.ue() + 1;
    sps.frame_mbs_only = bits.flag();
    if (!sps.frame_mbs_only) {
        sps.mb_adaptive_frame_field = bits.flag();
    }
    bits.skip(1); // direct_8x8_inference
    // Left, right, top and bottom, in cropping units rather than pixels.
    uint32_t crop[4] = {0, 0, 0, 0};
    if (bits.flag()) {
        for (uint32_t &value : crop) {
            value = bits.ue_at_most(kMaxDimensionMbs * kMacroblockSize, "H.264 SPS cropping");
        }
    }
    if (width_mbs > kMaxDimensionMbs || height_units > kMaxDimensionMbs) {
        refuse_codec_bytes("H.264 SPS picture size is out of range.");
    }
    sps.width_mbs = width_mbs;
    sps.height_map_units = height_units;
    const uint32_t chroma_format = sps.chroma_format_idc;
    // Without frame_mbs_only a height unit covers two macroblock rows, so both the height and the
    // vertical cropping unit double.
    const int32_t frame_factor = sps.frame_mbs_only ? 1 : 2;
    const bool no_chroma = chroma_format == 0 || sps.separate_colour_plane;
    const int32_t crop_x = no_chroma || chroma_format == kChroma444 ? 1 : 2;
    const int32_t crop_y = (no_chroma || chroma_format != 1 ? 1 : 2) * frame_factor;
    // The limits above keep these products well inside int32_t. For progressive 4:2:0 with 120 by
    // 68 macroblocks and a bottom crop of 4, the size is 1920 by 68 * 16 - 2 * 4 = 1080.
    sps.width = static_cast<int32_t>(width_mbs) * kMacroblockSize -
                crop_x * static_cast<int32_t>(crop[0] + crop[1]);
    sps.height = static_cast<int32_t>(height_units) * kMacroblockSize * frame_factor -
                 crop_y * static_cast<int32_t>(crop[2] + crop[3]);
    if (sps.width <= 0 || sps.height <= 0) {
        refuse_codec_bytes("H.264 SPS cropping leaves no picture.");
    }
}

} // namespace

CH264SpsFields parse_h264_sps(const uint8_t *nal, size_t size)
{
    // The size is tested before nal[0] is read.
    if (nal == nullptr || size < kH264NalHeaderSize || (nal[0] & kH264NalTypeMask) != kH264NalSps) {
        refuse_codec_bytes("H.264 SPS is not an SPS NAL unit.");
    }
    CBoundedBitReader bits = payload_reader(nal, size);
    CH264SpsFields sps;
    sps.profile_idc = bits.bits(8);
    bits.skip(16); // constraint flags, level
    sps.id = bits.ue_at_most(kMaxH264SpsId, "H.264 SPS identifier");
    if (has_chroma_fields(sps.profile_idc)) {
        read_chroma_fields(bits, sps);
    }
    // Separately coded planes are each decoded like monochrome, hence 0 even though
    // chroma_format_idc stays 3.
    sps.chroma_array_type = sps.separate_colour_plane ? 0 : sps.chroma_format_idc;
    read_picture_order_fields(bits, sps);
    bits.ue(); // max_num_ref_frames
    sps.gaps_in_frame_num_allowed = bits.flag();
    read_picture_size(bits, sps);
    read_optional_vui(bits, sps, read_vui);
    return sps;
}
