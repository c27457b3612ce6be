/*
 * Adapts the codecs' HEVC readers to the demuxer's byte views and error type, and parses the start
 * of slice segment headers itself. Parameter sets go through read_unit into CHevcParameterSets.
 * parse_hevc_slice_header then finds the PPS and SPS there, so both must be added before a slice
 * that names them. Its results feed same_hevc_picture, which compares a segment with a picture's
 * first one.
 */
#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"

#include "codecs/bitstream/codec_error.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr size_t kNalHeaderBits = 16;

CBitReader payload_reader(CByteView nal)
{
    CBitReader bits(nal.data(), nal.size(), CBitReader::EEscapes::nal);
    bits.skip(kNalHeaderBits);
    return bits;
}

// A reading of the codecs' reader, its refusal an input error.
template <typename Read> auto read_unit(Read &&read)
{
    try {
        return read();
    } catch (const CCodecError &error) {
        // Only CCodecError is translated; other exceptions pass through unchanged.
        throw CInputError(error.what());
    }
}

// Ceil(Log2(ctbs)): the bits of a slice segment address.
unsigned address_bits(uint32_t ctbs)
{
    unsigned count = 0;
    // A picture of 30 by 17 blocks has 510, and 2^8 < 510 <= 2^9 gives 9 bits. A single block
    // gives 0 bits.
    while (count < 32 && (uint64_t{1} << count) < ctbs) {
        ++count;
    }
    return count;
}

} // namespace

CHevcNalHeader hevc_nal_header(CByteView nal)
{
    return read_unit([&] { return read_hevc_nal_header(nal.data(), nal.size()); });
}

CHevcTiming parse_hevc_vps_timing(CByteView nal)
{
    // The pointer and size arguments select the codecs' overload, so this does not call itself.
    return read_unit([&] { return ::parse_hevc_vps_timing(nal.data(), nal.size()); });
}

CHevcSpsInfo parse_hevc_sps(CByteView nal)
{
    return read_unit([&] { return ::parse_hevc_sps(nal.data(), nal.size(), EHevcSpsPart::whole); });
}

CHevcPpsInfo parse_hevc_pps(CByteView nal)
{
    return read_unit([&] { return ::parse_hevc_pps(nal.data(), nal.size()); });
}

void CHevcParameterSets::add(uint8_t type, CByteView nal)
{
    if (type == kHevcSps) {
        // A unit that fails to parse throws before the slot is touched, and the earlier set of
        // that identifier stays.
        auto info = std::make_unique<CHevcSpsInfo>(parse_hevc_sps(nal));
        sps_[info->id] = std::move(info);
    } else if (type == kHevcPps) {
        auto info = std::make_unique<CHevcPpsInfo>(parse_hevc_pps(nal));
        pps_[info->id] = std::move(info);
    }
}

bool starts_hevc_picture(CByteView nal)
{
    // The NAL header takes two bytes, so the flag for the first segment is the top bit of the
    // third.
    return nal.size() > 2 && (nal.u8(2) & 0x80) != 0;
}

CHevcSliceHeader parse_hevc_slice_header(CByteView nal, const CHevcParameterSets &sets)
{
    CBitReader bits = payload_reader(nal);
    CHevcSliceHeader header;
    header.nal = hevc_nal_header(nal);
    header.first_in_picture = bits.flag();
    if (is_hevc_irap(header.nal.type)) {
        bits.skip(1); // no_output_of_prior_pics
    }
    header.pps_id = bits.ue_at_most(kMaxHevcPpsId, "HEVC slice's PPS");
    const CHevcPpsInfo *pps = sets.pps(header.pps_id);
    const CHevcSpsInfo *sps = pps != nullptr ? sets.sps(pps->sps_id) : nullptr;
    if (sps == nullptr) {
        throw CInputError("slice refers to a parameter set the stream has not given");
    }
    header.sps = sps;
    // The first segment starts at block 0 and cannot be dependent, so it codes neither field.
    if (!header.first_in_picture) {
        if (pps->dependent_slice_segments_enabled) {
            header.dependent = bits.flag();
        }
        header.address = bits.bits(address_bits(sps->picture_ctbs));
        // The coded width can exceed the block count: 9 bits reach 511, while the last of 510
        // blocks is 509.
        if (header.address >= sps->picture_ctbs) {
            throw CInputError("slice segment starts beyond the picture");
        }
    }
    // A dependent segment inherits the remaining fields from the segment before it, so poc_lsb is
    // not set here.
    if (header.dependent) {
        return header;
    }
    bits.skip(pps->num_extra_slice_header_bits);
    bits.ue(); // slice_type
    if (pps->output_flag_present) {
        bits.skip(1);
    }
    if (sps->separate_colour_plane) {
        bits.skip(2);
    }
    // IDR pictures code no order count bits, since their count starts from 0.
    if (!is_hevc_idr(header.nal.type)) {
        header.poc_lsb = bits.bits(static_cast<int>(sps->log2_max_poc_lsb));
    }
    return header;
}

bool same_hevc_picture(const CHevcSliceHeader &first, const CHevcSliceHeader &segment)
{
    // The order count is compared only when both segments are independent, as a dependent one does
    // not carry it.
    return segment.nal.type == first.nal.type && segment.nal.temporal_id == first.nal.temporal_id &&
           segment.pps_id == first.pps_id &&
           (segment.dependent || first.dependent || segment.poc_lsb == first.poc_lsb);
}
