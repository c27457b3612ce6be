// The demo sound: a quiet tone, a different pitch on every channel.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SYNTHETIC_SOUND_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SYNTHETIC_SOUND_H

#include <cstdint>

#include "tools/synthetic_media/encoded_stream.h"

namespace synthetic_media {

// The tone's pitch on channel `channel` of the encoder's input.
double tone_pitch_hz(int channel);
// Sample of channel `channel` at sample position `position`, in [-1, 1].
float tone_sample(const CAudioSpec &wanted, int64_t position, int channel);
int16_t tone_sample_s16(const CAudioSpec &wanted, int64_t position, int channel);

} // namespace synthetic_media

#endif
