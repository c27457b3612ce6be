/*
 * Builds a CodecPrivate that starts with the fLaC marker: a configuration that has the marker is
 * copied whole, a bare STREAMINFO gets the marker and a block header put in front. The size checks
 * come before the first write and rely on refuse_codec_bytes raising an error instead of
 * returning.
 */
#include "codecs/codec_private.h"

#include <cstring>

#include "codecs/bitstream/codec_error.h"
#include "codecs/byte_order.h"

namespace {

constexpr uint8_t kFlacMarker[] = {'f', 'L', 'a', 'C'};
constexpr int32_t kStreamInfoSize = 34;
// Marker, STREAMINFO block header and STREAMINFO.
constexpr int32_t kFlacHeadSize = 42;
constexpr uint8_t kLastBlockStreamInfo = 0x80; // last-block flag, block type 0
constexpr size_t kBlockHeaderSize = 4;         // flag and type, 3-byte big-endian length
constexpr const char *kMissingMessage = "FLAC configuration is missing.";
constexpr const char *kNoStreamInfoMessage =
    "FLAC configuration is shorter than a STREAMINFO block (34 bytes).";
constexpr const char *kShortHeadMessage =
    "FLAC configuration begins with \"fLaC\" but is shorter than a stream head (42 bytes).";

} // namespace

void build_flac_private(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const int32_t size = codec.codec_config_size;
    const uint8_t *config = codec.codec_config;
    if (config == nullptr || size <= 0) {
        refuse_codec_bytes(kMissingMessage);
    }
    if (size < kStreamInfoSize) {
        refuse_codec_bytes(kNoStreamInfoMessage);
    }
    // The 34-byte check above keeps this 4-byte comparison inside the configuration.
    if (std::memcmp(config, kFlacMarker, sizeof kFlacMarker) == 0) {
        // A marked configuration of 40 bytes passes the first size check but is refused here.
        if (size < kFlacHeadSize) {
            refuse_codec_bytes(kShortHeadMessage);
        }
        out.assign(config, config + size);
        return;
    }
    // A bare STREAMINFO: the header states 34 bytes whatever follows.
    out.reserve(sizeof kFlacMarker + kBlockHeaderSize + static_cast<size_t>(size));
    put_bytes(out, kFlacMarker, sizeof kFlacMarker);
    put_u8(out, kLastBlockStreamInfo);
    // 34 fits in 16 bits, so the three length bytes are 00 00 22 in hex.
    put_u8(out, 0); // high byte of the length
    put_be16(out, kStreamInfoSize);
    put_bytes(out, config, static_cast<size_t>(size));
}
