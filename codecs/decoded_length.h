// How long a packet plays once decoded, for the codecs whose packets say
// it themselves: Opus (its TOC byte) and MPEG audio (its frame header).
// A host that gives such a packet a shorter duration (the stream's last
// packet, padded by the encoder) has its end trimmed by DiscardPadding.
#ifndef MATROSKAENC_CODECS_DECODED_LENGTH_H
#define MATROSKAENC_CODECS_DECODED_LENGTH_H

#include <cstddef>
#include <cstdint>
#include <optional>

// A duration at least this much shorter than the decoded length is a trim;
// less is the rounding of durations to whole milliseconds.
constexpr int64_t kMinDiscardPaddingNs = 1000000;

// Nanoseconds of sound the packet decodes to; nothing for packets too short
// or malformed to tell.
using DecodedLength = std::optional<int64_t> (*)(const uint8_t *data, size_t size);

// Opus: from the TOC byte and the frame count.
std::optional<int64_t> opus_length_ns(const uint8_t *data, size_t size);
// MPEG audio layers 1 to 3: from the frame header.
std::optional<int64_t> mpeg_audio_length_ns(const uint8_t *data, size_t size);

// The DiscardPadding of a packet that plays `duration_ms` (0 or less: not
// given, never a trim), or 0 when it plays whole or its codec's packets do
// not say what they decode to (decoded_length nullptr).
int64_t discard_padding_ns(DecodedLength decoded_length, const uint8_t *data, size_t size,
                           int32_t duration_ms);

#endif
