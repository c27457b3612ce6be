/*
 * Picks the sampling rates of an AAC track: it starts from the stream's own rate and replaces it
 * when the codec configuration carries a usable index.
 */
#include "codecs/aac_config.h"

#include <iterator>

namespace {

constexpr int32_t kMinConfigSize = 2;
constexpr int32_t kExplicitOutputConfigSize = 5;
constexpr uint32_t kRateIndexCount = std::size(kAacSampleRates);

} // namespace

CAudioRates aac_rates(const HostCodecContext &codec)
{
    CAudioRates rates{static_cast<double>(codec.sample_rate), 0.0};
    if (codec.codec_config == nullptr || codec.codec_config_size < kMinConfigSize) {
        return rates;
    }
    const uint8_t *config = codec.codec_config;
    // The 4-bit index straddles two bytes: 0x12 0x10 gives 2 * 2 + 0 = 4, which is 44100.
    const uint32_t index = (config[0] & 0x07u) * 2u + (config[1] >> 7);
    if (index >= kRateIndexCount) {
        return rates;
    }
    rates.sampling_frequency = kAacSampleRates[index];
    if (codec.codec_config_size == kExplicitOutputConfigSize) {
        const uint32_t output_index = (config[4] >> 3) & 0x0Fu;
        // An index past the table leaves the output rate at 0.0.
        if (output_index < kRateIndexCount) {
            rates.output_sampling_frequency = kAacSampleRates[output_index];
        }
    }
    return rates;
}
