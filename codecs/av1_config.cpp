#include "codecs/av1_config.h"

#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/bit_reader.h"
#include "codecs/codec_private.h"

namespace {

constexpr const char *kSequenceHeaderName = "AV1 sequence header";
constexpr const char *kObusName = "AV1 configuration";
constexpr const char *kRecordObusName = "AV1 configuration record";

constexpr uint8_t kProfileMain = 0;
constexpr uint8_t kProfileHigh = 1;
constexpr uint8_t kProfileProfessional = 2;
constexpr unsigned kLevelsWithoutTier = 7; // seq_level_idx up to 7 has no tier bit

constexpr uint32_t kColourUnspecified = 2; // primaries, transfer and matrix alike
constexpr uint8_t kPrimariesBt709 = 1;
constexpr uint8_t kTransferSrgb = 13;
constexpr uint8_t kMatrixIdentity = 0;

constexpr uint8_t kRecordMarkerAndVersion = 0x81; // marker 1, version 1
constexpr uint8_t kRecordMarkerBit = 0x80;
constexpr size_t kRecordHeaderSize = 4;
constexpr uint8_t kHasSizeFlag = 0x02;

// Fields of the operating points; only the first one's level and tier are kept.
struct TimingModel {
    bool decoder_model_info_present = false;
    unsigned buffer_delay_length = 0;
};

TimingModel read_timing_and_decoder_model(CBoundedBitReader &reader)
{
    TimingModel model;
    const bool timing_info_present = reader.flag();
    if (!timing_info_present)
        return model;
    reader.skip(32); // num_units_in_display_tick
    reader.skip(32); // time_scale
    if (reader.flag())
        reader.uvlc(); // num_ticks_per_picture_minus_1
    model.decoder_model_info_present = reader.flag();
    if (model.decoder_model_info_present) {
        model.buffer_delay_length = reader.bits(5) + 1;
        reader.skip(32); // num_units_in_decoding_tick
        reader.skip(5);  // buffer_removal_time_length_minus_1
        reader.skip(5);  // frame_presentation_time_length_minus_1
    }
    return model;
}

void read_operating_points(CBoundedBitReader &reader, Av1SequenceHeader &header)
{
    const TimingModel model = read_timing_and_decoder_model(reader);
    const bool initial_display_delay_present = reader.flag();
    header.operating_point_count = static_cast<uint8_t>(reader.bits(5) + 1);
    for (unsigned i = 0; i < header.operating_point_count; ++i) {
        reader.skip(12); // operating_point_idc
        const auto level = static_cast<uint8_t>(reader.bits(5));
        const bool tier = level > kLevelsWithoutTier && reader.flag();
        if (i == 0) {
            header.seq_level_idx_0 = level;
            header.seq_tier_0 = tier;
        }
        if (model.decoder_model_info_present && reader.flag()) {
            reader.skip(model.buffer_delay_length); // decoder_buffer_delay
            reader.skip(model.buffer_delay_length); // encoder_buffer_delay
            reader.skip(1);                         // low_delay_mode_flag
        }
        if (initial_display_delay_present && reader.flag())
            reader.skip(4); // initial_display_delay_minus_1
    }
}

void read_frame_size(CBoundedBitReader &reader, Av1SequenceHeader &header)
{
    const unsigned width_bits = reader.bits(4) + 1;
    const unsigned height_bits = reader.bits(4) + 1;
    header.max_frame_width = reader.bits(width_bits) + 1;
    header.max_frame_height = reader.bits(height_bits) + 1;
}

// Coding tools up to enable_restoration; none of them is kept.
void skip_coding_tools(CBoundedBitReader &reader, bool reduced_still_picture_header)
{
    if (!reduced_still_picture_header && reader.flag()) { // frame_id_numbers_present_flag
        reader.skip(4);                                   // delta_frame_id_length_minus_2
        reader.skip(3);                                   // additional_frame_id_length_minus_1
    }
    reader.skip(3); // use_128x128_superblock, enable_filter_intra, enable_intra_edge_filter
    if (!reduced_still_picture_header) {
        reader.skip(4); // interintra and masked compound, warped motion, dual filter
        const bool enable_order_hint = reader.flag();
        if (enable_order_hint)
            reader.skip(2); // enable_jnt_comp, enable_ref_frame_mvs
        const bool choose_screen_content_tools = reader.flag();
        const bool force_screen_content_tools = choose_screen_content_tools || reader.flag();
        if (force_screen_content_tools && !reader.flag()) // seq_choose_integer_mv
            reader.skip(1);                               // seq_force_integer_mv
        if (enable_order_hint)
            reader.skip(3); // order_hint_bits_minus_1
    }
    reader.skip(3); // enable_superres, enable_cdef, enable_restoration
}

void read_color_config(CBoundedBitReader &reader, Av1SequenceHeader &header)
{
    header.high_bitdepth = reader.flag();
    header.twelve_bit =
        header.seq_profile == kProfileProfessional && header.high_bitdepth && reader.flag();
    header.mono_chrome = header.seq_profile != kProfileHigh && reader.flag();
    uint32_t primaries = kColourUnspecified;
    uint32_t transfer = kColourUnspecified;
    uint32_t matrix = kColourUnspecified;
    if (reader.flag()) { // color_description_present_flag
        primaries = reader.bits(8);
        transfer = reader.bits(8);
        matrix = reader.bits(8);
    }
    if (header.mono_chrome) {
        reader.skip(1); // color_range
        header.subsampling_x = true;
        header.subsampling_y = true;
        return;
    }
    if (primaries == kPrimariesBt709 && transfer == kTransferSrgb && matrix == kMatrixIdentity) {
        header.subsampling_x = false; // 4:4:4, full range
        header.subsampling_y = false;
    } else {
        reader.skip(1); // color_range
        if (header.seq_profile == kProfileMain) {
            header.subsampling_x = true;
            header.subsampling_y = true;
        } else if (header.seq_profile == kProfileHigh) {
            header.subsampling_x = false;
            header.subsampling_y = false;
        } else if (header.twelve_bit) {
            header.subsampling_x = reader.flag();
            header.subsampling_y = header.subsampling_x && reader.flag();
        } else {
            header.subsampling_x = true;
            header.subsampling_y = false;
        }
        if (header.subsampling_x && header.subsampling_y)
            header.chroma_sample_position = static_cast<uint8_t>(reader.bits(2));
    }
    reader.skip(1); // separate_uv_delta_q
}

// The two bytes after the marker: profile and level, then tier, bit depth,
// chroma format and sample position.
uint16_t record_fields(const Av1SequenceHeader &header)
{
    const auto bit = [](bool value, unsigned shift) {
        return static_cast<unsigned>(value) << shift;
    };
    const unsigned first = unsigned{header.seq_profile} << 5 | header.seq_level_idx_0;
    const unsigned second = bit(header.seq_tier_0, 7) | bit(header.high_bitdepth, 6) |
                            bit(header.twelve_bit, 5) | bit(header.mono_chrome, 4) |
                            bit(header.subsampling_x, 3) | bit(header.subsampling_y, 2) |
                            header.chroma_sample_position;
    return static_cast<uint16_t>(first << 8 | second);
}

struct RecordField {
    const char *name;
    unsigned shift; // in the two bytes after the marker
    unsigned width;
};

constexpr RecordField kRecordFields[] = {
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
    for (const RecordField &field : kRecordFields) {
        const unsigned mask = (1u << field.width) - 1;
        const unsigned in_record = stated >> field.shift & mask;
        const unsigned in_header = derived >> field.shift & mask;
        if (in_record != in_header) {
            refuse_codec_bytes(std::string("AV1 configuration record states ") + field.name + " " +
                               std::to_string(in_record) + "; its sequence header has " +
                               std::to_string(in_header) + ".");
        }
    }
}

struct FoundSequenceHeader {
    size_t at;
    Av1Obu obu;
};

// The first Sequence Header OBU of the OBUs in bytes[from, size).
FoundSequenceHeader find_sequence_header(const uint8_t *bytes, size_t size, size_t from,
                                         const char *what)
{
    for (size_t at = from; at < size;) {
        const Av1Obu obu = read_av1_obu(bytes, size, at, what);
        if (obu.type == kAv1ObuSequenceHeader)
            return {at, obu};
        at += obu.total_size;
    }
    refuse_codec_bytes(std::string(what) + " holds no Sequence Header OBU.");
}

Av1SequenceHeader parse_found(const uint8_t *bytes, const FoundSequenceHeader &found)
{
    return parse_av1_sequence_header(bytes + found.at + found.obu.payload_at,
                                     found.obu.payload_size);
}

void copy_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    if (config[0] != kRecordMarkerAndVersion) {
        refuse_codec_bytes("AV1 configuration record begins with " + std::to_string(config[0]) +
                           ", not 129 (marker 1, version 1).");
    }
    if (size < kRecordHeaderSize)
        refuse_codec_bytes("AV1 configuration record is truncated: " + std::to_string(size) +
                           " bytes.");
    const FoundSequenceHeader found =
        find_sequence_header(config, size, kRecordHeaderSize, kRecordObusName);
    const uint16_t stated = static_cast<uint16_t>(config[1] << 8 | config[2]);
    check_record_fields(stated, record_fields(parse_found(config, found)));
    out.assign(config, config + size);
}

