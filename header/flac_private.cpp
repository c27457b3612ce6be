#include "header/codec_private.h"

#include <cstring>

#include "header/byte_order.h"

namespace {

constexpr uint8_t kFlacMarker[] = {'f', 'L', 'a', 'C'};
constexpr int32_t kStreamInfoSize = 34;
// Marker, STREAMINFO block header and STREAMINFO.
constexpr int32_t kFlacHeadSize = 42;
constexpr uint8_t kLastBlockStreamInfo = 0x80; // last-block flag, block type 0
constexpr size_t kBlockHeaderSize = 4;         // flag and type, 3-byte big-endian length
constexpr int32_t kStatusTooShort = -1;

} // namespace

int32_t build_flac_private(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const int32_t size = codec.codec_config_size;
    const uint8_t *config = codec.codec_config;
    if (config == nullptr || size < kStreamInfoSize)
        return kStatusTooShort;
    if (std::memcmp(config, kFlacMarker, sizeof kFlacMarker) == 0) {
        if (size < kFlacHeadSize)
            return kStatusTooShort;
        out.assign(config, config + size);
        return 0;
    }
    // A bare STREAMINFO: the header states 34 bytes whatever follows.
    out.reserve(sizeof kFlacMarker + kBlockHeaderSize + static_cast<size_t>(size));
    put_bytes(out, kFlacMarker, sizeof kFlacMarker);
    put_u8(out, kLastBlockStreamInfo);
    put_u8(out, 0); // high byte of the length
    put_be16(out, kStreamInfoSize);
    put_bytes(out, config, static_cast<size_t>(size));
    return 0;
}
