#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

#include <vector>

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr uint8_t kNalTypeMask = 0x1F;
constexpr size_t kShortStartCode = 3;
constexpr uint32_t kExtendedSar = 255;
constexpr uint32_t kMaxSpsId = 31;
constexpr uint32_t kMaxDimensionMbs = 1024; // 16384 pixels
constexpr int32_t kMacroblockSize = 16;
constexpr uint32_t kChroma444 = 3;

// Sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr int32_t kSarTable[17][2] = {{0, 0},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                      {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                      {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

// The NAL payload without its emulation prevention bytes (00 00 03).
std::vector<uint8_t> unescape(CByteView nal)
{
    std::vector<uint8_t> out;
    out.reserve(nal.size());
    int zeros = 0;
    for (size_t i = 0; i < nal.size(); ++i) {
        const uint8_t byte = nal.u8(i);
        if (zeros >= 2 && byte == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    return out;
}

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
    default:
        return false;
    }
}

void skip_scaling_list(CBitReader &bits, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int i = 0; i < size && next != 0; ++i) {
        next = (last + bits.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

} // namespace

CNalScanner::CNalScanner(CByteView bytes) : bytes_(bytes)
{
    position_ = find_start_code(0);
}

size_t CNalScanner::find_start_code(size_t from) const
{
    const uint8_t *data = bytes_.data();
    for (size_t i = from; i + kShortStartCode <= bytes_.size(); ++i) {
        if (data[i + 2] > 1) {
            i += 2; // neither of the next two positions can start 00 00 01
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i;
        }
    }
    return bytes_.size();
}

bool CNalScanner::next(CNalUnit &unit)
{
    while (position_ < bytes_.size()) {
        const size_t code = position_;
        const size_t begin = code + kShortStartCode;
        const size_t next_code = find_start_code(begin);
        size_t end = next_code;
        while (end > begin && bytes_.data()[end - 1] == 0) {
            --end; // trailing zeros, and the first zero of a 4-byte start code
        }
        position_ = next_code;
        if (end > begin) {
            unit.start_code = (code > 0 && bytes_.data()[code - 1] == 0) ? code - 1 : code;
            unit.begin = begin;
            unit.end = end;
            unit.type = bytes_.data()[begin] & kNalTypeMask;
            return true;
        }
    }
    return false;
}

bool starts_picture(CByteView nal)
{
    // first_mb_in_slice is ue(v); the value 0 is the single bit 1.
    return nal.size() > 1 && (nal.u8(1) & 0x80) != 0;
}

CSpsInfo parse_sps(CByteView nal)
{
    const std::vector<uint8_t> rbsp = unescape(nal);
    CBitReader bits(rbsp.data(), rbsp.size());
    bits.skip(8); // NAL header
    const uint32_t profile = bits.bits(8);
    bits.skip(16); // constraint flags, level
    if (bits.ue() > kMaxSpsId) {
        throw CInputError("SPS identifier out of range");
    }
    uint32_t chroma_format = 1;
    bool separate_planes = false;
    if (has_chroma_fields(profile)) {
        chroma_format = bits.ue();
        if (chroma_format > kChroma444) {
            throw CInputError("SPS chroma format out of range");
        }
        if (chroma_format == kChroma444) {
            separate_planes = bits.bit() != 0;
        }
        bits.ue(); // luma bit depth
        bits.ue(); // chroma bit depth
        bits.skip(1);
        if (bits.bit()) { // scaling matrices
            const int lists = chroma_format == kChroma444 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                if (bits.bit()) {
                    skip_scaling_list(bits, i < 6 ? 16 : 64);
                }
            }
        }
    }
    bits.ue(); // log2_max_frame_num
    const uint32_t poc_type = bits.ue();
    if (poc_type == 0) {
        bits.ue();
    } else if (poc_type == 1) {
        bits.skip(1);
        bits.se();
        bits.se();
        const uint32_t cycle = bits.ue();
        if (cycle > 255) {
            throw CInputError("SPS picture order cycle out of range");
        }
        for (uint32_t i = 0; i < cycle; ++i) {
            bits.se();
        }
    }
    bits.ue(); // max_num_ref_frames
    bits.skip(1);
    const uint32_t width_mbs = bits.ue() + 1;
    const uint32_t height_units = bits.ue() + 1;
    CSpsInfo info;
    info.frame_mbs_only = bits.bit() != 0;
    if (!info.frame_mbs_only) {
        bits.skip(1);
    }
    bits.skip(1); // direct_8x8_inference
    uint32_t crop[4] = {0, 0, 0, 0};
    if (bits.bit()) {
        for (uint32_t &value : crop) {
            value = bits.ue();
        }
    }
    if (width_mbs > kMaxDimensionMbs || height_units > kMaxDimensionMbs) {
        throw CInputError("SPS picture size out of range");
    }
    const int32_t frame_factor = info.frame_mbs_only ? 1 : 2;
    const bool no_chroma = chroma_format == 0 || separate_planes;
    const int32_t crop_x = no_chroma || chroma_format == kChroma444 ? 1 : 2;
    const int32_t crop_y = (no_chroma || chroma_format != 1 ? 1 : 2) * frame_factor;
    info.width = static_cast<int32_t>(width_mbs) * kMacroblockSize -
                 crop_x * static_cast<int32_t>(crop[0] + crop[1]);
    info.height = static_cast<int32_t>(height_units) * kMacroblockSize * frame_factor -
                  crop_y * static_cast<int32_t>(crop[2] + crop[3]);
    if (info.width <= 0 || info.height <= 0) {
        throw CInputError("SPS cropping leaves no picture");
    }
    if (bits.bit() && bits.bit()) { // VUI present, aspect ratio info present
        const uint32_t idc = bits.bits(8);
        if (idc == kExtendedSar) {
            info.sar_num = static_cast<int32_t>(bits.bits(16));
            info.sar_den = static_cast<int32_t>(bits.bits(16));
        } else if (idc < sizeof kSarTable / sizeof kSarTable[0]) {
            info.sar_num = kSarTable[idc][0];
            info.sar_den = kSarTable[idc][1];
        }
        if (info.sar_num == 0 || info.sar_den == 0) {
            info.sar_num = info.sar_den = 0;
        }
    }
    return info;
}
