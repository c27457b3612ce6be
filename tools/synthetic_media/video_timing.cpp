/*
 * Gives video frames their time, duration and picture number from the frame index.
 */
#include "tools/synthetic_media/video_encoders.h"

namespace synthetic_media {
namespace {

int64_t frame_pts_ms(const CVideoSpec &wanted, int n)
{
    return wanted.start_ms + to_ms(n, wanted.fps);
}

} // namespace

uint32_t frame_code(const CVideoSpec &wanted, int n)
{
    // A stream starting at 2000 ms with 25 fps begins at code 50.
    return static_cast<uint32_t>(wanted.start_ms * wanted.fps / 1000 + n);
}

CEncodedPacket frame_packet(const CVideoSpec &wanted, int n, bool key)
{
    CEncodedPacket packet;
    packet.pts_ms = frame_pts_ms(wanted, n);
    // Taking the difference of two rounded times leaves no gaps between frames.
    packet.duration_ms = static_cast<int32_t>(frame_pts_ms(wanted, n + 1) - packet.pts_ms);
    packet.key = key;
    return packet;
}

} // namespace synthetic_media
