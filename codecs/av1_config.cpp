/*
 * Turns a stream's AV1 codec configuration into a configuration record. The marker bit of the
 * first byte decides the path: a ready record is checked against its own sequence header and
 * copied whole, while bare OBUs yield a new record around their first sequence header. Both paths
 * walk the OBUs to the end and derive the record's fields from the parsed header before they write
 * any output.
 */
#include "codecs/av1_config.h"

#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/av1_sequence_header.h"
#include "codecs/codec_private.h"

namespace {

constexpr const char *kObusName = "AV1 configuration";
constexpr const char *kRecordObusName = "AV1 configuration record";

constexpr uint8_t kRecordMarkerAndVersion = 0x81; // marker 1, version 1
constexpr uint8_t kHasSizeFlag = 0x02;

// The two bytes after the marker: profile and level, then tier, bit depth,
// chroma format and sample position.
uint16_t record_fields(const CAv1SequenceHeader &header)
{
    const auto bit = [](bool value, unsigned shift) {
        return static_cast<unsigned>(value) << shift;
    };
    // Profile 0, level index 8, 8-bit 4:2:0 with sample position 0 gives first 0x08 and second
    // 0x08 | 0x04 = 0x0C, so the fields are 0x080C.
    const unsigned first = unsigned{header.seq_profile} << 5 | header.seq_level_idx_0;
    const unsigned second = bit(header.seq_tier_0, 7) | bit(header.high_bitdepth, 6) |
                            bit(header.twelve_bit, 5) | bit(header.mono_chrome, 4) |
                            bit(header.subsampling_x, 3) | bit(header.subsampling_y, 2) |
                            header.chroma_sample_position;
    return static_cast<uint16_t>(first << 8 | second);
}

struct CRecordField {
    const char *name;
    unsigned shift; // in the two bytes after the marker
    unsigned width;
};

// The shifts mirror the layout built by record_fields and must change with it. The widths add up
// to 16, so a difference in any bit of the two bytes is caught and named.
constexpr CRecordField kRecordFields[] = {
    {"seq_profile", 13, 3},
    {"seq_level_idx_0", 8, 5},
    {"seq_tier_0", 7, 1},
    {"high_bitdepth", 6, 1},
    {"twelve_bit", 5, 1},
    {"monochrome", 4, 1},
    {"chroma_subsampling_x", 3, 1},
    {"chroma_subsampling_y", 2, 1},
    {"chroma_sample_position", 0, 2},
};

void check_record_fields(uint16_t stated, uint16_t derived)
{
    for (const CRecordField &field : kRecordFields) {
        const unsigned mask = (1u << field.width) - 1;
        // The shift binds tighter than the mask: for the level, 0x080C >> 8 & 31 is 8.
        const unsigned in_record = stated >> field.shift & mask;
        const unsigned in_header = derived >> field.shift & mask;
        if (in_record != in_header) {
            refuse_codec_bytes(std::string("AV1 configuration record states ") + field.name + " " +
                               std::to_string(in_record) + "; its sequence header has " +
                               std::to_string(in_header) + ".");
        }
    }
}

struct CFoundSequenceHeader {
    // Counted from the start of the configuration, whereas obu.payload_at counts from this offset;
    // parse_found adds the two.
    size_t at;
    CAv1Obu obu;
};

// The first Sequence Header OBU of the OBUs in bytes[from, size).
CFoundSequenceHeader find_sequence_header(const uint8_t *bytes, size_t size, size_t from,
                                          const char *what)
{
    for (size_t at = from; at < size;) {
        const CAv1Obu obu = read_av1_obu(bytes, size, at, what);
        if (obu.type == kAv1ObuSequenceHeader) {
            return {at, obu};
        }
        at += obu.total_size;
    }
    // No return follows, so this function relies on the refusal not coming back.
    refuse_codec_bytes(std::string(what) + " holds no Sequence Header OBU.");
}

CAv1SequenceHeader parse_found(const uint8_t *bytes, const CFoundSequenceHeader &found)
{
    return parse_av1_sequence_header(bytes + found.at + found.obu.payload_at,
                                     found.obu.payload_size);
}

// Every OBU after the sequence header is whole: a configuration holds no
// bytes that are not OBUs. In a record (its configOBUs) they are metadata.
void check_obus_after(const uint8_t *bytes, size_t size, const CFoundSequenceHeader &found,
                      const char *what, bool metadata_only)
{
    for (size_t at = found.at + found.obu.total_size; at < size;) {
        const CAv1Obu obu = read_av1_obu(bytes, size, at, what);
        if (metadata_only && obu.type != kAv1ObuMetadata) {
            refuse_codec_bytes(std::string(what) + " holds an OBU of type " +
                               std::to_string(obu.type) + " at byte " + std::to_string(at) +
                               " after its sequence header; a record holds only metadata OBUs "
                               "there.");
        }
        at += obu.total_size;
    }
}

// Takes a record over byte for byte once its stated fields agree with its sequence header. The
// caller has ruled out an empty configuration, so the first byte can be read before the size is
// checked.
void copy_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    if (config[0] != kRecordMarkerAndVersion) {
        refuse_codec_bytes("AV1 configuration record begins with " + std::to_string(config[0]) +
                           ", not 129 (marker 1, version 1).");
    }
    if (size < kAv1RecordHeaderSize) {
        refuse_codec_bytes("AV1 configuration record is truncated: " + std::to_string(size) +
                           " bytes.");
    }
    const CFoundSequenceHeader found =
        find_sequence_header(config, size, kAv1RecordHeaderSize, kRecordObusName);
    check_obus_after(config, size, found, kRecordObusName, true);
    // Same byte order as record_fields: 0x08 then 0x0C becomes 0x080C. The fourth header byte is
    // not compared, just copied.
    const uint16_t stated = static_cast<uint16_t>(config[1] << 8 | config[2]);
    check_record_fields(stated, record_fields(parse_found(config, found)));
    out.assign(config, config + size);
}

