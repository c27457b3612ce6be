/*
 * Turns the host's HEVC configuration into CodecPrivate bytes in one of two ways. Annex-B input is
 * split into units, which are checked, sorted by type and written as a new record whose fixed
 * fields come from the first SPS. A version 1 record is walked and checked, then copied. Both ways
 * share the layer and presence checks, and both write output only after their checks have passed.
 * Faults leave through refuse_codec_bytes, which raises an error, so the code after a check relies
 * on it having held.
 */
#include "codecs/hevc_config.h"

#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/annex_b_units.h"
#include "codecs/bitstream/hevc_parameter_sets.h"
#include "codecs/codec_private.h"
#include "codecs/hevc_record_units.h"

namespace {

constexpr uint8_t kForbiddenBit = 0x80;
constexpr uint32_t kMaxRecordBitDepthMinus8 = 7; // three bits in the record

constexpr uint8_t kConfigurationVersion = 1;
// Follows from the field sizes put_record writes before this byte: 1 + 1 + 4 + 6 + 1 + 2 + 1 + 1 +
// 2 + 2 = 21.
constexpr size_t kLengthSizeAt = 21;
constexpr uint8_t kLengthSizeMask = 0x03;
// The field holds the length size less one: 0, 1 and 3 mean 1, 2 and 4 bytes, and 2 would mean 3
// bytes, which the format does not allow.
constexpr uint8_t kInvalidLengthSizeMinusOne = 2;
constexpr uint8_t kLengthSizeMinusOne = 3; // 4-byte lengths, as the converted packets have
constexpr uint8_t kMinSpatialSegmentationHigh = 0xF0; // reserved ones, idc 0: not given
constexpr uint8_t kMinSpatialSegmentationLow = 0x00;
constexpr uint8_t kParallelismUnknown = 0xFC;
constexpr uint8_t kChromaFormatReserved = 0xFC;
constexpr uint8_t kBitDepthReserved = 0xF8;
constexpr unsigned kTemporalLayersShift = 3;
constexpr unsigned kTemporalIdNestedShift = 2;
constexpr unsigned kParameterSetArrays = 3; // VPS, SPS, PPS; then prefix SEI when there is one
constexpr size_t kArrayHeaderSize = 3;
constexpr size_t kUnitLengthSize = 2;
// Unit sizes and unit counts are both written as two bytes, hence the two equal limits.
constexpr size_t kLargestUnit = 0xFFFF;
constexpr size_t kMostUnitsPerArray = 0xFFFF;

// Needs the 2-byte header to be there; collect_parameter_sets runs check_unit first for that
// reason.
uint8_t nal_type(const uint8_t *nal, size_t size)
{
    return read_hevc_nal_header(nal, size).type;
}

// The record holds each bit depth less 8 in three bits.
void check_record_bit_depth(uint32_t value, const char *field)
{
    // 10-bit video states 2 and passes. 16-bit video states 8, which would vanish in the reserved
    // ones (0xF8 | 8 is 0xF8) and read back as 8-bit.
    if (value > kMaxRecordBitDepthMinus8) {
        refuse_codec_bytes(std::string("HEVC SPS states ") + field + " " + std::to_string(value) +
                           "; a decoder configuration record holds 0 to 7.");
    }
}

// Units are pointer and size pairs into the configuration, in stream order; the configuration must
// outlive them.
struct CParameterSets {
    std::vector<CAnnexBUnit> vps, sps, pps, prefix_sei;
};

// A record describes the base layer: its SPS are those of nuh_layer_id 0.
void check_sps_layer(const uint8_t *nal, size_t size, const char *what)
{
    // Reads two bytes, so both callers make sure of the unit's size beforehand.
    const CHevcNalHeader header = read_hevc_nal_header(nal, size);
    if (header.type == kHevcNalSps && header.layer_id != 0) {
        refuse_codec_bytes(std::string(what) + " holds an SPS of nuh_layer_id " +
                           std::to_string(header.layer_id) +
                           "; a decoder configuration record holds those of layer 0.");
    }
}

// Runs on each non-empty unit before its type is looked at, so a malformed unit refuses the
// configuration even if its type would have been left out.
void check_unit(const CAnnexBUnit &unit)
{
    if (unit.size < kHevcNalHeaderSize) {
        refuse_codec_bytes("HEVC configuration holds a NAL unit shorter than its 2-byte header.");
    }
    if ((unit.data[0] & kForbiddenBit) != 0) {
        refuse_codec_bytes("HEVC configuration holds a NAL unit with its forbidden bit set.");
    }
}

// Keeps the two limits put_array depends on: a size or count of 65536 would be written by put_be16
// as 0.
void add_to_array(std::vector<CAnnexBUnit> &array, const CAnnexBUnit &unit, const char *name)
{
    if (unit.size > kLargestUnit) {
        refuse_codec_bytes(std::string("HEVC configuration: its ") + name + " of " +
                           std::to_string(unit.size) +
                           " bytes is longer than a record holds (65535).");
    }
    // Equality is enough, as the array grows by one unit at a time.
    if (array.size() == kMostUnitsPerArray) {
        refuse_codec_bytes(std::string("HEVC configuration holds more units of ") + name +
                           " than a record holds (65535).");
    }
    array.push_back(unit);
}

// "has no VPS", "has no VPS and no PPS", "has no VPS, no SPS and no PPS"
void check_all_present(const char *what, bool vps, bool sps, bool pps)
{
    std::vector<const char *> missing;
    // The first entry names std::pair because the list's element type is deduced from it; the
    // other two convert to that type.
    for (const auto &[present, name] : {std::pair{vps, "VPS"}, {sps, "SPS"}, {pps, "PPS"}}) {
        if (!present) {
            missing.push_back(name);
        }
    }
    if (missing.empty()) {
        return;
    }
    std::string message = std::string(what) + " has no " + missing[0];
    // Only the last name is joined with "and": with three missing, i = 1 adds ", no SPS" and i = 2
    // adds " and no PPS".
    for (size_t i = 1; i < missing.size(); ++i) {
        message += std::string(i + 1 == missing.size() ? " and no " : ", no ") + missing[i];
    }
    refuse_codec_bytes(message + ".");
}

CParameterSets collect_parameter_sets(const uint8_t *config, size_t size)
{
    CParameterSets sets;
    CAnnexBUnits units(config, size);
    CAnnexBUnit unit{};
    while (units.next(unit)) {
        // Has to come before check_unit, which would refuse an empty unit as too short.
        if (unit.size == 0) {
            continue; // a start code directly followed by another
        }
        check_unit(unit);
        switch (nal_type(unit.data, unit.size)) {
        case kHevcNalVps:
            add_to_array(sets.vps, unit, "VPS");
            break;
        case kHevcNalSps:
            check_sps_layer(unit.data, unit.size, "HEVC configuration");
            add_to_array(sets.sps, unit, "SPS");
            break;
        case kHevcNalPps:
            add_to_array(sets.pps, unit, "PPS");
            break;
        case kHevcNalPrefixSei:
            add_to_array(sets.prefix_sei, unit, "prefix SEI");
            break;
        default:
            break;
        }
    }
    // Prefix SEI is optional and not checked. The SPS check is what lets build_from_annex_b take
    // sets.sps.front().
    check_all_present("HEVC configuration", !sets.vps.empty(), !sets.sps.empty(),
                      !sets.pps.empty());
    return sets;
}

// Writes the low 16 bits and drops higher ones, so callers must keep the value within 65535.
void put_be16(std::vector<uint8_t> &out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Writes the lowest bytes of value, highest first: for 4 bytes the shifts are 24, 16, 8 and 0.
void put_be_bytes(std::vector<uint8_t> &out, uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1)) & 0xFF));
    }
}

