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
// least one byte). Fills a zero codec_tag from the tag tables. Returns 0, a
// builder's negative status (not reported), or -1 after a reported error.
int32_t write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                            bool has_codec_id, bool quicktime);

// The builders; each leaves out empty when it produces nothing.

// AVC decoder configuration record from an Annex-B configuration.
int32_t build_avc_config(const HostCodecContext &codec, CodecPrivateBytes &out);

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
// Xiph-laced CodecPrivate; -1 when the headers cannot be split.
int32_t build_xiph_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// FLAC stream head; -1 when the configuration is absent or too short.
int32_t build_flac_private(const HostCodecContext &codec, CodecPrivateBytes &out);
// WAVEFORMATEX of an "A_MS/ACM" track; nothing when the tag is unusable.
void build_wave_format(const HostCodecContext &codec, CodecPrivateBytes &out);
// BITMAPINFOHEADER of a "V_MS/VFW/FOURCC" track.
void build_bitmap_info(const HostCodecContext &codec, CodecPrivateBytes &out);

#endif