void build_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    const FoundSequenceHeader found = find_sequence_header(config, size, 0, kObusName);
    const uint16_t fields = record_fields(parse_found(config, found));
    const uint8_t *obu = config + found.at;
    out.reserve(kRecordHeaderSize + found.obu.total_size + sizeof(uint32_t));
    out.push_back(kRecordMarkerAndVersion);
    out.push_back(static_cast<uint8_t>(fields >> 8));
    out.push_back(static_cast<uint8_t>(fields & 0xFF));
    out.push_back(0); // no initial presentation delay
    out.push_back(static_cast<uint8_t>(obu[0] | kHasSizeFlag));
    if (found.obu.has_extension)
        out.push_back(obu[1]);
    put_leb128(out, static_cast<uint32_t>(found.obu.payload_size));
    out.insert(out.end(), obu + found.obu.payload_at,
               obu + found.obu.payload_at + found.obu.payload_size);
}

} // namespace

Av1SequenceHeader parse_av1_sequence_header(const uint8_t *payload, size_t size)
{
    CBoundedBitReader reader(payload, size, kSequenceHeaderName);
    Av1SequenceHeader header{};
    header.seq_profile = static_cast<uint8_t>(reader.bits(3));
    if (header.seq_profile > kProfileProfessional) {
        refuse_codec_bytes("AV1 sequence header has the reserved seq_profile " +
                           std::to_string(header.seq_profile) + ".");
    }
    header.still_picture = reader.flag();
    header.reduced_still_picture_header = reader.flag();
    if (header.reduced_still_picture_header && !header.still_picture)
        refuse_codec_bytes(
            "AV1 sequence header is a reduced still-picture header of a moving picture.");
    if (header.reduced_still_picture_header) {
        header.operating_point_count = 1;
        header.seq_level_idx_0 = static_cast<uint8_t>(reader.bits(5));
    } else {
        read_operating_points(reader, header);
    }
    read_frame_size(reader, header);
    skip_coding_tools(reader, header.reduced_still_picture_header);
    read_color_config(reader, header);
    reader.skip(1); // film_grain_params_present
    return header;
}

void build_av1_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        refuse_codec_bytes("AV1 needs a Sequence Header OBU or a configuration record as codec "
                           "configuration; there is none.");
    }
    if ((config[0] & kRecordMarkerBit) != 0)
        copy_record(config, size, out);
    else
        build_record(config, size, out);
}
