/*
 * Checks the identification header of an Opus stream and works out how long a packet lasts without
 * decoding it. The header is checked field by field, and the stream counts and mapping table are
 * looked at only for family 1. The duration is the frame count times the frame length that the TOC
 * byte selects. Nothing is kept between calls.
 */
#include "tools/mkvmux/inputs/parsers/opus_packet.h"

#include <string>

namespace {

constexpr size_t kHeadSize = 19;
constexpr size_t kMappingTableAt = 21;
constexpr uint8_t kMajorVersionMask = 0xF0;
constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMaxFamilyZeroChannels = 2;
constexpr uint32_t kFamilyVorbis = 1;
constexpr uint8_t kSilentChannel = 255;
constexpr int64_t kMaxPacketSamples = 5760; // 120 ms
constexpr uint8_t kFrameCountMask = 0x3F;

// Samples of one frame by TOC configuration: SILK 10/20/40/60 ms, hybrid
// 10/20 ms, CELT 2.5/5/10/20 ms.
int64_t frame_samples(uint8_t toc)
{
    // The top five bits give 0 to 31. Durations repeat every four configurations in the SILK and
    // CELT ranges, hence the remainder: TOC 0xFC is configuration 31, 31 % 4 = 3, so 960 samples.
    const uint32_t config = toc >> 3;
    if (config < 12) {
        static constexpr int64_t kSilk[4] = {480, 960, 1920, 2880};
        return kSilk[config % 4];
    }
    if (config < 16) {
        return config % 2 == 0 ? 480 : 960;
    }
    static constexpr int64_t kCelt[4] = {120, 240, 480, 960};
    return kCelt[config % 4];
}

} // namespace

COpusHead parse_opus_head(CByteView packet)
{
    if (!packet.matches(0, "OpusHead", 8) || !packet.has(0, kHeadSize)) {
        throw CInputError("Opus identification header is too short");
    }
    // Only the high four bits must be zero, so versions 0 to 15 pass and 16 is refused.
    if ((packet.u8(8) & kMajorVersionMask) != 0) {
        throw CInputError("Opus identification header of version " + std::to_string(packet.u8(8)) +
                          " is not supported");
    }
    COpusHead head;
    head.channels = packet.u8(9);
    head.pre_skip = packet.le16(10);
    head.input_rate = packet.le32(12);
    head.mapping_family = packet.u8(18);
    if (head.channels == 0 || head.channels > kMaxChannels) {
        throw CInputError("Opus stream of " + std::to_string(head.channels) +
                          " channels (1 to 8 are supported)");
    }
    // Family 0 carries no mapping table, so the 19 bytes checked above are all it needs.
    if (head.mapping_family == 0) {
        if (head.channels > kMaxFamilyZeroChannels) {
            throw CInputError("Opus channel mapping family 0 with more than 2 channels");
        }
        return head;
    }
    if (head.mapping_family != kFamilyVorbis) {
        throw CInputError("Opus channel mapping family " + std::to_string(head.mapping_family) +
                          " is not supported (0 and 1 are)");
    }
    const uint32_t streams = packet.u8(19);
    const uint32_t coupled = packet.u8(20);
    if (streams == 0 || coupled > streams || streams + coupled > 255 ||
        !packet.has(kMappingTableAt, static_cast<size_t>(head.channels))) {
        throw CInputError("Opus channel mapping does not fit its header");
    }
    for (int32_t i = 0; i < head.channels; ++i) {
        const uint8_t index = packet.u8(kMappingTableAt + static_cast<size_t>(i));
        // A coupled stream decodes to two channels, so the valid indexes end at streams + coupled
        // - 1: two streams with one coupled allow 0 to 2. The value 255 marks a silent channel and
        // names no stream.
        if (index != kSilentChannel && index >= streams + coupled) {
            throw CInputError("Opus channel mapping names a stream the packets do not have");
        }
    }
    return head;
}

int64_t opus_packet_samples(CByteView packet)
{
    const uint8_t toc = packet.u8(0);
    int64_t frames = 1;
    // The low two bits tell the packing: one frame, two frames, or a count in the low six bits of
    // the second byte.
    switch (toc & 0x03) {
    case 0:
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        frames = packet.u8(1) & kFrameCountMask;
        break;
    }
    const int64_t samples = frames * frame_samples(toc);
    // Zero frames need their own test because their product, 0, would pass the limit. Two 60 ms
    // frames make 5760 and pass; three make 8640 and do not.
    if (frames == 0 || samples > kMaxPacketSamples) {
        throw CInputError("Opus packet with " + std::to_string(frames) + " frames");
    }
    return samples;
}
