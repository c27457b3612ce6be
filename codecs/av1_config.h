// The AV1 codec configuration record that is the CodecPrivate of a "V_AV1"
// track: four bytes that repeat sequence-header fields, then the Sequence
// Header OBU.
#ifndef MATROSKAENC_CODECS_AV1_CONFIG_H
#define MATROSKAENC_CODECS_AV1_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The sequence-header fields the record repeats, for operating point 0,
// and the largest frame size.
struct Av1SequenceHeader {
    uint8_t seq_profile;
    bool still_picture;
    bool reduced_still_picture_header;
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
};

// Parses a Sequence Header OBU's payload up to its film-grain flag. A
// truncated payload, a reserved profile or a reduced still-picture header
// of a stream that is not a still picture raises a CCodecError.
Av1SequenceHeader parse_av1_sequence_header(const uint8_t *payload, size_t size);

// The CodecPrivate (build_av1_config, codecs/codec_private.h) from the
// host's configuration, which is either
// - a configuration record (first byte 0x81): checked against the first
//   Sequence Header OBU among its OBUs and copied unchanged, or
// - OBUs in the low-overhead format, e.g. a temporal delimiter followed by
//   a sequence header, as IVF and OBU readers give them: the record is
//   built from the first Sequence Header OBU, which it holds with a size
//   field (other OBUs are left out).
// It is refused when there is no configuration, no sequence header, an OBU
// that does not fit, or a record that disagrees with its sequence header.

#endif