// Makes a record from bare OBUs. OBUs other than the first sequence header are checked for
// wholeness but not carried over. The bytes are appended, so out has to be empty on entry for the
// record to start at its first byte.
void build_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    const CFoundSequenceHeader found = find_sequence_header(config, size, 0, kObusName);
    check_obus_after(config, size, found, kObusName, false);
    const uint16_t fields = record_fields(parse_found(config, found));
    const uint8_t *obu = config + found.at;
    out.reserve(kAv1RecordHeaderSize + found.obu.total_size + sizeof(uint32_t));
    out.push_back(kRecordMarkerAndVersion);
    out.push_back(static_cast<uint8_t>(fields >> 8));
    out.push_back(static_cast<uint8_t>(fields & 0xFF));
    out.push_back(0); // no initial presentation delay
    // The OBU may have come without a size field, so the flag is set and the size written anew
    // below: a header byte of 0x08 becomes 0x0A, and 0x0A stays as it is.
    out.push_back(static_cast<uint8_t>(obu[0] | kHasSizeFlag));
    if (found.obu.has_extension) {
        // The extension byte belongs between the OBU header byte and the size.
        out.push_back(obu[1]);
    }
    put_leb128(out, static_cast<uint32_t>(found.obu.payload_size));
    // Copying from payload_at leaves out the source's own header and size bytes, which have just
    // been rewritten.
    out.insert(out.end(), obu + found.obu.payload_at,
               obu + found.obu.payload_at + found.obu.payload_size);
}

} // namespace

void build_av1_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        refuse_codec_bytes("AV1 needs a Sequence Header OBU or a configuration record as codec "
                           "configuration; there is none.");
    }
    // The marker bit tells the forms apart because an OBU header's top bit is zero: 0x0A leads to
    // build_record, 0x81 to copy_record. A record of another version also goes to copy_record,
    // which refuses it.
    if ((config[0] & kAv1RecordMarkerBit) != 0) {
        copy_record(config, size, out);
    } else {
        build_record(config, size, out);
    }
}
