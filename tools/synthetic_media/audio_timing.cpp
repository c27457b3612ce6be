/*
 * Gives a packet its millisecond times from sample positions.
 */
#include "tools/synthetic_media/audio_encoders.h"

namespace synthetic_media {

CEncodedPacket sample_packet(const CAudioSpec &wanted, int64_t first, int64_t end)
{
    CEncodedPacket packet;
    packet.pts_ms = wanted.start_ms + to_ms(first, wanted.sample_rate);
    // Truncated end less truncated start, so packets abut: at 44100 Hz, samples 4096 to 5120 give
    // 116 - 92 = 24.
    packet.duration_ms =
        static_cast<int32_t>(wanted.start_ms + to_ms(end, wanted.sample_rate) - packet.pts_ms);
    packet.key = true;
    return packet;
}

} // namespace synthetic_media
