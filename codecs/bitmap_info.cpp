#include "codecs/codec_private.h"

#include "codecs/byte_order.h"

namespace {

constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint16_t kPlanes = 1;
constexpr int32_t kDefaultBitCount = 24;
constexpr int32_t kBitsPerByteShift = 3;
// Pixels per metre in x and y, colours used, colours important.
constexpr size_t kTrailingZeroFieldsSize = 16;

// (bit count / 8) * width * height as a signed 32-bit product. Computed in
// unsigned 64-bit arithmetic, which wraps instead of overflowing; its low 32
// bits are the two's-complement product.
uint32_t image_size(int32_t bit_count, int32_t width, int32_t height)
{
    const uint64_t product = static_cast<uint64_t>(bit_count >> kBitsPerByteShift) *
                             static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return static_cast<uint32_t>(product);
}

} // namespace

void build_bitmap_info(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint32_t config_size =
        codec.codec_config_size > 0 ? static_cast<uint32_t>(codec.codec_config_size) : 0;
    const int32_t bit_count = codec.coded_bit_depth != 0 ? codec.coded_bit_depth : kDefaultBitCount;

    out.reserve(kBitmapInfoHeaderSize + size_t{config_size} + 1);
    put_le32(out, kBitmapInfoHeaderSize + config_size); // the pad byte is not counted
    put_le32(out, static_cast<uint32_t>(codec.width));
    put_le32(out, static_cast<uint32_t>(codec.height));
    put_le16(out, kPlanes);
    put_le16(out, static_cast<uint16_t>(bit_count));
    put_le32(out, codec.codec_tag);
    put_le32(out, image_size(bit_count, codec.width, codec.height));
    put_zeros(out, kTrailingZeroFieldsSize);
    put_bytes(out, codec.codec_config, config_size);
    if (config_size % 2 != 0) {
        put_u8(out, 0);
    }
}
