/*
 * Makes the H.264 CodecPrivate. A configuration that does not begin with a start code is copied as
 * it is; an Annex-B one is converted by the host to length-prefixed units, from which one SPS and
 * one PPS are picked and written as a decoder configuration record. The picked units are views
 * into the converted buffer, so it has to live until the record is written. A failed conversion or
 * unusable parameter sets are refused, while a tiny or absent configuration leaves the output
 * untouched.
 */
#include "codecs/codec_private.h"

#include <cstddef>
#include <memory>

#include "codecs/bitstream/codec_error.h"
#include "codecs/annex_b.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/byte_order.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

namespace {

constexpr int32_t kAvcSmallestAnnexB = 6; // configurations up to this size give nothing
constexpr size_t kNalLengthSize = 4;
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kNalTypeSps = 7;
constexpr uint8_t kNalTypePps = 8;
// The SPS bytes the record repeats: header, profile, compatibility, level.
constexpr size_t kSpsSmallestSize = 4;
constexpr size_t kSpsProfileIndex = 1;
constexpr size_t kSpsCompatibilityIndex = 2;
constexpr size_t kSpsLevelIndex = 3;
constexpr size_t kLargestParameterSet = 0xFFFF; // 2-byte length fields

constexpr uint8_t kConfigurationVersion = 1;
constexpr uint8_t kReservedAndLengthSize = 0xFF; // NAL length size 4
// The SPS count, here 1, sits in the low five bits below three reserved bits that are set: 0xE0 |
// 1.
constexpr uint8_t kReservedAndOneSps = 0xE1;
constexpr uint8_t kOnePps = 1;
// Version 1, profile, compatibility and level 3, length size 1, SPS count 1, SPS length 2, PPS
// count 1, PPS length 2: 11 in all.
constexpr size_t kRecordFixedSize = 11; // record bytes besides the SPS and PPS

constexpr const char *kBadAvcMessage = "bad AVC configuration, write codecprivate.";
constexpr const char *kConversionFailedMessage =
    "H.264 configuration could not be converted from Annex-B form.";

struct CHostFree {
    void operator()(uint8_t *buffer) const { host_free(buffer); }
};
using CHostBuffer = std::unique_ptr<uint8_t, CHostFree>;

struct CNalUnit {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// Units of a length-prefixed buffer; the last SPS and the last PPS win. The
// walk ends at a length that is not whole or a unit that runs past the end.
void find_parameter_sets(const uint8_t *buffer, size_t size, CNalUnit &sps, CNalUnit &pps)
{
    size_t position = 0;
    while (position < size && size - position >= kNalLengthSize) {
        const size_t length = get_be32(buffer + position);
        const size_t start = position + kNalLengthSize;
        // Compared with the bytes left, since start + length could wrap where size_t has 32 bits.
        if (length > size - start) {
            break;
        }
        // An empty unit has no header byte to read; the walk goes on behind its length field.
        if (length > 0) {
            const uint8_t type = buffer[start] & kNalTypeMask;
            if (type == kNalTypeSps) {
                sps = {buffer + start, length};
            } else if (type == kNalTypePps) {
                pps = {buffer + start, length};
            }
        }
        position = start + length;
    }
}

void put_parameter_set(CodecPrivateBytes &out, const CNalUnit &unit)
{
    put_be16(out, static_cast<uint16_t>(unit.size));
    put_bytes(out, unit.data, unit.size);
}

void put_decoder_record(const CNalUnit &sps, const CNalUnit &pps, CodecPrivateBytes &out)
{
    // The lower SPS bound covers the reads at indexes 1 to 3, and the upper bounds keep the 16-bit
    // casts in put_parameter_set lossless. A set that was not found has size 0 and is refused here
    // too.
    if (sps.size < kSpsSmallestSize || pps.size == 0 || sps.size > kLargestParameterSet ||
        pps.size > kLargestParameterSet) {
        refuse_codec_bytes(kBadAvcMessage);
    }
    out.reserve(kRecordFixedSize + sps.size + pps.size);
    put_u8(out, kConfigurationVersion);
    put_u8(out, sps.data[kSpsProfileIndex]);
    put_u8(out, sps.data[kSpsCompatibilityIndex]);
    put_u8(out, sps.data[kSpsLevelIndex]);
    put_u8(out, kReservedAndLengthSize);
    put_u8(out, kReservedAndOneSps);
    put_parameter_set(out, sps);
    put_u8(out, kOnePps);
    put_parameter_set(out, pps);
}

} // namespace

void build_avc_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const int32_t size = codec.codec_config_size;
    if (size <= kAvcSmallestAnnexB || codec.codec_config == nullptr) {
        return;
    }
    const uint8_t *config = codec.codec_config;
    if (!starts_with_start_code(config, size)) {
        out.assign(config, config + size); // already a decoder configuration record
        return;
    }

    uint8_t *converted = nullptr;
    int32_t converted_size = size;
    const int32_t status = host_avc_to_length_prefixed(config, &converted, &converted_size);
    // Takes ownership before the status is looked at, so the buffer is freed on the refusals below
    // as well; a null pointer is not passed to the deleter.
    const CHostBuffer guard(converted);
    if (status < 0 || converted == nullptr || converted_size < 0) {
        refuse_codec_bytes(kConversionFailedMessage);
    }

    CNalUnit sps;
    CNalUnit pps;
    find_parameter_sets(converted, static_cast<size_t>(converted_size), sps, pps);
    put_decoder_record(sps, pps, out);
}
