// The AV1 codec configuration record that is the CodecPrivate of a "V_AV1"
// track: four bytes that repeat sequence-header fields, then the Sequence
// Header OBU.
#ifndef MATROSKAENC_CODECS_AV1_CONFIG_H
#define MATROSKAENC_CODECS_AV1_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/av1_sequence_header.h"

// A record begins with its marker bit set (the first byte of OBUs has its
// forbidden bit clear), and its OBUs follow its 4 bytes.
constexpr uint8_t kAv1RecordMarkerBit = 0x80;
constexpr size_t kAv1RecordHeaderSize = 4;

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
