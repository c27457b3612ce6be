/*
 * Puts the codecs' AV1 readers behind the demuxers' types: a CCodecError leaves as CInputError,
 * and sizes relative to one OBU become offsets in the caller's view. Both walks over a temporal
 * unit step with read_obu, moving from one OBU's end to the next. The sequence info and its flag
 * belong to the caller, so they carry over from unit to unit.
 */
#include "tools/mkvmux/inputs/parsers/av1_obu.h"

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

#include "codecs/bitstream/av1_metadata.h"
#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/av1_sequence_header.h"
#include "codecs/bitstream/codec_error.h"

namespace {

constexpr uint32_t kKeyFrame = 0;
constexpr const char *kObusName = "AV1 stream";

EAv1ObuSizes sizes_of(EObuSizes sizes)
{
    return sizes == EObuSizes::required ? EAv1ObuSizes::required : EAv1ObuSizes::optional;
}

} // namespace

CObu read_obu(CByteView bytes, size_t offset, EObuSizes sizes)
{
    try {
        const CAv1Obu obu =
            read_av1_obu(bytes.data(), bytes.size(), offset, kObusName, sizes_of(sizes));
        CObu result;
        result.type = obu.type;
        result.spatial_id = obu.spatial_id;
        result.begin = offset;
        // payload_at and total_size count from the OBU's own start: at offset 10, values of 2 and
        // 12 give payload 12 and end 22.
        result.payload = offset + obu.payload_at;
        result.end = offset + obu.total_size;
        return result;
    } catch (const CCodecError &error) {
        throw CInputError(error.what());
    }
}

uint64_t sized_obu_length(CByteView head)
{
    try {
        const CAv1Obu obu =
            read_av1_obu_head(head.data(), head.size(), 0, kObusName, EAv1ObuSizes::required);
        return obu.total_size;
    } catch (const CCodecError &error) {
        throw CInputError(error.what());
    }
}

CAv1SequenceInfo parse_av1_sequence_header(CByteView payload)
{
    CAv1SequenceHeader header{};
    try {
        header = parse_av1_sequence_header(payload.data(), payload.size());
    } catch (const CCodecError &error) {
        throw CInputError(error.what());
    }
    CAv1SequenceInfo info;
    info.profile = header.seq_profile;
    info.reduced_still_picture_header = header.reduced_still_picture_header;
    info.width = static_cast<int32_t>(header.max_frame_width);
    info.height = static_cast<int32_t>(header.max_frame_height);
    info.constant_rate = header.timing_info_present && header.equal_picture_interval;
    if (header.timing_info_present) {
        info.time_scale = header.time_scale;
    }
    if (info.constant_rate) {
        // Widened before the addition, so a minus_1 field of 0xFFFFFFFF does not wrap to zero.
        // With 1001 units, a minus_1 of 0 and a time scale of 30000, a picture lasts 1001/30000
        // seconds.
        info.ticks_per_picture = uint64_t{header.num_units_in_display_tick} *
                                 (uint64_t{header.num_ticks_per_picture_minus_1} + 1);
    }
    return info;
}

bool is_shown_av1_key_frame(CByteView payload, const CAv1SequenceInfo &sequence)
{
    // Must be tested first: with a reduced header, the frame header does not carry the bits read
    // below.
    if (sequence.reduced_still_picture_header) {
        return true; // every frame is a shown key frame
    }
    CBitReader bits(payload.data(), payload.size());
    if (bits.flag()) { // show_existing_frame
        return false;
    }
    // A first byte of 0x10 (0001 0000) reads as existing 0, type 0, shown 1 and gives true; 0x30
    // has type 1 and gives false.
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
            // The header must come earlier in this same unit: one kept from a former unit lets the
            // frame be looked at, but key stays false. Frames of higher spatial layers do not
            // decide.
            result.key = sequence_here && is_shown_av1_key_frame(payload, sequence);
            first_frame = false;
        }
        offset = obu.end;
    }
    return result;
}

bool read_av1_unit_hdr_metadata(CByteView unit, CVideoColour &colour)
{
    bool found = false;
    try {
        for (size_t offset = 0; offset < unit.size();) {
            const CObu obu = read_obu(unit, offset);
            if (obu.type == kAv1ObuMetadata) {
                const CByteView payload = unit.sub(obu.payload, obu.end - obu.payload);
                // The read stands left of || so that it runs for each metadata OBU; with found
                // first, later ones would be skipped after a success.
                found = read_av1_hdr_metadata(payload.data(), payload.size(), colour) || found;
            }
            offset = obu.end;
        }
    } catch (const CInputError &) {
        // What comes before the damage stays.
    }
    return found;
}
