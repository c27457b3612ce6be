#include "tools/mkvmux/inputs/parsers/opus_packet.h"

#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/bitstream/opus_head.h"

namespace {

constexpr size_t kHeadSize = 19;
constexpr size_t kVersionAt = 8;
constexpr size_t kChannelsAt = 9;
constexpr size_t kFamilyAt = 18;
constexpr uint8_t kMajorVersionMask = 0xF0;
constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMaxFamilyZeroChannels = 2;
constexpr uint32_t kFamilyVorbis = 1;

} // namespace

COpusHead parse_opus_head(CByteView packet)
{
    if (!packet.matches(0, "OpusHead", 8) || !packet.has(0, kHeadSize)) {
        throw CInputError("Opus identification header is too short");
    }
    if ((packet.u8(kVersionAt) & kMajorVersionMask) != 0) {
        throw CInputError("Opus identification header of version " +
                          std::to_string(packet.u8(kVersionAt)) + " is not supported");
    }
    const int32_t channels = packet.u8(kChannelsAt);
    const uint32_t family = packet.u8(kFamilyAt);
    if (channels == 0 || channels > kMaxChannels) {
        throw CInputError("Opus stream of " + std::to_string(channels) +
                          " channels (1 to 8 are supported)");
    }
    if (family == 0 && channels > kMaxFamilyZeroChannels) {
        throw CInputError("Opus channel mapping family 0 with more than 2 channels");
    }
    if (family != 0 && family != kFamilyVorbis) {
        throw CInputError("Opus channel mapping family " + std::to_string(family) +
                          " is not supported (0 and 1 are)");
    }
    COpusHeadFields head{};
    try {
        head = parse_opus_head(packet.data(), packet.size());
    } catch (const CCodecError &error) {
        throw CInputError(error.what());
    }
    COpusHead result;
    result.channels = head.channels;
    result.pre_skip = head.pre_skip;
    result.input_rate = head.input_rate;
    result.mapping_family = head.mapping_family;
    return result;
}

int64_t opus_packet_samples(CByteView packet)
{
    const std::optional<int64_t> samples = opus_packet_samples(packet.data(), packet.size());
    if (!samples) {
        throw CInputError("Opus packet of " + std::to_string(packet.size()) +
                          " bytes does not state a length of 2.5 to 120 ms");
    }
    return *samples;
}
