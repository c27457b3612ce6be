// The streams of the colour tests: the synthetic picture encoded with its
// colour signalled as HDR and web encodes signal it.
#include "tests/support/mkvmux/encoded_streams.h"

#include "tools/synthetic_media/video_encoders.h"

namespace mkvmux_test {

namespace {

using synthetic_media::CColourSpec;
using synthetic_media::CEncodedStream;
using synthetic_media::CVideoSpec;

constexpr int kFps = 30;
constexpr int kKeyInterval = 30;

CVideoSpec spec(int frames, const CColourSpec &colour)
{
    CVideoSpec wanted;
    wanted.width = kFixtureWidth;
    wanted.height = kFixtureHeight;
    wanted.fps = kFps;
    wanted.frames = frames;
    wanted.key_interval = kKeyInterval;
    wanted.colour = colour;
    return wanted;
}

// BT.2020 primaries and matrix, PQ, limited range, 10 bits, HDR10 metadata.
CColourSpec hdr10()
{
    CColourSpec colour;
    colour.primaries = 9;
    colour.transfer = 16;
    colour.matrix = 9;
    colour.bit_depth = 10;
    colour.hdr = synthetic_media::hdr10_metadata;
    return colour;
}

// The synthetic encoders emit their frames in order, one packet a frame.
Bytes ivf_of(const char *fourcc, const CEncodedStream &stream)
{
    CEncodedFrames frames;
    for (size_t i = 0; i < stream.packets.size(); ++i) {
        frames.frames.push_back(stream.packets[i].data);
        frames.pts.push_back(static_cast<int64_t>(i));
        frames.keys.push_back(stream.packets[i].key);
    }
    CClipSpec clip;
    clip.fps_num = kFps;
    clip.fps_den = 1;
    return ivf_file(fourcc, clip, frames);
}

// An Annex-B stream: the parameter sets, then the access units.
Bytes annex_b_of(const CEncodedStream &stream)
{
    Bytes out = stream.config;
    for (const synthetic_media::CEncodedPacket &packet : stream.packets) {
        out.insert(out.end(), packet.data.begin(), packet.data.end());
    }
    return out;
}

} // namespace

Bytes hdr10_hevc_stream(int frames)
{
    return annex_b_of(synthetic_media::encode_hevc(spec(frames, hdr10())));
}

Bytes hdr_h264_stream(int frames)
{
    CColourSpec colour = hdr10();
    colour.bit_depth = 8;
    return annex_b_of(
        synthetic_media::encode_h264(spec(frames, colour), synthetic_media::EH264Form::annex_b));
}

Bytes av1_pq_ivf(int frames)
{
    return ivf_of("AV01", synthetic_media::encode_av1(spec(frames, hdr10()),
                                                      synthetic_media::EAv1Form::sequence_header));
}

Bytes vp9_bt709_full_ivf(int frames)
{
    CColourSpec colour;
    colour.primaries = 1;
    colour.transfer = 1;
    colour.matrix = 1;
    colour.full_range = true;
    return ivf_of("VP90", synthetic_media::encode_vp9(spec(frames, colour)));
}

} // namespace mkvmux_test