// Array completeness 0: Annex-B packets may repeat parameter sets in band.
void put_array(std::vector<uint8_t> &out, uint8_t type, const std::vector<CAnnexBUnit> &units)
{
    // The type fills the low six bits (kHevcRecordTypeMask); completeness is the top bit, which
    // stays 0.
    out.push_back(type);
    put_be16(out, units.size());
    for (const CAnnexBUnit &unit : units) {
        put_be16(out, unit.size);
        out.insert(out.end(), unit.data, unit.data + unit.size);
    }
}

// Spatial segmentation, parallelism, frame rate and its constancy are
// written as not given (0): they would take the VUI, which is not read.
void put_record(const CHevcSpsFields &sps, const CParameterSets &sets, std::vector<uint8_t> &out)
{
    out.push_back(kConfigurationVersion);
    // Two bits of profile space, one of tier, five of profile: space 0, tier 1 and profile 2 give
    // 0x22.
    out.push_back(static_cast<uint8_t>(sps.general_profile_space << 6 | sps.general_tier_flag << 5 |
                                       sps.general_profile_idc));
    put_be_bytes(out, sps.general_profile_compatibility_flags, 4);
    put_be_bytes(out, sps.general_constraint_indicator_flags, 6);
    out.push_back(sps.general_level_idc);
    out.push_back(kMinSpatialSegmentationHigh);
    out.push_back(kMinSpatialSegmentationLow);
    out.push_back(kParallelismUnknown);
    // The reserved ones fill the bits above each value: 4:2:0 (1) gives 0xFD here, and a 10-bit
    // depth (2) gives 0xFA below.
    out.push_back(static_cast<uint8_t>(kChromaFormatReserved | sps.chroma_format_idc));
    out.push_back(static_cast<uint8_t>(kBitDepthReserved | sps.bit_depth_luma_minus8));
    out.push_back(static_cast<uint8_t>(kBitDepthReserved | sps.bit_depth_chroma_minus8));
    put_be16(out, 0); // avgFrameRate
    // One sub-layer with nesting set gives 1 << 3 | 1 << 2 | 3 = 0x0F.
    out.push_back(static_cast<uint8_t>((sps.sps_max_sub_layers_minus1 + 1) << kTemporalLayersShift |
                                       sps.sps_temporal_id_nesting_flag << kTemporalIdNestedShift |
                                       kLengthSizeMinusOne));
    const bool has_sei = !sets.prefix_sei.empty();
    // The last of the 23 fixed bytes. It must equal the number of arrays written below, or a
    // reader would stop early or run past the end.
    out.push_back(static_cast<uint8_t>(kParameterSetArrays + (has_sei ? 1 : 0)));
    put_array(out, kHevcNalVps, sets.vps);
    put_array(out, kHevcNalSps, sets.sps);
    put_array(out, kHevcNalPps, sets.pps);
    if (has_sei) {
        put_array(out, kHevcNalPrefixSei, sets.prefix_sei);
    }
}

