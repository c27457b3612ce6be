/*
 * Rebuilds a Vorbis or Theora configuration as a Xiph-laced CodecPrivate: a count byte, the
 * lengths of the first two headers, then the three headers back to back. build_xiph_private
 * refuses a missing configuration, has split_xiph_headers find the headers in either of two input
 * layouts, and writes them out in the one laced form. The CXiphHeaders passed between them points
 * into the caller's configuration, which must stay alive until the headers are written.
 */
#include "codecs/codec_private.h"

#include <cstddef>

#include "codecs/bitstream/codec_error.h"
#include "codecs/byte_order.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr int32_t kPrefixSize = 2; // big-endian length before each header
constexpr int32_t kPrefixedSmallestSize = kXiphHeaderCount * kPrefixSize;

constexpr uint8_t kLacedHeaderCountByte = kXiphHeaderCount - 1;
constexpr int32_t kLacedSmallestSize = 3; // count byte and two closing lacing bytes
// Keeps a laced configuration below 2^31 - 512 bytes.
constexpr int32_t kLacedLargestSizeAboveSmallest = 0x7FFFFDFC;
constexpr uint8_t kLacingRun = 0xFF;
constexpr int32_t kLacingRunValue = 255;
constexpr int32_t kLacedHeaderLengths = kXiphHeaderCount - 1; // the last one is implied

constexpr const char *kVorbisMissingMessage = "Vorbis configuration is missing.";
constexpr const char *kTheoraMissingMessage = "Theora configuration is missing.";
constexpr const char *kVorbisUnsplittableMessage =
    "Vorbis configuration: its three headers cannot be found (neither length-prefixed nor "
    "laced).";
constexpr const char *kTheoraUnsplittableMessage =
    "Theora configuration: its three headers cannot be found (neither length-prefixed nor "
    "laced).";

// Three headers, each preceded by its 2-byte big-endian length.
bool split_length_prefixed(const uint8_t *config, int32_t size, CXiphHeaders &headers)
{
    int64_t total = kPrefixedSmallestSize;
    int32_t position = 0;
    for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
        // total counts every prefix, so this prefix lies below size.
        const int32_t length = get_be16(config + position);
        // With a size of 40 and a first length of 30, total is 36, so a second length of 5 is
        // refused: only 4 bytes are left.
        if (total > static_cast<int64_t>(size) - length) {
            return false;
        }
        total += length;
        headers.start[i] = config + position + kPrefixSize;
        headers.length[i] = length;
        position += kPrefixSize + length;
    }
    // Bytes after the third header are accepted and belong to no header.
    return true;
}

// The byte 2, the first two lengths in Xiph lacing, then the three headers;
// the last header runs to the end.
bool split_laced(const uint8_t *config, int32_t size, CXiphHeaders &headers)
{
    // Counts the lacing bytes and the header lengths read so far, so that what is left of size is
    // the last header. Lengths 30 and 300 are laced as 30, 255, 45: total becomes 3 + 30 + 256 +
    // 45 = 334, and a size of 1000 leaves 666.
    int64_t total = kLacedSmallestSize;
    int32_t position = 1;
    for (int32_t i = 0; i < kLacedHeaderLengths; ++i) {
        int32_t length = 0;
        // A run stopped by total still fails, because the byte added below then takes total past
        // size.
        while (total < size && position < size && config[position] == kLacingRun) {
            length += kLacingRunValue;
            total += kLacingRunValue + 1;
            ++position;
        }
        if (position >= size) {
            return false;
        }
        length += config[position];
        total += config[position];
        ++position;
        if (total > size) {
            return false;
        }
        headers.length[i] = length;
    }
    headers.length[kXiphHeaderCount - 1] = static_cast<int32_t>(size - total);
    headers.start[0] = config + position;
    for (int32_t i = 1; i < kXiphHeaderCount; ++i) {
        headers.start[i] = headers.start[i - 1] + headers.length[i - 1];
    }
    return true;
}

void put_xiph_lacing(CodecPrivateBytes &out, int32_t value)
{
    // A multiple of 255 still needs its closing byte, or the reader would run on into the next
    // length: 255 is written as 255, 0 and 300 as 255, 45.
    for (int32_t run = value / kLacingRunValue; run > 0; --run) {
        put_u8(out, kLacingRun);
    }
    put_u8(out, static_cast<uint8_t>(value % kLacingRunValue));
}

} // namespace

bool split_xiph_headers(const uint8_t *config, int32_t size, int32_t first_header_size,
                        CXiphHeaders &headers)
{
    if (config == nullptr) {
        return false;
    }
    // A match settles the layout: if the split then fails, the laced form is not tried.
    if (size >= kPrefixedSmallestSize && get_be16(config) == first_header_size) {
        return split_length_prefixed(config, size, headers);
    }
    // The upper limit leaves room for one run of 255 and a closing byte beyond size, so the
    // int32_t lengths in split_laced cannot overflow.
    if (size >= kLacedSmallestSize && size - kLacedSmallestSize <= kLacedLargestSizeAboveSmallest &&
        config[0] == kLacedHeaderCountByte) {
        return split_laced(config, size, headers);
    }
    return false;
}

void build_xiph_private(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    // Any codec ID other than Vorbis is handled as Theora, so callers pass only these two.
    const bool vorbis = codec.codec_id == HOST_CODEC_VORBIS;
    const int32_t first_header_size = vorbis ? kVorbisFirstHeaderSize : kTheoraFirstHeaderSize;
    if (codec.codec_config == nullptr || codec.codec_config_size <= 0) {
        refuse_codec_bytes(vorbis ? kVorbisMissingMessage : kTheoraMissingMessage);
    }
    CXiphHeaders headers{};
    if (!split_xiph_headers(codec.codec_config, codec.codec_config_size, first_header_size,
                            headers)) {
        refuse_codec_bytes(vorbis ? kVorbisUnsplittableMessage : kTheoraUnsplittableMessage);
    }

    size_t total = 1;
    for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
        total += static_cast<size_t>(headers.length[i]);
    }
    // Matches what put_xiph_lacing writes: one byte per full 255 and the closing byte, so 300
    // takes two.
    for (int32_t i = 0; i < kLacedHeaderLengths; ++i) {
        total += static_cast<size_t>(headers.length[i] / kLacingRunValue) + 1;
    }
    out.reserve(total);

    put_u8(out, kLacedHeaderCountByte);
    for (int32_t i = 0; i < kLacedHeaderLengths; ++i) {
        put_xiph_lacing(out, headers.length[i]);
    }
    for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
        put_bytes(out, headers.start[i], static_cast<size_t>(headers.length[i]));
    }
}
