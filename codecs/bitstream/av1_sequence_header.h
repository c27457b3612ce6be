// The Sequence Header OBU of AV1: what a muxer needs of it.
#ifndef MATROSKAENC_CODECS_BITSTREAM_AV1_SEQUENCE_HEADER_H
#define MATROSKAENC_CODECS_BITSTREAM_AV1_SEQUENCE_HEADER_H

#include <cstddef>
#include <cstdint>

// The fields of a Sequence Header OBU: those the configuration record
// repeats (for operating point 0), the largest frame size, the timing and
// the colour configuration.
struct CAv1SequenceHeader {
    uint8_t seq_profile;
    bool still_picture;
    bool reduced_still_picture_header;
    bool timing_info_present;
    uint32_t num_units_in_display_tick;
    uint32_t time_scale;
    bool equal_picture_interval;
    uint32_t num_ticks_per_picture_minus_1; // 2^32 - 1 for a code of 32 zeros or more
    uint8_t operating_point_count;
    uint8_t seq_level_idx_0;
    bool seq_tier_0;
    uint32_t max_frame_width;
    uint32_t max_frame_height;
    bool high_bitdepth;
    bool twelve_bit;
    bool mono_chrome;
    bool subsampling_x;
    bool subsampling_y;
    uint8_t chroma_sample_position;
    bool color_description_present;
    uint8_t color_primaries; // 2 (unspecified) when not described
    uint8_t transfer_characteristics;
    uint8_t matrix_coefficients;
    bool color_range; // full range
    bool film_grain_params_present;
};

// Parses a Sequence Header OBU's payload up to its film-grain flag. A
// truncated payload, a reserved profile or a reduced still-picture header
// of a stream that is not a still picture raises a CCodecError.
CAv1SequenceHeader parse_av1_sequence_header(const uint8_t *payload, size_t size);

#endif
