/*
 * Takes a packet to its colour description in three steps: first_vp9_frame cuts out the first
 * frame, parse_vp9_frame reads its header, and vp9_frame_colour maps the result to H.273 codes.
 * The functions share no state, only the frame info passed from the second to the third. Fields
 * that the header does not carry keep the defaults of that struct.
 */
#include "tools/mkvmux/inputs/parsers/vp9_header.h"

#include <iterator>

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr uint8_t kSuperframeMarkerMask = 0xE0;
constexpr uint8_t kSuperframeMarker = 0xC0;
constexpr uint32_t kFrameMarker = 2;
constexpr uint32_t kReservedProfile = 3;
constexpr uint32_t kSyncCode = 0x498342;
constexpr uint32_t kColourSpaceUnknown = 0;
constexpr uint32_t kColourSpaceRgb = 7;

// The H.273 codes each colour_space stands for.
struct CColourSpaceCodes {
    std::optional<uint64_t> primaries;
    std::optional<uint64_t> transfer;
    std::optional<uint64_t> matrix;
};
constexpr std::optional<uint64_t> kNone;
// Indexed by the 3-bit colour_space, so the order and the count of eight must stay.
const CColourSpaceCodes kColourSpaces[] = {
    {kNone, kNone, kNone}, // CS_UNKNOWN
    {kNone, kNone, 6},     // CS_BT_601
    {1, 1, 1},             // CS_BT_709
    {6, 6, 6},             // CS_SMPTE_170
    {7, 7, 7},             // CS_SMPTE_240
    {9, kNone, 9},         // CS_BT_2020
    {kNone, kNone, kNone}, // reserved
    {1, 13, 0},            // CS_RGB: sRGB
};

} // namespace

std::optional<CVideoColour> vp9_frame_colour(const CVp9FrameInfo &frame)
{
    // An unknown colour space with full range still passes, as the range is worth stating; its
    // codes then stay empty.
    if (!frame.key || frame.colour_space >= std::size(kColourSpaces) ||
        (frame.colour_space == kColourSpaceUnknown && !frame.full_range)) {
        return std::nullopt;
    }
    CVideoColour colour;
    colour.bits_per_channel = frame.bit_depth;
    colour.chroma_subsampling_horz = frame.subsampling_x ? 1 : 0;
    colour.chroma_subsampling_vert = frame.subsampling_y ? 1 : 0;
    colour.range = frame.full_range ? kColourRangeFull : kColourRangeBroadcast;
    const CColourSpaceCodes &codes = kColourSpaces[frame.colour_space];
    colour.primaries = codes.primaries;
    colour.transfer_characteristics = codes.transfer;
    colour.matrix_coefficients = codes.matrix;
    return colour;
}

CByteView first_vp9_frame(CByteView packet)
{
    if (packet.empty()) {
        return packet;
    }
    // The index lies at the end of the packet, with the same marker as its first and last byte, so
    // it is found from the back.
    const uint8_t marker = packet.u8(packet.size() - 1);
    if ((marker & kSuperframeMarkerMask) != kSuperframeMarker) {
        return packet;
    }
    const size_t frames = (marker & 0x07u) + 1;
    const size_t size_bytes = ((marker >> 3) & 0x03u) + 1;
    // Marker 0xC9 means 2 frames with 2-byte sizes, so the index takes 2 + 2 * 2 = 6 bytes.
    const size_t index_size = 2 + size_bytes * frames;
    if (packet.size() < index_size || packet.u8(packet.size() - index_size) != marker) {
        return packet; // a frame that happens to end like an index
    }
    size_t first = 0;
    // Sizes are little-endian: 34 12 is 0x1234, or 4660 bytes. Only the first size is read.
    for (size_t i = 0; i < size_bytes; ++i) {
        first |= static_cast<size_t>(packet.u8(packet.size() - index_size + 1 + i)) << (8 * i);
    }
    if (first == 0 || first > packet.size() - index_size) {
        throw CInputError("VP9 superframe index names frames larger than the packet");
    }
    return packet.sub(0, first);
}

CVp9FrameInfo parse_vp9_frame(CByteView frame)
{
    CBitReader bits(frame.data(), frame.size());
    if (bits.bits(2) != kFrameMarker) {
        throw CInputError("not a VP9 frame (no frame marker)");
    }
    CVp9FrameInfo info;
    // The low bit of the profile comes first: bits 1, 0 are profile 1, and bits 0, 1 are profile
    // 2.
    const uint32_t low = bits.bit();
    info.profile = (bits.bit() << 1) | low;
    if (info.profile == kReservedProfile) {
        bits.skip(1);
    }
    // Such a header only names a frame decoded earlier, so key stays false and nothing more is
    // read.
    if (bits.flag()) { // show_existing_frame
        return info;
    }
    info.key = bits.bit() == 0; // frame_type
    if (!info.key) {
        return info;
    }
    bits.skip(1 + 1); // show_frame, error_resilient_mode
    if (bits.bits(24) != kSyncCode) {
        throw CInputError("VP9 key frame without its sync code");
    }
    // Profiles 0 and 1 have no depth bit and keep the default of 8.
    if (info.profile >= 2) {
        info.bit_depth = bits.flag() ? 12 : 10;
    }
    const uint32_t colour_space = bits.bits(3);
    info.colour_space = colour_space;
    const bool odd_profile = info.profile == 1 || info.profile == 3;
    if (colour_space != kColourSpaceRgb) {
        info.full_range = bits.flag();
        // Only profiles 1 and 3 state their subsampling; 0 and 2 keep the default of 4:2:0,
        // followed by no reserved bit.
        if (odd_profile) {
            info.subsampling_x = bits.flag();
            info.subsampling_y = bits.flag();
            bits.skip(1);
        }
    } else {
        info.full_range = true; // RGB has no range to state
        info.subsampling_x = info.subsampling_y = false;
        if (odd_profile) {
            bits.skip(1);
        }
    }
    // Sizes are stored less one: 1919 means 1920. The largest, 65536, would not fit 16 bits.
    info.width = static_cast<int32_t>(bits.bits(16)) + 1;
    info.height = static_cast<int32_t>(bits.bits(16)) + 1;
    return info;
}
