/*
 * Passes a checked Opus header on as CodecPrivate and derives the track timing from it.
 * build_opus_private and opus_timing each parse the header themselves, so neither needs the other
 * to run first.
 */
#include "codecs/opus_head.h"

#include <string>

#include "codecs/codec_private.h"

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000;
constexpr uint64_t kOpusRate = 48000;

} // namespace

void build_opus_private(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const size_t size = configuration_size(codec);
    const COpusHeadFields head = parse_opus_head(codec.codec_config, size);
    if (codec.channels != head.channels) {
        refuse_opus_head("has " + std::to_string(head.channels) +
                         " channels; the codec context has " + std::to_string(codec.channels) +
                         ".");
    }
    out.assign(codec.codec_config, codec.codec_config + size);
}

uint64_t opus_codec_delay_ns(uint16_t pre_skip)
{
    // Pre-skip 1 is 20833.3 ns and becomes 20834; 20833 would truncate back to 0 samples. The
    // 64-bit product cannot overflow, even for 65535.
    return (pre_skip * kNanosecondsPerSecond + kOpusRate - 1) / kOpusRate;
}

CAudioRates opus_rates(const HostCodecContext &)
{
    return {kOpusSamplingFrequency, 0.0};
}

CCodecTiming opus_timing(const HostCodecContext &codec)
{
    const COpusHeadFields head = parse_opus_head(codec.codec_config, configuration_size(codec));
    return {opus_codec_delay_ns(head.pre_skip), kOpusSeekPreRollNs};
}
