/*
 * Cuts the synthetic tone into 20 ms packets of interleaved 16-bit little-endian samples, the last
 * one shorter if the sound ends inside it.
 */
#include <algorithm>

#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/synthetic_sound.h"

namespace synthetic_media {
namespace {

constexpr int pcm_packet_ms = 20;

} // namespace

CEncodedStream encode_pcm_s16le(const CAudioSpec &wanted)
{
    // 44100 Hz gives 882 samples and 11025 Hz gives 220, rounded down. The rate must be at least
    // 50, or the step is 0 and the loop cannot advance.
    const int64_t per_packet = wanted.sample_rate * pcm_packet_ms / 1000;
    CEncodedStream out;
    for (int64_t done = 0; done < wanted.samples; done += per_packet) {
        const int64_t count = std::min(per_packet, wanted.samples - done);
        CEncodedPacket packet = sample_packet(wanted, done, done + count);
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < wanted.channels; ++c) {
                const auto s = static_cast<uint16_t>(tone_sample_s16(wanted, done + i, c));
                packet.data.push_back(static_cast<uint8_t>(s));
                packet.data.push_back(static_cast<uint8_t>(s >> 8));
            }
        }
        out.packets.push_back(std::move(packet));
    }
    return out;
}

} // namespace synthetic_media
