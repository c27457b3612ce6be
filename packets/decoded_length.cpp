/*
 * Works out how long a packet sounds once decoded, from its first bytes alone, and from that how
 * much of its end a player must drop. Opus and MPEG audio each have a parser that yields samples
 * and a rate, which are then turned into nanoseconds. Any other codec, or a header that does not
 * parse, has no length, and its padding is then 0.
 */
#include "packets/decoded_length.h"

#include "matroskaenc/host_constants.h"

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerMs = 1000000;

// Opus: 48 kHz samples per frame of each TOC configuration group.
constexpr int64_t kOpusRate = 48000;
constexpr int64_t kOpusSilkSamples[4] = {480, 960, 1920, 2880}; // configurations 0-11
constexpr int64_t kOpusHybridSamples[2] = {480, 960};           // configurations 12-15
constexpr int64_t kOpusCeltSamples[4] = {120, 240, 480, 960};   // configurations 16-31
constexpr uint8_t kOpusFirstHybridConfig = 12;
constexpr uint8_t kOpusFirstCeltConfig = 16;
constexpr uint8_t kOpusFrameCountMask = 0x3F;
// A packet holds at most 120 ms of sound.
constexpr int64_t kOpusMostSamples = 5760;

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

// Adding half the rate rounds to the nearest nanosecond instead of down: 1152 samples at 44100 Hz
// give 26122449, not 26122448.
int64_t samples_to_ns(int64_t samples, int64_t rate)
{
    return (samples * kNsPerSecond + rate / 2) / rate;
}

// The top five bits of the first byte choose the frame length, the low two how the frames are
// counted. 0xFC gives configuration 31, so 960 samples, and a single frame: 20 ms.
std::optional<int64_t> opus_length_ns(const uint8_t *data, size_t size)
{
    if (size < 1)
        return std::nullopt;
    const uint8_t config = data[0] >> 3;
    int64_t frame = 0;
    if (config < kOpusFirstHybridConfig)
        frame = kOpusSilkSamples[config % 4];
    else if (config < kOpusFirstCeltConfig)
        frame = kOpusHybridSamples[config % 2];
    else
        frame = kOpusCeltSamples[config % 4];
    int64_t frames = 1;
    switch (data[0] & 0x03) {
    case 0:
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        // This form keeps its frame count in the second byte, so a packet of one byte has no known
        // length.
        if (size < 2)
            return std::nullopt;
        frames = data[1] & kOpusFrameCountMask;
        break;
    }
    const int64_t samples = frame * frames;
    // The count may be 0, and the total may pass the limit: three frames of 2880 samples make 8640
    // and are refused, while two make exactly 5760 and pass.
    if (samples == 0 || samples > kOpusMostSamples)
        return std::nullopt;
    return samples_to_ns(samples, kOpusRate);
}

std::optional<int64_t> mpeg_audio_length_ns(const uint8_t *data, size_t size)
{
    if (size < kMpegHeaderSize)
        return std::nullopt;
    const uint32_t header =
        (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
    if ((header & kMpegSyncMask) != kMpegSyncMask)
        return std::nullopt;
    const uint32_t version = (header >> 19) & 0x3;
    const uint32_t layer = (header >> 17) & 0x3;
    const uint32_t rate_index = (header >> 10) & 0x3;
    // Reserved values mean this is no usable header; rate index 3 would also read past the end of
    // kMpeg1Rates.
    if (rate_index == 3 || layer == 0 ||
        (version != kMpegVersion1 && version != kMpegVersion2 && version != kMpegVersion25))
        return std::nullopt;
    // The table holds version 1 rates, which the later versions halve or quarter: index 0 becomes
    // 22050 or 11025 Hz.
    int64_t rate = kMpeg1Rates[rate_index];
    if (version == kMpegVersion2)
        rate /= 2;
    else if (version == kMpegVersion25)
        rate /= 4;
    // Stands for layer 1, the one value left once 0 was refused and layers 2 and 3 are told apart
    // below.
    int64_t samples = kLayer1Samples;
    if (layer == kMpegLayer2)
        samples = kLayer2Samples;
    else if (layer == kMpegLayer3)
        samples = version == kMpegVersion1 ? kLayer3Samples : kLayer3LowRateSamples;
    return samples_to_ns(samples, rate);
}

} // namespace

std::optional<int64_t> decoded_length_ns(uint32_t codec_id, const uint8_t *data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    switch (codec_id) {
    case HOST_CODEC_OPUS:
        return opus_length_ns(data, size);
    case HOST_CODEC_MP2:
    case HOST_CODEC_MP3:
        return mpeg_audio_length_ns(data, size);
    default:
        return std::nullopt;
    }
}

int64_t discard_padding_ns(uint32_t codec_id, const uint8_t *data, size_t size, int32_t duration_ms)
{
    if (duration_ms <= 0)
        return 0;
    const std::optional<int64_t> length = decoded_length_ns(codec_id, data, size);
    if (!length)
        return 0;
    // A packet that decodes to 20 ms but has a duration of 13 ms leaves 7000000 ns. A difference
    // below the minimum counts as no padding.
    const int64_t padding = *length - int64_t{duration_ms} * kNsPerMs;
    return padding >= kMinDiscardPaddingNs ? padding : 0;
}
