// One encoded stream as a host hands it to the muxer: the codec
// configuration the host would give and the stream's packets with
// millisecond timestamps; and what the synthetic sources are asked for.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_ENCODED_STREAM_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_ENCODED_STREAM_H

#include <cstdint>
#include <optional>
#include <vector>

namespace synthetic_media {

struct CEncodedPacket {
    int64_t pts_ms = 0;
    int32_t duration_ms = 0;
    bool key = false;
    std::vector<uint8_t> data;
};

struct CEncodedStream {
    std::vector<uint8_t> config;
    std::vector<CEncodedPacket> packets;
};

// HDR10 metadata as encoders take it: the mastering display's primaries and
// white point in units of 0.00002, its luminance in units of 0.0001 cd/m²,
// and the content's light levels in cd/m².
struct CHdrMetadata {
    uint16_t green_x, green_y, blue_x, blue_y, red_x, red_y, white_x, white_y;
    uint32_t max_luminance, min_luminance;
    uint16_t max_cll, max_fall;
};

// BT.2020 primaries, a D65 white point, 1000 and 0.005 cd/m², MaxCLL 1000
// and MaxFALL 400: x265's "G(8500,39850)B(6550,2300)R(35400,14600)
// WP(15635,16450)L(10000000,50)" with --max-cll 1000,400.
constexpr CHdrMetadata hdr10_metadata{8500,  39850, 6550,     2300, 35400, 14600,
                                      15635, 16450, 10000000, 50,   1000,  400};

// How a video signals its colour: ITU-T H.273 codes (2, unspecified, for
// all three: nothing signalled), its range, its bit depth (10: AV1 and
// HEVC) and HDR metadata (AV1 metadata OBUs, HEVC and H.264 SEI with
// every key frame).
struct CColourSpec {
    int primaries = 2;
    int transfer = 2;
    int matrix = 2;
    bool full_range = false;
    int bit_depth = 8;
    std::optional<CHdrMetadata> hdr;

    bool described() const { return primaries != 2 || transfer != 2 || matrix != 2; }
};

// A synthetic picture sequence: frame n is shown at start_ms + n / fps.
struct CVideoSpec {
    int width = 320;
    int height = 240;
    int fps = 30;
    int frames = 120;
    int64_t start_ms = 0;
    int key_interval = 30; // a key frame every this many frames
    CColourSpec colour;
};

// A synthetic tone.
struct CAudioSpec {
    int sample_rate = 44100;
    int channels = 2;
    int64_t samples = 44100 * 4;
    int64_t start_ms = 0;
};

// Millisecond timestamp of a position counted in units of 1/rate seconds.
inline int64_t to_ms(int64_t position, int64_t rate)
{
    return position * 1000 / rate;
}

} // namespace synthetic_media

#endif