void build_from_annex_b(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    const CParameterSets sets = collect_parameter_sets(config, size);
    const CAnnexBUnit &first_sps = sets.sps.front();
    const CHevcSpsFields sps = parse_hevc_sps(first_sps.data, first_sps.size);
    // Both depths are checked before put_record, which ORs them into three-bit fields unchecked.
    check_record_bit_depth(sps.bit_depth_luma_minus8, "bit_depth_luma_minus8");
    check_record_bit_depth(sps.bit_depth_chroma_minus8, "bit_depth_chroma_minus8");
    // Serves only the reservation, so it may run high: without prefix SEI it still counts 3 bytes
    // for that array's header. Units of 24, 42 and 7 bytes give 23 + 12 + 6 + 73 = 114 for a
    // record of 111.
    size_t total = kHevcRecordFixedSize;
    for (const auto *array : {&sets.vps, &sets.sps, &sets.pps, &sets.prefix_sei}) {
        total += kArrayHeaderSize;
        for (const CAnnexBUnit &unit : *array) {
            total += kUnitLengthSize + unit.size;
        }
    }
    out.reserve(total);
    put_record(sps, sets, out);
}

// A record: its arrays lie inside it and hold a VPS, an SPS and a PPS.
void copy_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    // Must come first: byte 21 is read below, and the CHevcRecordUnits constructor reads byte 22.
    if (size < kHevcRecordFixedSize) {
        refuse_codec_bytes("HEVC decoder configuration record is truncated: " +
                           std::to_string(size) + " bytes, 23 needed.");
    }
    if ((config[kLengthSizeAt] & kLengthSizeMask) == kInvalidLengthSizeMinusOne) {
        refuse_codec_bytes("HEVC decoder configuration record states 3-byte NAL unit lengths.");
    }
    bool has_vps = false, has_sps = false, has_pps = false;
    CHevcRecordUnits units(config, size);
    CHevcRecordUnit unit{};
    while (units.next(unit)) {
        if (unit.type == kHevcNalSps && unit.size >= kHevcNalHeaderSize) {
            check_sps_layer(unit.data, unit.size, "HEVC decoder configuration record");
        }
        // Presence goes by the array's type and needs at least one unit; an array with a count of
        // 0 yields none and sets no flag.
        has_vps |= unit.type == kHevcNalVps;
        has_sps |= unit.type == kHevcNalSps;
        has_pps |= unit.type == kHevcNalPps;
    }
    // next() returns false both after the last unit and at a truncation. Asking here, before the
    // presence check, keeps a cut-off record from being reported as one without a PPS.
    if (units.ended_inside()) {
        refuse_codec_bytes("HEVC decoder configuration record ends inside its array " +
                           std::to_string(units.array()) + ".");
    }
    check_all_present("HEVC decoder configuration record", has_vps, has_sps, has_pps);
    // Copies the whole configuration, including any bytes after the last array.
    out.assign(config, config + size);
}

} // namespace

bool hevc_config_is_annex_b(const uint8_t *config, size_t size)
{
    return config != nullptr && begins_with_start_code(config, size);
}

void build_hevc_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    // Also guards the read of config[0] below.
    if (config == nullptr || size == 0) {
        refuse_codec_bytes(
            "HEVC needs its VPS, SPS and PPS as codec configuration; there are none.");
    }
    // The two forms cannot be confused: a start code begins with a 0 byte, a record with 1.
    if (hevc_config_is_annex_b(config, size)) {
        build_from_annex_b(config, size, out);
    } else if (config[0] == kConfigurationVersion) {
        copy_record(config, size, out);
    } else {
        refuse_codec_bytes(
            "HEVC configuration is neither Annex-B (beginning with a start code) nor a "
            "decoder configuration record (version 1).");
    }
}
