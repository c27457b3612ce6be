/*
 * Parses HEVC NAL headers and the leading fields of the VPS, SPS and PPS through a bounded bit
 * reader. The syntax has no field offsets, so every element before a wanted one must be consumed
 * in exact order, even when its value is dropped; one wrong width shifts all that follows. The SPS
 * parser fills one record that its helpers extend, and later steps use earlier results such as the
 * chroma format and order count size. The SPS parser checks the NAL type, while the VPS and PPS
 * parsers leave that to the caller.
 */
#include "codecs/bitstream/hevc_parameter_sets.h"

#include <algorithm>
#include <string>

#include "codecs/bitstream/bit_reader.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/vui_fields.h"

namespace {

constexpr const char *kVpsName = "HEVC VPS";
constexpr const char *kSpsName = "HEVC SPS";
constexpr const char *kPpsName = "HEVC PPS";

constexpr uint8_t kForbiddenBit = 0x80;
constexpr unsigned kNalTypeShift = 1;
constexpr uint8_t kNalTypeMask = 0x3F;
constexpr size_t kNalHeaderBits = 16;

constexpr uint32_t kMaxSubLayersMinus1 = 6;
constexpr unsigned kSubLayerSlots = 8; // the PTL reserves two bits per absent slot
constexpr unsigned kSubLayerProfileBits = 88;
constexpr unsigned kSubLayerLevelBits = 8;
constexpr uint32_t kMaxChromaFormatIdc = 3;
constexpr uint32_t kChromaFormat444 = 3;
constexpr uint32_t kMaxDimension = 16888;
constexpr uint32_t kMaxLog2PocLsbMinus4 = 12;
constexpr uint64_t kMinLog2CtbSize = 4;
constexpr uint64_t kMaxLog2CtbSize = 6;
constexpr uint32_t kMaxReorder = 16;
constexpr uint32_t kMaxShortTermSets = 64;
constexpr uint32_t kMaxDeltaPocs = 16;
constexpr uint32_t kMaxLongTermSps = 32;
constexpr uint32_t kMaxLayerSets = 1023;
constexpr uint32_t kMaxLayerId = 63;
constexpr int kScalingSizes = 4;
constexpr int kScalingMatrices = 6;
constexpr int kMaxScalingCoefficients = 64;

// A reader over the unit's payload, after its header.
CBoundedBitReader payload_reader(const uint8_t *nal, size_t size, const char *what)
{
    CBoundedBitReader bits(nal, size, CBoundedBitReader::EEscapes::nal, what);
    // The reader is given the whole unit, so the two header bytes are passed here and each parser
    // starts at its first payload field.
    bits.skip(kNalHeaderBits);
    return bits;
}

// The general part is 96 bits (2 + 1 + 5 + 32 + 48 + 8). With a null sps the values land in a
// local record, which lets the VPS parser use this just to move past the structure. sub_layers
// must be at most 6, the size of the flag arrays; both callers refuse 7 beforehand.
void read_profile_tier_level(CBoundedBitReader &reader, uint32_t sub_layers, CHevcSpsFields *sps)
{
    CHevcSpsFields ignored{};
    CHevcSpsFields &fields = sps != nullptr ? *sps : ignored;
    fields.general_profile_space = static_cast<uint8_t>(reader.bits(2));
    fields.general_tier_flag = reader.flag();
    fields.general_profile_idc = static_cast<uint8_t>(reader.bits(5));
    fields.general_profile_compatibility_flags = reader.bits(32);
    fields.general_constraint_indicator_flags = reader.wide_bits(48);
    fields.general_level_idc = static_cast<uint8_t>(reader.bits(8));

    bool profile_present[kMaxSubLayersMinus1] = {};
    bool level_present[kMaxSubLayersMinus1] = {};
    for (unsigned i = 0; i < sub_layers; ++i) {
        profile_present[i] = reader.flag();
        level_present[i] = reader.flag();
    }
    if (sub_layers > 0) {
        // The flags and the padding fill 16 bits together: 2 sub-layers use 4 bits of flags and
        // skip 2 * (8 - 2) = 12. Without sub-layers there is no padding at all.
        reader.skip(2 * (kSubLayerSlots - sub_layers)); // reserved_zero_2bits
    }
    // The flags of all sub-layers come before the first sub-layer's data, which is why they are
    // stored and walked a second time.
    for (unsigned i = 0; i < sub_layers; ++i) {
        if (profile_present[i]) {
            reader.skip(kSubLayerProfileBits);
        }
        if (level_present[i]) {
            reader.skip(kSubLayerLevelBits);
        }
    }
}

// The last max_num_reorder of the sub-layer ordering info.
uint32_t read_ordering_info(CBoundedBitReader &bits, uint32_t sub_layers_minus1)
{
    const bool every_layer = bits.flag();
    uint32_t reorder = 0;
    // Without the flag just one entry is coded, so the loop starts at the last index and runs
    // once. Each pass overwrites reorder, which leaves the highest sub-layer's value.
    for (uint32_t i = every_layer ? 0 : sub_layers_minus1; i <= sub_layers_minus1; ++i) {
        bits.ue(); // max_dec_pic_buffering_minus1
        reorder = bits.ue_at_most(kMaxReorder, "HEVC reorder count");
        bits.ue(); // max_latency_increase_plus1
    }
    return reorder;
}

// Nothing is kept, but each value has to be decoded because Exp-Golomb codes vary in length and
// cannot be skipped by a computed bit count.
void skip_scaling_list_data(CBoundedBitReader &bits)
{
    for (int size = 0; size < kScalingSizes; ++size) {
        // The largest size has matrices 0 and 3 alone, hence the step of 3; the other sizes have
        // all six.
        for (int matrix = 0; matrix < kScalingMatrices; matrix += size == 3 ? 3 : 1) {
            if (!bits.flag()) {
                bits.ue(); // scaling_list_pred_matrix_id_delta
                continue;
            }
            // Gives 16 coefficients for size 0 and 64 for size 1; sizes 2 and 3 would give 256 and
            // 1024 but are capped at 64 and carry a separate DC value instead.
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

[[noreturn]] void too_many_references()
{
    refuse_codec_bytes("HEVC SPS holds a reference picture set of more than 16 pictures.");
}

// The short-term reference picture sets of an SPS; each set's delta count
// is needed by the sets predicted from it.
void skip_short_term_sets(CBoundedBitReader &bits, uint32_t count)
{
    // count must not exceed 64, the array's length; the caller bounds it while reading.
    uint32_t deltas[kMaxShortTermSets] = {};
    for (uint32_t index = 0; index < count; ++index) {
        // The first set has nothing to be predicted from and carries no flag, so the index test
        // must come first to keep a bit from being consumed.
        if (index != 0 && bits.flag()) { // predicted from the set before
            bits.skip(1);                // delta_rps_sign
            bits.ue();                   // abs_delta_rps_minus1
            uint32_t kept = 0;
            // Runs once more than the previous set has pictures, since that set's own reference
            // point is also a candidate: after a set of 3, four entries are read.
            for (uint32_t j = 0; j <= deltas[index - 1]; ++j) {
                const bool used = bits.flag();
                // The second flag is present only when the first is 0, and the short-circuit keeps
                // to that. Bits 1, 01, 00 are three entries, of which two are kept.
                if (used || bits.flag()) {
                    ++kept;
                }
            }
            // A previous set of 16 offers 17 candidates, so the limit can be passed by one here.
            // Holding it also bounds the loop of the next predicted set.
            if (kept > kMaxDeltaPocs) {
                too_many_references();
            }
            deltas[index] = kept;
            continue;
        }
        const uint32_t negative = bits.ue_at_most(kMaxDeltaPocs, "HEVC reference pictures");
        const uint32_t positive = bits.ue_at_most(kMaxDeltaPocs, "HEVC reference pictures");
        // Each count may be 16 by itself, so the sum needs its own check.
        if (negative + positive > kMaxDeltaPocs) {
            too_many_references();
        }
        for (uint32_t j = 0; j < negative + positive; ++j) {
            bits.ue(); // delta_poc_minus1
            bits.skip(1);
        }
        deltas[index] = negative + positive;
    }
}

// The VUI and the VPS code these two 32-bit fields alike, so both parsers share this. present
// records that the fields were coded, whatever their values.
CHevcTiming read_timing(CBoundedBitReader &bits)
{
    CHevcTiming timing{};
    timing.num_units_in_tick = bits.bits(32);
    timing.time_scale = bits.bits(32);
    timing.present = true;
    return timing;
}

// The VUI up to its timing.
void read_vui(CBoundedBitReader &bits, CHevcSpsFields &sps)
{
    read_vui_start(bits, sps.vui);
    bits.skip(1 + 1 + 1); // neutral chroma, field_seq, frame_field_info
    if (bits.flag()) {    // default display window
        for (int i = 0; i < 4; ++i) {
            bits.ue();
        }
    }
    // Reading stops after the timing; later VUI fields are left unread, which is possible because
    // the VUI is the last thing taken from the SPS.
    if (bits.flag()) {
        sps.timing = read_timing(bits);
    }
}

// Counted in chroma sample units, not luma samples. The zeros stand when the SPS has no window,
// and cropping then changes nothing.
struct CConformanceWindow {
    uint32_t offsets[4] = {0, 0, 0, 0}; // left, right, top, bottom
};

// The picture size less the conformance window, in luma samples.
void crop_picture(CHevcSpsFields &sps, uint32_t width, uint32_t height,
                  const CConformanceWindow &window)
{
    const uint32_t chroma_format = sps.chroma_format_idc;
    const bool single_plane = chroma_format == 0 || sps.separate_colour_plane;
    // 4:2:0 counts offsets in steps of 2 luma samples on both axes, 4:2:2 only horizontally, and
    // 4:4:4 or single-plane pictures in steps of 1. A 4:2:0 height of 1088 with a bottom offset of
    // 4 gives 1088 - 2 * 4 = 1080.
    const int64_t unit_x = single_plane || chroma_format == kChromaFormat444 ? 1 : 2;
    const int64_t unit_y = !single_plane && chroma_format == 1 ? 2 : 1;
    const uint32_t *offsets = window.offsets;
    // Signed 64-bit arithmetic lets a window larger than the picture come out negative and be
    // refused below; unsigned subtraction would wrap to a huge size.
    const int64_t cropped_width = int64_t{width} - unit_x * (int64_t{offsets[0]} + offsets[1]);
    const int64_t cropped_height = int64_t{height} - unit_y * (int64_t{offsets[2]} + offsets[3]);
    if (cropped_width <= 0 || cropped_height <= 0) {
        refuse_codec_bytes("HEVC SPS has no picture size.");
    }
    sps.width = static_cast<int32_t>(cropped_width);
    sps.height = static_cast<int32_t>(cropped_height);
}

// The coding tree blocks of a picture of width x height luma samples, from
// the coding block sizes; 0 when they are out of range.
uint32_t picture_ctbs(uint32_t width, uint32_t height, uint32_t log2_min_cb_minus3,
                      uint32_t log2_diff_max_min_cb)
{
    // The two inputs arrive without a range check, so they are added in 64 bits, where the sum
    // cannot wrap into the accepted range. Inputs 0 and 3 give 0 + 3 + 3 = 6, a block of 64
    // samples.
    const uint64_t log2_ctb = uint64_t{log2_min_cb_minus3} + 3 + log2_diff_max_min_cb;
    if (log2_ctb < kMinLog2CtbSize || log2_ctb > kMaxLog2CtbSize) {
        return 0;
    }
    const uint32_t ctb = 1u << log2_ctb;
    // Partial blocks at the right and bottom edges count as whole ones: 1920x1080 with 64-sample
    // blocks is 30 * 17 = 510.
    return ((width + ctb - 1) / ctb) * ((height + ctb - 1) / ctb);
}

// After the bit depths: the picture order count, reordering, coding tools
// and reference sets, then the VUI.
void read_after_bit_depths(CBoundedBitReader &bits, CHevcSpsFields &sps, uint32_t width,
                           uint32_t height)
{
    // The coded value is 4 less than the bit count, so the result lies between 4 and 16. It is
    // needed again below to skip the long-term pictures.
    sps.log2_max_poc_lsb = bits.ue_at_most(kMaxLog2PocLsbMinus4, "HEVC order count size") + 4;
    sps.max_num_reorder = read_ordering_info(bits, sps.sps_max_sub_layers_minus1);
    const uint32_t log2_min_cb_minus3 = bits.ue();
    const uint32_t log2_diff_max_min_cb = bits.ue();
    // Uses the coded size, not the cropped one, because blocks cover the whole coded picture.
    sps.picture_ctbs = picture_ctbs(width, height, log2_min_cb_minus3, log2_diff_max_min_cb);
    for (int i = 0; i < 4; ++i) {
        bits.ue(); // transform block sizes, hierarchy depths
    }
    // The second flag exists only when the first is set, so the && also decides whether a bit is
    // consumed.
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
        // Each entry is an order count of log2_max_poc_lsb bits plus one flag, so 8-bit counts
        // take 9 bits per entry.
        bits.skip(static_cast<size_t>(count) * (sps.log2_max_poc_lsb + 1));
    }
    bits.skip(1 + 1); // temporal MVP, strong intra smoothing
    read_optional_vui(bits, sps, read_vui);
}

} // namespace

CHevcNalHeader read_hevc_nal_header(const uint8_t *nal, size_t size)
{
    if (nal == nullptr || size < kHevcNalHeaderSize) {
        refuse_codec_bytes("HEVC NAL unit is shorter than its 2-byte header.");
    }
    CHevcNalHeader header{};
    // The layer identifier straddles the two bytes, so they are joined first. Bytes 42 01 give
    // type 33, layer 0 and a temporal field of 1, stored as 0.
    const uint32_t value = uint32_t{nal[0]} << 8 | nal[1];
    header.forbidden_zero_bit = (nal[0] & kForbiddenBit) != 0;
    header.type = static_cast<uint8_t>(nal[0] >> kNalTypeShift & kNalTypeMask);
    header.layer_id = static_cast<uint8_t>((value >> 3) & 0x3F);
    header.temporal_id = static_cast<uint8_t>((value & 0x07) == 0 ? 0 : (value & 0x07) - 1);
    return header;
}

CHevcSpsFields parse_hevc_sps(const uint8_t *nal, size_t size, EHevcSpsPart part)
{
    // Testing the size first gives a short unit the SPS's own message instead of the header
    // reader's.
    if (size < kHevcNalHeaderSize || read_hevc_nal_header(nal, size).type != kHevcNalSps) {
        refuse_codec_bytes("HEVC SPS is not an SPS NAL unit.");
    }
    CBoundedBitReader reader = payload_reader(nal, size, kSpsName);
    CHevcSpsFields sps{};
    reader.skip(4); // sps_video_parameter_set_id
    sps.sps_max_sub_layers_minus1 = static_cast<uint8_t>(reader.bits(3));
    // Three bits can hold 7, which would overrun the six-entry arrays in read_profile_tier_level,
    // so this has to precede that call.
    if (sps.sps_max_sub_layers_minus1 > kMaxSubLayersMinus1) {
        refuse_codec_bytes("HEVC SPS states sps_max_sub_layers_minus1 7, which is reserved.");
    }
    sps.sps_temporal_id_nesting_flag = reader.flag();
    read_profile_tier_level(reader, sps.sps_max_sub_layers_minus1, &sps);
    sps.id = reader.ue_at_most(kMaxHevcSpsId, "HEVC SPS identifier");
    const uint32_t chroma_format_idc = reader.exp_golomb();
    if (chroma_format_idc > kMaxChromaFormatIdc) {
        refuse_codec_bytes("HEVC SPS states chroma_format_idc " +
                           std::to_string(chroma_format_idc) + ".");
    }
    sps.chroma_format_idc = static_cast<uint8_t>(chroma_format_idc);
    // The flag is coded for 4:4:4 alone; reading it for another format would shift every later
    // field.
    if (chroma_format_idc == kChromaFormat444) {
        sps.separate_colour_plane = reader.flag();
    }
    const uint32_t width = reader.ue_at_most(kMaxDimension, "HEVC picture width");
    const uint32_t height = reader.ue_at_most(kMaxDimension, "HEVC picture height");
    CConformanceWindow window;
    if (reader.flag()) { // conformance_window_flag
        for (uint32_t &offset : window.offsets) {
            offset = reader.ue_at_most(kMaxDimension, "HEVC conformance window");
        }
    }
    sps.bit_depth_luma_minus8 = reader.exp_golomb();
    sps.bit_depth_chroma_minus8 = reader.exp_golomb();
    // The size and window were read just to reach the bit depths, so in this mode width and height
    // stay 0 and the window is not checked.
    if (part == EHevcSpsPart::record) {
        return sps;
    }
    crop_picture(sps, width, height, window);
    read_after_bit_depths(reader, sps, width, height);
    return sps;
}

CHevcTiming parse_hevc_vps_timing(const uint8_t *nal, size_t size)
{
    CBoundedBitReader bits = payload_reader(nal, size, kVpsName);
    bits.skip(4 + 1 + 1 + 6); // id, base layer flags, max layers
    const uint32_t sub_layers_minus1 = bits.bits(3);
    if (sub_layers_minus1 > kMaxSubLayersMinus1) {
        refuse_codec_bytes("HEVC VPS states vps_max_sub_layers_minus1 7, which is reserved.");
    }
    bits.skip(1 + 16); // temporal id nesting, reserved
    // The VPS's own profile data is not wanted, only the position after it.
    read_profile_tier_level(bits, sub_layers_minus1, nullptr);
    read_ordering_info(bits, sub_layers_minus1);
    const uint32_t max_layer_id = bits.bits(6);
    const uint32_t layer_sets = bits.ue_at_most(kMaxLayerSets, "HEVC VPS layer sets");
    if (max_layer_id > kMaxLayerId) {
        refuse_codec_bytes("HEVC VPS layer identifier out of range.");
    }
    // Each coded layer set holds one flag per layer identifier from 0 to max_layer_id, at most
    // 1023 * 64 = 65472 bits.
    bits.skip(static_cast<size_t>(layer_sets) * (max_layer_id + 1));
    return bits.flag() ? read_timing(bits) : CHevcTiming{};
}

CHevcPpsFields parse_hevc_pps(const uint8_t *nal, size_t size)
{
    CBoundedBitReader bits = payload_reader(nal, size, kPpsName);
    CHevcPpsFields pps{};
    pps.id = bits.ue_at_most(kMaxHevcPpsId, "HEVC PPS identifier");
    pps.sps_id = bits.ue_at_most(kMaxHevcSpsId, "HEVC PPS's SPS identifier");
    // Reading stops after the next three fields; the rest of the PPS is neither parsed nor
    // checked.
    pps.dependent_slice_segments_enabled = bits.flag();
    pps.output_flag_present = bits.flag();
    pps.num_extra_slice_header_bits = bits.bits(3);
    return pps;
}
