// Real encoders for the synthetic picture: VP8 through libvpx and H.264
// through libx264.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_VIDEO_ENCODERS_H
#define MATROSKAENC_TESTS_CONFORMANCE_VIDEO_ENCODERS_H

#include "tests/conformance/generator/encoded_stream.h"

namespace conformance {

// The number the picture of frame n shows: its frame number counted from
// time 0, so a late-starting stream shows where it is on the time line.
uint32_t frame_code(const VideoSpec &wanted, int n);
int64_t frame_pts_ms(const VideoSpec &wanted, int n);

EncodedStream encode_vp8(const VideoSpec &wanted);

// The configuration form the host hands over for H.264.
enum class H264Form {
    annex_b, // configuration and packets with start codes
    avcc,    // a decoder configuration record and length-prefixed packets
};
EncodedStream encode_h264(const VideoSpec &wanted, H264Form form);

} // namespace conformance

#endif
