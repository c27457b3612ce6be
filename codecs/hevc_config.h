// The HEVC decoder configuration record that is the CodecPrivate of a
// "V_MPEGH/ISO/HEVC" track, built from the parameter sets of an Annex-B
// configuration.
#ifndef MATROSKAENC_CODECS_HEVC_CONFIG_H
#define MATROSKAENC_CODECS_HEVC_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <vector>

// What the record repeats from the SPS: the general profile, tier and
// level, the chroma format and bit depths, and the temporal layering.
struct HevcSpsFields {
    uint8_t general_profile_space;
    bool general_tier_flag;
    uint8_t general_profile_idc;
    uint32_t general_profile_compatibility_flags;
    uint64_t general_constraint_indicator_flags; // 48 bits
    uint8_t general_level_idc;
    uint8_t sps_max_sub_layers_minus1;
    bool sps_temporal_id_nesting_flag;
    uint8_t chroma_format_idc;
    uint8_t bit_depth_luma_minus8;
    uint8_t bit_depth_chroma_minus8;
};

// Parses an SPS NAL unit (its 2-byte header included, emulation-prevention
// bytes in place: they are removed only for reading) up to the bit depths.
// A truncated SPS or a value the record cannot hold raises a CCodecError.
HevcSpsFields parse_hevc_sps(const uint8_t *nal, size_t size);

// True when the configuration is in Annex-B form (it begins with a start
// code); the stream's packets are then Annex-B too.
bool hevc_config_is_annex_b(const uint8_t *config, size_t size);

// The CodecPrivate (build_hevc_config, codecs/codec_private.h) from the
// host's configuration, which is either
// - Annex-B: the record is built from its VPS, SPS, PPS and prefix SEI
//   NAL units (other units are left out), or
// - a decoder configuration record (first byte 1): its arrays are checked
//   to lie inside it and to hold a VPS, an SPS and a PPS; it is copied
//   unchanged.
// Anything else is refused, naming the fault.

#endif
