/*
 * Parses the payload of an AV1 sequence header OBU in bitstream order. One bit reader is handed
 * from step to step: the operating points, or the single level of a reduced header, then the frame
 * size, the coding tools, the colour and the film grain flag. No step knows an offset, so each
 * must consume exactly the bits of its fields, even of those it does not keep, or everything
 * behind them is misread. Fields absent from the stream stay zero from the header's initialisation
 * unless a step gives them another value.
 */
#include "codecs/bitstream/av1_sequence_header.h"

#include <string>

#include "codecs/bitstream/bit_reader.h"
#include "codecs/bitstream/codec_error.h"

namespace {

constexpr const char *kSequenceHeaderName = "AV1 sequence header";

constexpr uint8_t kProfileMain = 0;
constexpr uint8_t kProfileHigh = 1;
constexpr uint8_t kProfileProfessional = 2;
constexpr unsigned kLevelsWithoutTier = 7; // seq_level_idx up to 7 has no tier bit

constexpr uint32_t kColourUnspecified = 2; // primaries, transfer and matrix alike
constexpr uint8_t kPrimariesBt709 = 1;
constexpr uint8_t kTransferSrgb = 13;
constexpr uint8_t kMatrixIdentity = 0;

// Fields of the operating points; only the first one's level and tier are kept.
struct CTimingModel {
    // Handed from the timing step to the operating point loop, where the two fields decide whether
    // buffer delays are present and how many bits each one takes.
    bool decoder_model_info_present = false;
    unsigned buffer_delay_length = 0;
};

CTimingModel read_timing_and_decoder_model(CBoundedBitReader &reader, CAv1SequenceHeader &header)
{
    CTimingModel model;
    header.timing_info_present = reader.flag();
    // Without timing information there is no decoder model flag in the stream either, so the
    // default model, with none present, is the right answer.
    if (!header.timing_info_present) {
        return model;
    }
    header.num_units_in_display_tick = reader.bits(32);
    header.time_scale = reader.bits(32);
    header.equal_picture_interval = reader.flag();
    if (header.equal_picture_interval) {
        header.num_ticks_per_picture_minus_1 = reader.uvlc();
    }
    model.decoder_model_info_present = reader.flag();
    if (model.decoder_model_info_present) {
        // Stored minus one, so a delay takes 1 to 32 bits.
        model.buffer_delay_length = reader.bits(5) + 1;
        reader.skip(32); // num_units_in_decoding_tick
        reader.skip(5);  // buffer_removal_time_length_minus_1
        reader.skip(5);  // frame_presentation_time_length_minus_1
    }
    return model;
}

void read_operating_points(CBoundedBitReader &reader, CAv1SequenceHeader &header)
{
    const CTimingModel model = read_timing_and_decoder_model(reader, header);
    const bool initial_display_delay_present = reader.flag();
    header.operating_point_count = static_cast<uint8_t>(reader.bits(5) + 1);
    // The loop runs over all 1 to 32 points although only the first is kept, because the frame
    // size starts behind the last one.
    for (unsigned i = 0; i < header.operating_point_count; ++i) {
        reader.skip(12); // operating_point_idc
        const auto level = static_cast<uint8_t>(reader.bits(5));
        // The order of the operands matters: the tier bit is in the stream only from level 8 on.
        // For level 7 or lower nothing is read and the tier is false.
        const bool tier = level > kLevelsWithoutTier && reader.flag();
        if (i == 0) {
            header.seq_level_idx_0 = level;
            header.seq_tier_0 = tier;
        }
        // Each point has its own flag for the delays, but only when the decoder model is present;
        // the short circuit keeps the reader from taking a bit that belongs to the next field.
        if (model.decoder_model_info_present && reader.flag()) {
            reader.skip(model.buffer_delay_length); // decoder_buffer_delay
            reader.skip(model.buffer_delay_length); // encoder_buffer_delay
            reader.skip(1);                         // low_delay_mode_flag
        }
        if (initial_display_delay_present && reader.flag()) {
            reader.skip(4); // initial_display_delay_minus_1
        }
    }
}

void read_frame_size(CBoundedBitReader &reader, CAv1SequenceHeader &header)
{
    // Both bit counts come before both sizes, and all four are stored minus one. A count field of
    // 10 means 11 bits, and 1919 read from them is a width of 1920. Sizes range from 1 to 65536,
    // one more than 16 bits can hold.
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
        if (enable_order_hint) {
            reader.skip(2); // enable_jnt_comp, enable_ref_frame_mvs
        }
        const bool choose_screen_content_tools = reader.flag();
        // When the choice is left to each frame no second bit follows, and the tools count as
        // possibly on. Only then do the integer motion vector flags follow: the bits 0, 0 end
        // here, while 0, 1, 0 are followed by one more bit.
        const bool force_screen_content_tools = choose_screen_content_tools || reader.flag();
        if (force_screen_content_tools && !reader.flag()) { // seq_choose_integer_mv
            reader.skip(1);                                 // seq_force_integer_mv
        }
        // Depends on the flag read before the screen content fields, as its bits come only after
        // them.
        if (enable_order_hint) {
            reader.skip(3); // order_hint_bits_minus_1
        }
    }
    reader.skip(3); // enable_superres, enable_cdef, enable_restoration
}

