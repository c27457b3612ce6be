// Codec-private data: the host's codec configuration turned into the form
// the track's Matroska codec ID prescribes.
#ifndef MATROSKAENC_HEADER_CODEC_PRIVATE_H
#define MATROSKAENC_HEADER_CODEC_PRIVATE_H

#include <cstdint>
#include <vector>

#include "matroskaenc/host_records.h"

namespace libmatroska {
class KaxTrackEntry;
}

using CodecPrivateBytes = std::vector<uint8_t>;

// Builds and stores the track entry's CodecPrivate (only when there is at
// least one byte). Fills a zero codec_tag from the tag tables. Raises a
// CBaseException when the configuration cannot be used; its message names
// the stream by `stream_index` where the builder found the bytes wrong.
void write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                         bool has_codec_id, bool quicktime, uint32_t stream_index);

// The builders; each leaves out empty when it produces nothing, and raises
// a CBadConfiguration (header/bad_configuration.h) or a CBaseException when
// the configuration is unusable.

// AVC decoder configuration record from an Annex-B configuration.
void build_avc_config(const HostCodecContext &codec, CodecPrivateBytes &out);

constexpr int32_t kXiphHeaderCount = 3;
constexpr int32_t kVorbisFirstHeaderSize = 30;
constexpr int32_t kTheoraFirstHeaderSize = 42;

struct XiphHeaders {
    const uint8_t *start[kXiphHeaderCount];
    int32_t length[kXiphHeaderCount];
};

// Finds the three headers of a Vorbis or Theora configuration, in
// length-prefixed or laced form. False when it is in neither.
bool split_xiph_headers(const uint8_t *config, int32_t size, int32_t first_header_size,
                        XiphHeaders &headers);
// Xiph-laced CodecPrivate of a Vorbis or Theora stream.
void build_xiph_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// FLAC stream head.
void build_flac_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// WAVEFORMATEX of an "A_MS/ACM" track; nothing when the tag is unusable.
void build_wave_format(const HostCodecContext &codec, CodecPrivateBytes &out);
// BITMAPINFOHEADER of a "V_MS/VFW/FOURCC" track.
void build_bitmap_info(const HostCodecContext &codec, CodecPrivateBytes &out);

#endif
