// The HEVC decoder configuration record that is the CodecPrivate of a
// "V_MPEGH/ISO/HEVC" track, built from the parameter sets of an Annex-B
// configuration.
#ifndef MATROSKAENC_CODECS_HEVC_CONFIG_H
#define MATROSKAENC_CODECS_HEVC_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/hevc_parameter_sets.h"

// The SPS fields the record repeats are read by parse_hevc_sps
// (codecs/bitstream/hevc_parameter_sets.h).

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
