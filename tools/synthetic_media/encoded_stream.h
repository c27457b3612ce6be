// One encoded stream as a host hands it to the muxer: the codec
// configuration the host would give and the stream's packets with
// millisecond timestamps; and what the synthetic sources are asked for.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_ENCODED_STREAM_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_ENCODED_STREAM_H

#include <cstdint>
#include <vector>

namespace synthetic_media {

struct EncodedPacket {
    int64_t pts_ms = 0;
    int32_t duration_ms = 0;
    bool key = false;
    std::vector<uint8_t> data;
};

struct EncodedStream {
    std::vector<uint8_t> config;
    std::vector<EncodedPacket> packets;
};

// A synthetic picture sequence: frame n is shown at start_ms + n / fps.
struct VideoSpec {
    int width = 320;
    int height = 240;
    int fps = 30;
    int frames = 120;
    int64_t start_ms = 0;
    int key_interval = 30; // a key frame every this many frames
};

// A synthetic tone.
struct AudioSpec {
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
