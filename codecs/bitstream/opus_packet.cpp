/*
 * Works out how many 48 kHz samples an Opus packet decodes to from at most its first two bytes,
 * without decoding. The TOC byte gives the length of one frame and how the frames are counted, and
 * the product is range-checked.
 */
#include "codecs/bitstream/opus_packet.h"

namespace {

constexpr uint8_t kFirstHybridConfig = 12;
constexpr uint8_t kFirstCeltConfig = 16;
constexpr uint8_t kFrameCountMask = 0x3F;

// Samples of one frame by TOC configuration: SILK 10/20/40/60 ms, hybrid
// 10/20 ms, CELT 2.5/5/10/20 ms.
int64_t frame_samples(uint8_t toc)
{
    static constexpr int64_t kSilk[4] = {480, 960, 1920, 2880};
    static constexpr int64_t kHybrid[2] = {480, 960};
    static constexpr int64_t kCelt[4] = {120, 240, 480, 960};
    // The top five bits give 0 to 31. TOC 0xFC gives 31, a CELT configuration, and 31 % 4 = 3
    // picks 960 samples.
    const uint8_t config = toc >> 3;
    if (config < kFirstHybridConfig) {
        return kSilk[config % 4];
    }
    if (config < kFirstCeltConfig) {
        return kHybrid[config % 2];
    }
    return kCelt[config % 4];
}

} // namespace

std::optional<int64_t> opus_packet_samples(const uint8_t *packet, size_t size)
{
    if (packet == nullptr || size < 1) {
        return std::nullopt;
    }
    int64_t frames = 1;
    switch (packet[0] & 0x03) {
    case 0:
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        if (size < 2) {
            return std::nullopt;
        }
        frames = packet[1] & kFrameCountMask;
        break;
    }
    // Six bits can count 63 frames, so the product needs the check below: 63 * 2880 = 181440 is
    // refused, while 48 * 120 = 5760 just passes.
    const int64_t samples = frames * frame_samples(packet[0]);
    if (samples == 0 || samples > kOpusMostPacketSamples) {
        return std::nullopt;
    }
    return samples;
}
