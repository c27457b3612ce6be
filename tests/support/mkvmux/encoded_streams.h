// Elementary streams as today's encoders write them by default, for the
// mkvmux tests: H.264 from libx264 with its B-frames, HEVC from libx265,
// VP9 from libvpx, AV1 from libaom and Opus from libopus. Small pictures
// (the demo's) and few frames, so that each is made in a moment.
#ifndef MKVMUX_TEST_ENCODED_STREAMS_H
#define MKVMUX_TEST_ENCODED_STREAMS_H

#include <cstdint>
#include <string>
#include <vector>

namespace mkvmux_test {

using Bytes = std::vector<uint8_t>;

struct CVideoSpec {
    int frames = 48;
    uint32_t fps_num = 30;
    uint32_t fps_den = 1;
    int bframes = 3;             // the encoders' default
    int key_interval = 250;      // the encoders' default
    bool repeat_headers = false; // parameter sets before every key frame
    bool timing = true;          // write the frame rate into the stream (VUI timing)
};

// An encoded stream: its bytes, and per picture in decode order the input
// frame it shows and where it starts.
struct CEncodedVideo {
    Bytes stream;
    std::vector<int64_t> frames;
    std::vector<size_t> offsets;
    std::vector<bool> keys;
};

// Compressed frames with their timestamps (in frames) and key flags.
struct CEncodedFrames {
    std::vector<Bytes> frames;
    std::vector<int64_t> pts;
    std::vector<bool> keys;
};

// VP9 from libvpx (alternate reference frames in superframes); AV1 from
// libaom, one temporal unit per frame, each beginning with its temporal
// delimiter (with the frame rate in the sequence header when `timing`).
CEncodedFrames encode_vp9(const CVideoSpec &spec);
CEncodedFrames encode_av1(const CVideoSpec &spec, bool timing);
// An IVF file of the frames, in the time base 1/fps.
Bytes ivf_file(const char *fourcc, const CVideoSpec &spec, const CEncodedFrames &frames);
// The frames one after the other: AV1's temporal units as an OBU stream.
Bytes concatenated(const CEncodedFrames &frames);

// Annex-B H.264, High profile.
CEncodedVideo encode_h264(const CVideoSpec &spec);
// Annex-B HEVC, Main profile.
CEncodedVideo encode_hevc(const CVideoSpec &spec);

} // namespace mkvmux_test

#endif
