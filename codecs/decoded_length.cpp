/*
 * Turns the sample count a packet states into nanoseconds and, by subtracting the host's duration,
 * into the padding to trim from its end.
 */
#include "codecs/decoded_length.h"

#include "codecs/bitstream/mpeg_audio_header.h"
#include "codecs/bitstream/opus_packet.h"

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerMs = 1000000;

int64_t samples_to_ns(int64_t samples, int64_t rate)
{
    // Adding half the rate rounds to the nearest nanosecond: 1152 samples at 44100 Hz give
    // 26122449. The rate must not be 0.
    return (samples * kNsPerSecond + rate / 2) / rate;
}

} // namespace

std::optional<int64_t> opus_length_ns(const uint8_t *data, size_t size)
{
    const std::optional<int64_t> samples = opus_packet_samples(data, size);
    if (!samples) {
        return std::nullopt;
    }
    return samples_to_ns(*samples, kOpusRate);
}

std::optional<int64_t> mpeg_audio_length_ns(const uint8_t *data, size_t size)
{
    CMpegAudioHeader header;
    if (!read_mpeg_audio_header(data, size, header)) {
        return std::nullopt;
    }
    return samples_to_ns(header.samples, header.sample_rate);
}

int64_t discard_padding_ns(DecodedLength decoded_length, const uint8_t *data, size_t size,
                           int32_t duration_ms)
{
    if (decoded_length == nullptr || duration_ms <= 0) {
        return 0;
    }
    const std::optional<int64_t> length = decoded_length(data, size);
    if (!length) {
        return 0;
    }
    // For those 26122449 ns, a duration of 26 ms leaves 122449, below the minimum, so 0; 20 ms
    // leaves 6122449, which is returned.
    const int64_t padding = *length - int64_t{duration_ms} * kNsPerMs;
    return padding >= kMinDiscardPaddingNs ? padding : 0;
}