void read_color_config(CBoundedBitReader &reader, CAv1SequenceHeader &header)
{
    header.high_bitdepth = reader.flag();
    // Only the professional profile has this bit, and only at high bit depth; high bit depth
    // without it means 10 bits.
    header.twelve_bit =
        header.seq_profile == kProfileProfessional && header.high_bitdepth && reader.flag();
    header.mono_chrome = header.seq_profile != kProfileHigh && reader.flag();
    // Set explicitly because the zeroed header would say identity for the matrix, where a missing
    // description means unspecified.
    header.color_primaries = kColourUnspecified;
    header.transfer_characteristics = kColourUnspecified;
    header.matrix_coefficients = kColourUnspecified;
    header.color_description_present = reader.flag();
    if (header.color_description_present) {
        header.color_primaries = static_cast<uint8_t>(reader.bits(8));
        header.transfer_characteristics = static_cast<uint8_t>(reader.bits(8));
        header.matrix_coefficients = static_cast<uint8_t>(reader.bits(8));
    }
    const uint32_t primaries = header.color_primaries;
    const uint32_t transfer = header.transfer_characteristics;
    const uint32_t matrix = header.matrix_coefficients;
    // Monochrome ends the colour fields after the range bit: there is no chroma position and no
    // separate_uv_delta_q bit, so the return must come before the skip at the end.
    if (header.mono_chrome) {
        header.color_range = reader.flag();
        header.subsampling_x = true;
        header.subsampling_y = true;
        return;
    }
    // For sRGB with the identity matrix the range and subsampling are implied, and no bits are
    // read for them.
    if (primaries == kPrimariesBt709 && transfer == kTransferSrgb && matrix == kMatrixIdentity) {
        header.subsampling_x = false; // 4:4:4, full range
        header.subsampling_y = false;
        header.color_range = true;
    } else {
        header.color_range = reader.flag();
        if (header.seq_profile == kProfileMain) {
            header.subsampling_x = true;
            header.subsampling_y = true;
        } else if (header.seq_profile == kProfileHigh) {
            header.subsampling_x = false;
            header.subsampling_y = false;
        } else if (header.twelve_bit) {
            // At 12 bits the subsampling is coded: 0 is 4:4:4, 1 0 is 4:2:2 and 1 1 is 4:2:0. The
            // second bit exists only after a first one that is set.
            header.subsampling_x = reader.flag();
            header.subsampling_y = header.subsampling_x && reader.flag();
        } else {
            // The professional profile at 8 or 10 bits is 4:2:2 without any bit saying so.
            header.subsampling_x = true;
            header.subsampling_y = false;
        }
        // Only 4:2:0 carries a chroma sample position; in the other formats the field stays 0.
        if (header.subsampling_x && header.subsampling_y) {
            header.chroma_sample_position = static_cast<uint8_t>(reader.bits(2));
        }
    }
    reader.skip(1); // separate_uv_delta_q
}

} // namespace

CAv1SequenceHeader parse_av1_sequence_header(const uint8_t *payload, size_t size)
{
    CBoundedBitReader reader(payload, size, kSequenceHeaderName);
    CAv1SequenceHeader header{};
    header.seq_profile = static_cast<uint8_t>(reader.bits(3));
    if (header.seq_profile > kProfileProfessional) {
        refuse_codec_bytes("AV1 sequence header has the reserved seq_profile " +
                           std::to_string(header.seq_profile) + ".");
    }
    header.still_picture = reader.flag();
    header.reduced_still_picture_header = reader.flag();
    if (header.reduced_still_picture_header && !header.still_picture) {
        refuse_codec_bytes(
            "AV1 sequence header is a reduced still-picture header of a moving picture.");
    }
    if (header.reduced_still_picture_header) {
        header.operating_point_count = 1;
        // A reduced header has no tier bit, not even for levels above 7, so the tier stays false,
        // and the timing fields stay zero.
        header.seq_level_idx_0 = static_cast<uint8_t>(reader.bits(5));
    } else {
        read_operating_points(reader, header);
    }
    read_frame_size(reader, header);
    skip_coding_tools(reader, header.reduced_still_picture_header);
    read_color_config(reader, header);
    // Its position depends on every step before it, so a header cut short or miscounted earlier
    // shows up here at the latest.
    header.film_grain_params_present = reader.flag();
    return header;
}
