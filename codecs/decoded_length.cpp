#include "codecs/decoded_length.h"

#include "codecs/bitstream/opus_packet.h"

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerMs = 1000000;

// MPEG audio frame header fields.
constexpr size_t kMpegHeaderSize = 4;
constexpr uint32_t kMpegSyncMask = 0xFFE00000;
constexpr uint32_t kMpegVersion1 = 3;
constexpr uint32_t kMpegVersion2 = 2;
constexpr uint32_t kMpegVersion25 = 0;
constexpr uint32_t kMpegLayer2 = 2;
constexpr uint32_t kMpegLayer3 = 1;
constexpr int64_t kMpeg1Rates[3] = {44100, 48000, 32000};
constexpr int64_t kLayer1Samples = 384;
constexpr int64_t kLayer2Samples = 1152;
constexpr int64_t kLayer3Samples = 1152;
constexpr int64_t kLayer3LowRateSamples = 576;

int64_t samples_to_ns(int64_t samples, int64_t rate)
{
    return (samples * kNsPerSecond + rate / 2) / rate;
}

} // namespace

std::optional<int64_t> opus_length_ns(const uint8_t *data, size_t size)
{
    const std::optional<int64_t> samples = opus_packet_samples(data, size);
    if (!samples)
        return std::nullopt;
    return samples_to_ns(*samples, kOpusRate);
}

std::optional<int64_t> mpeg_audio_length_ns(const uint8_t *data, size_t size)
{
    if (data == nullptr || size < kMpegHeaderSize)
        return std::nullopt;
    const uint32_t header =
        (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
    if ((header & kMpegSyncMask) != kMpegSyncMask)
        return std::nullopt;
    const uint32_t version = (header >> 19) & 0x3;
    const uint32_t layer = (header >> 17) & 0x3;
    const uint32_t rate_index = (header >> 10) & 0x3;
    if (rate_index == 3 || layer == 0 ||
        (version != kMpegVersion1 && version != kMpegVersion2 && version != kMpegVersion25))
        return std::nullopt;
    int64_t rate = kMpeg1Rates[rate_index];
    if (version == kMpegVersion2)
        rate /= 2;
    else if (version == kMpegVersion25)
        rate /= 4;
    int64_t samples = kLayer1Samples;
    if (layer == kMpegLayer2)
        samples = kLayer2Samples;
    else if (layer == kMpegLayer3)
        samples = version == kMpegVersion1 ? kLayer3Samples : kLayer3LowRateSamples;
    return samples_to_ns(samples, rate);
}

int64_t discard_padding_ns(DecodedLength decoded_length, const uint8_t *data, size_t size,
                           int32_t duration_ms)
{
    if (decoded_length == nullptr || duration_ms <= 0)
        return 0;
    const std::optional<int64_t> length = decoded_length(data, size);
    if (!length)
        return 0;
    const int64_t padding = *length - int64_t{duration_ms} * kNsPerMs;
    return padding >= kMinDiscardPaddingNs ? padding : 0;
}
