/*
 * Computes a sine tone directly from the sample position, with no stored phase, so encoders can
 * ask for samples in any order and chunk size.
 */
#include "tools/synthetic_media/synthetic_sound.h"

#include <cmath>

namespace synthetic_media {
namespace {

constexpr double base_pitch_hz = 440.0;
constexpr double pitch_step_hz = 110.0;
constexpr double amplitude = 0.25;
constexpr double s16_full_scale = 32767.0;

} // namespace

double tone_pitch_hz(int channel)
{
    // Channels 0, 1 and 2 sound at 440, 550 and 660 Hz.
    return base_pitch_hz + pitch_step_hz * channel;
}

float tone_sample(const CAudioSpec &wanted, int64_t position, int channel)
{
    const double pitch = tone_pitch_hz(channel);
    const double t = static_cast<double>(position) / wanted.sample_rate;
    return static_cast<float>(amplitude * std::sin(2.0 * M_PI * pitch * t));
}

int16_t tone_sample_s16(const CAudioSpec &wanted, int64_t position, int channel)
{
    // The peak is 0.25 * 32767, about 8192, so the cast cannot overflow.
    return static_cast<int16_t>(
        std::lround(tone_sample(wanted, position, channel) * s16_full_scale));
}

} // namespace synthetic_media
