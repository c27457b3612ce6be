// CodecPrivate bytes and the one signature of every configuration builder.
#ifndef MATROSKAENC_CODECS_CODEC_PRIVATE_H
#define MATROSKAENC_CODECS_CODEC_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "matroskaenc/host_records.h"

using CodecPrivateBytes = std::vector<uint8_t>;

// Builds a stream's CodecPrivate from its codec context into out (left
// empty when the codec stores none). A configuration it cannot use raises a
// CCodecError (codecs/bitstream/codec_error.h) naming what is wrong, and out
// is left empty.
using ConfigurationBuilder = void (*)(const HostCodecContext &codec, CodecPrivateBytes &out);

// The configuration's size, 0 when there is none.
size_t configuration_size(const HostCodecContext &codec);

// The builders.
// The configuration bytes unchanged.
void copy_configuration(const HostCodecContext &codec, CodecPrivateBytes &out);
// AVC decoder configuration record from an Annex-B configuration (a record
// is copied).
void build_avc_config(const HostCodecContext &codec, CodecPrivateBytes &out);
// Xiph-laced headers of a Vorbis or Theora stream.
void build_xiph_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// FLAC stream head.
void build_flac_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// The checked OpusHead (codecs/opus_head.h).
void build_opus_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// AV1 codec configuration record (codecs/av1_config.h).
void build_av1_config(const HostCodecContext &codec, CodecPrivateBytes &out);
// HEVC decoder configuration record (codecs/hevc_config.h).
void build_hevc_config(const HostCodecContext &codec, CodecPrivateBytes &out);
// VP9 codec-feature list (codecs/vp9_features.h).
void build_vp9_features(const HostCodecContext &codec, CodecPrivateBytes &out);
// WAVEFORMATEX of an "A_MS/ACM" track; nothing when the tag is unusable.
void build_wave_format(const HostCodecContext &codec, CodecPrivateBytes &out);
// BITMAPINFOHEADER of a "V_MS/VFW/FOURCC" track.
void build_bitmap_info(const HostCodecContext &codec, CodecPrivateBytes &out);

// The CodecPrivate of a codec without a Matroska codec ID: QuickTime video
// (its configuration as given), AVI video (BITMAPINFOHEADER) or WAVE audio
// (WAVEFORMATEX); nothing for other media. A zero codec_tag is filled from
// the tag tables first, and the host keeps it; a codec without a tag is
// refused.
void build_tagged_private(HostCodecContext &codec, bool quicktime, CodecPrivateBytes &out);

constexpr int32_t kXiphHeaderCount = 3;
constexpr int32_t kVorbisFirstHeaderSize = 30;
constexpr int32_t kTheoraFirstHeaderSize = 42;

struct CXiphHeaders {
    const uint8_t *start[kXiphHeaderCount];
    int32_t length[kXiphHeaderCount];
};

// Finds the three headers of a Vorbis or Theora configuration, in
// length-prefixed or laced form. False when it is in neither.
bool split_xiph_headers(const uint8_t *config, int32_t size, int32_t first_header_size,
                        CXiphHeaders &headers);

#endif
