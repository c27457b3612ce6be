// Real encoders for the synthetic picture: VP8 and VP9 through libvpx,
// H.264 through libx264, AV1 through libaom and HEVC through libx265.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_VIDEO_ENCODERS_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_VIDEO_ENCODERS_H

#include "tools/synthetic_media/encoded_stream.h"

namespace synthetic_media {

// The number the picture of frame n shows: its frame number counted from
// time 0, so a late-starting stream shows where it is on the time line.
uint32_t frame_code(const VideoSpec &wanted, int n);
// A packet of frame n: its time, its duration up to the next frame's time,
// and whether it is a key frame; the caller fills in the data.
EncodedPacket frame_packet(const VideoSpec &wanted, int n, bool key);

// No configuration; packets are the encoder's frames.
EncodedStream encode_vp8(const VideoSpec &wanted);
EncodedStream encode_vp9(const VideoSpec &wanted);

// The configuration form the host hands over for H.264.
enum class H264Form {
    annex_b, // configuration and packets with start codes
    avcc,    // a decoder configuration record and length-prefixed packets
};
EncodedStream encode_h264(const VideoSpec &wanted, H264Form form);

// The configuration form the host hands over for AV1; packets are
// temporal units in the low-overhead format, each starting with a
// Temporal Delimiter, as IVF and OBU demuxers give them.
enum class Av1Form {
    sequence_header,    // the Sequence Header OBU the encoder gives
    temporal_unit_head, // a Temporal Delimiter and the Sequence Header OBU
};
EncodedStream encode_av1(const VideoSpec &wanted, Av1Form form);

// Configuration: VPS, SPS and PPS with start codes; packets are access
// units with start codes.
EncodedStream encode_hevc(const VideoSpec &wanted);

} // namespace synthetic_media

#endif
