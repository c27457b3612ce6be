// Durations hidden inside subtitle packets.
#ifndef MATROSKAENC_CODECS_SUBTITLE_PACKETS_H
#define MATROSKAENC_CODECS_SUBTITLE_PACKETS_H

#include <cstddef>
#include <cstdint>

// End minus Start of one SSA/ASS dialogue line in milliseconds, or 0 when
// the times cannot be read. Reads no byte at or after line + size.
int32_t ssa_dialogue_duration(const uint8_t *line, size_t size);

// Display duration of a DVD subpicture unit from its control sequences.
// False when it cannot be determined.
bool dvd_subtitle_duration(const uint8_t *data, int32_t size, int32_t &duration);

#endif
