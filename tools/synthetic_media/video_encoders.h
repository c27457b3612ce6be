// Real encoders for the synthetic picture: VP8 and VP9 through libvpx,
// H.264 through libx264, AV1 through libaom and HEVC through libx265.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_VIDEO_ENCODERS_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_VIDEO_ENCODERS_H

#include "tools/synthetic_media/encoded_stream.h"

namespace synthetic_media {

// The number the picture of frame n shows: its frame number counted from
// time 0, so a late-starting stream shows where it is on the time line.
uint32_t frame_code(const CVideoSpec &wanted, int n);
// A packet of frame n: its time, its duration up to the next frame's time,
// and whether it is a key frame; the caller fills in the data.
CEncodedPacket frame_packet(const CVideoSpec &wanted, int n, bool key);

// No configuration; packets are the encoder's frames.
CEncodedStream encode_vp8(const CVideoSpec &wanted);
CEncodedStream encode_vp9(const CVideoSpec &wanted);

// The configuration form the host hands over for H.264.
enum class EH264Form {
    annex_b, // configuration and packets with start codes
    avcc,    // a decoder configuration record and length-prefixed packets
};
CEncodedStream encode_h264(const CVideoSpec &wanted, EH264Form form);

// The configuration form the host hands over for AV1; packets are
// temporal units in the low-overhead format, each starting with a
// Temporal Delimiter, as IVF and OBU demuxers give them.
enum class EAv1Form {
    sequence_header,    // the Sequence Header OBU the encoder gives
    temporal_unit_head, // a Temporal Delimiter and the Sequence Header OBU
};
CEncodedStream encode_av1(const CVideoSpec &wanted, EAv1Form form);

// Configuration: VPS, SPS and PPS with start codes; packets are access
// units with start codes.
CEncodedStream encode_hevc(const CVideoSpec &wanted);

} // namespace synthetic_media

#endif
