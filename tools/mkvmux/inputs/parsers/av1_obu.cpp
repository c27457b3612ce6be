#include "tools/mkvmux/inputs/parsers/av1_obu.h"

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr uint8_t kForbiddenBit = 0x80;
constexpr uint8_t kExtensionFlag = 0x04;
constexpr uint8_t kSizeFieldFlag = 0x02;
constexpr int kTypeShift = 3;
constexpr uint8_t kTypeMask = 0x0F;
constexpr int kSpatialIdShift = 3;
constexpr size_t kMaxLeb128Bytes = 8;
constexpr uint32_t kKeyFrame = 0;
constexpr uint32_t kMaxOperatingPoints = 32;
constexpr uint32_t kHighLevel = 7; // levels above it code a tier
constexpr int kMaxUvlcZeros = 32;

uint32_t uvlc(CBitReader &bits)
{
    int zeros = 0;
    while (bits.bit() == 0) {
        if (++zeros >= kMaxUvlcZeros) {
            throw CInputError("AV1 variable-length value too long");
        }
    }
    return bits.bits(zeros) + ((1u << zeros) - 1u);
}

} // namespace

namespace {

// The OBU's header and size field at offset; size_field false for an OBU
// without one (then size is not set).
CObu read_obu_head(CByteView bytes, size_t offset, CObuSizes sizes, bool &size_field,
                   uint64_t &size)
{
    CObu obu;
    obu.begin = offset;
    const uint8_t header = bytes.u8(offset);
    if ((header & kForbiddenBit) != 0) {
        throw CInputError("AV1 OBU header with its forbidden bit set at offset " +
                          std::to_string(offset));
    }
    obu.type = (header >> kTypeShift) & kTypeMask;
    size_t position = offset + 1;
    if ((header & kExtensionFlag) != 0) {
        obu.spatial_id = (bytes.u8(position) >> kSpatialIdShift) & 0x03;
        ++position;
    }
    size_field = (header & kSizeFieldFlag) != 0;
    if (!size_field) {
        if (sizes == CObuSizes::required) {
            throw CInputError("AV1 OBU without a size field at offset " + std::to_string(offset));
        }
        obu.payload = position;
        return obu;
    }
    size = 0;
    for (size_t i = 0;; ++i) {
        if (i == kMaxLeb128Bytes) {
            throw CInputError("AV1 OBU size does not end at offset " + std::to_string(offset));
        }
        const uint8_t byte = bytes.u8(position++);
        size |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    obu.payload = position;
    return obu;
}

} // namespace

CObu read_obu(CByteView bytes, size_t offset, CObuSizes sizes)
{
    bool size_field = false;
    uint64_t size = 0;
    CObu obu = read_obu_head(bytes, offset, sizes, size_field, size);
    if (!size_field) {
        obu.end = bytes.size();
        return obu;
    }
    if (size > bytes.size() - obu.payload) {
        throw CInputError("AV1 OBU at offset " + std::to_string(offset) + " runs past the end (" +
                          std::to_string(size) + " bytes, " +
                          std::to_string(bytes.size() - obu.payload) + " left)");
    }
    obu.end = obu.payload + static_cast<size_t>(size);
    return obu;
}

uint64_t sized_obu_length(CByteView head)
{
    bool size_field = false;
    uint64_t size = 0;
    const CObu obu = read_obu_head(head, 0, CObuSizes::required, size_field, size);
    return obu.payload + size;
}

CAv1SequenceInfo parse_av1_sequence_header(CByteView payload)
{
    CBitReader bits(payload.data(), payload.size());
    CAv1SequenceInfo info;
    info.profile = bits.bits(3);
    bits.skip(1); // still_picture
    info.reduced_still_picture_header = bits.flag();
    if (info.reduced_still_picture_header) {
        bits.skip(5); // seq_level_idx
    } else {
        bool decoder_model = false;
        uint32_t delay_length = 0;
        if (bits.flag()) { // timing info
            const uint32_t ticks = bits.bits(32);
            info.time_scale = bits.bits(32);
            info.constant_rate = bits.flag();
            if (info.constant_rate) {
                info.ticks_per_picture = uint64_t{ticks} * (uint64_t{uvlc(bits)} + 1);
            }
            decoder_model = bits.flag();
            if (decoder_model) {
                delay_length = bits.bits(5) + 1;
                bits.skip(32 + 5 + 5);
            }
        }
        const bool display_delay = bits.flag();
        const uint32_t points = bits.bits(5) + 1;
        if (points > kMaxOperatingPoints) {
            throw CInputError("AV1 operating points out of range");
        }
        for (uint32_t i = 0; i < points; ++i) {
            bits.skip(12); // operating_point_idc
            if (bits.bits(5) > kHighLevel) {
                bits.skip(1); // tier
            }
            if (decoder_model && bits.flag()) {
                bits.skip(2 * delay_length + 1);
            }
            if (display_delay && bits.flag()) {
                bits.skip(4);
            }
        }
    }
    const int width_bits = static_cast<int>(bits.bits(4)) + 1;
    const int height_bits = static_cast<int>(bits.bits(4)) + 1;
    info.width = static_cast<int32_t>(bits.bits(width_bits)) + 1;
    info.height = static_cast<int32_t>(bits.bits(height_bits)) + 1;
    return info;
}

bool is_shown_av1_key_frame(CByteView payload, const CAv1SequenceInfo &sequence)
{
    if (sequence.reduced_still_picture_header) {
        return true; // every frame is a shown key frame
    }
    CBitReader bits(payload.data(), payload.size());
    if (bits.flag()) { // show_existing_frame
        return false;
    }
    const uint32_t frame_type = bits.bits(2);
    return frame_type == kKeyFrame && bits.flag(); // show_frame
}

CAv1TemporalUnit read_av1_temporal_unit(CByteView unit, CAv1SequenceInfo &sequence,
                                        bool &has_sequence)
{
    CAv1TemporalUnit result;
    bool sequence_here = false;
    bool first_frame = true;
    for (size_t offset = 0; offset < unit.size();) {
        const CObu obu = read_obu(unit, offset);
        const CByteView payload = unit.sub(obu.payload, obu.end - obu.payload);
        if (obu.type == kObuSequenceHeader) {
            sequence = parse_av1_sequence_header(payload);
            has_sequence = true;
            sequence_here = true;
            result.sequence_begin = obu.begin;
            result.sequence_end = obu.end;
        } else if ((obu.type == kObuFrame || obu.type == kObuFrameHeader) && first_frame &&
                   obu.spatial_id == 0 && has_sequence) {
            result.key = sequence_here && is_shown_av1_key_frame(payload, sequence);
            first_frame = false;
        }
        offset = obu.end;
    }
    return result;
}
