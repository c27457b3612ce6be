/*
 * Writes the little-endian wave format block that is the CodecPrivate of an A_MS/ACM track: 16
 * fixed bytes, then, where there are extra bytes, their size and the bytes themselves.
 * build_wave_format makes its checks before the first write, so a skipped or refused stream adds
 * nothing to the output. The helpers settle the fields that depend on the codec, and the bit count
 * found first also feeds the block alignment.
 */
#include "codecs/codec_private.h"

#include "codecs/bitstream/codec_error.h"
#include "codecs/byte_order.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

namespace {

constexpr uint32_t kLargestFormatTag = 0xFFFF;
constexpr int32_t kLargestExtraSize = 0xFFFF; // 2-byte extra-size field
constexpr size_t kWaveFormatSize = 16;        // without the extra-size field
constexpr size_t kWaveFormatExSize = 18;      // with it, before the extra bytes
static_assert(kWaveFormatExSize == kWaveFormatSize + sizeof(uint16_t), "extra-size field");
constexpr uint16_t kSamplesPerBlockSize = 2; // extra bytes of block-coded ADPCM and GSM
constexpr int32_t kNibbleBitsPerSample = 4;
constexpr int32_t kDefaultBitsPerSample = 16;
constexpr uint16_t kG726BlockAlign = 1;
constexpr int32_t kBitsPerByteShift = 3;

constexpr const char *kConfigTooLongMessage =
    "codec configuration too long for A_MS/ACM, write codecprivate.";

int32_t bits_per_sample(uint32_t codec_id)
{
    switch (codec_id) {
    case HOST_CODEC_GSM_MS:
        // Returned directly, because a 0 in the default branch would turn into 16.
        return 0;
    case HOST_CODEC_ADPCM_IMA_WAV:
    case HOST_CODEC_ADPCM_MS:
    case HOST_CODEC_ADPCM_G726:
    case HOST_CODEC_ADPCM_YAMAHA:
        return kNibbleBitsPerSample;
    default: {
        const int32_t bits = host_codec_bits_per_sample(codec_id);
        return bits != 0 ? bits : kDefaultBitsPerSample;
    }
    }
}

uint16_t block_alignment(const HostCodecContext &codec, int32_t bits)
{
    // Tested first, so G.726 gets 1 even when the host states another alignment.
    if (codec.codec_id == HOST_CODEC_ADPCM_G726) {
        return kG726BlockAlign;
    }
    // A host value of 0 means the alignment is computed: 2 channels of 16 bits give 32 >> 3 = 4
    // bytes.
    if (codec.block_align != 0) {
        return static_cast<uint16_t>(codec.block_align);
    }
    // In 64 bits: any channel count times the bits must not overflow.
    return static_cast<uint16_t>((int64_t{codec.channels} * bits) >> kBitsPerByteShift);
}

// Codecs whose extra bytes are the samples per block, not the configuration.
bool carries_samples_per_block(uint32_t codec_id)
{
    return codec_id == HOST_CODEC_GSM_MS || codec_id == HOST_CODEC_ADPCM_IMA_WAV;
}

} // namespace

void build_wave_format(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    // The tag field has two bytes; a stream without a tag that fits gets no block, and no error is
    // raised.
    if (codec.codec_tag == 0 || codec.codec_tag > kLargestFormatTag) {
        return;
    }
    const int32_t config_size = codec.codec_config_size > 0 ? codec.codec_config_size : 0;
    const bool samples_per_block = carries_samples_per_block(codec.codec_id);
    // Codecs that carry samples per block are exempt, as their configuration is not written.
    if (!samples_per_block && config_size > kLargestExtraSize) {
        refuse_codec_bytes(kConfigTooLongMessage);
    }

    const int32_t bits = bits_per_sample(codec.codec_id);
    // The last byte is room for the padding.
    out.reserve(kWaveFormatExSize + static_cast<size_t>(config_size) + 1);
    put_le16(out, static_cast<uint16_t>(codec.codec_tag));
    put_le16(out, static_cast<uint16_t>(codec.channels));
    put_le32(out, static_cast<uint32_t>(codec.sample_rate));
    put_le32(out, static_cast<uint32_t>(codec.bit_rate / static_cast<int32_t>(kBitsPerByte)));
    put_le16(out, block_alignment(codec, bits));
    put_le16(out, static_cast<uint16_t>(bits));
    if (samples_per_block) {
        put_le16(out, kSamplesPerBlockSize);
        put_le16(out, static_cast<uint16_t>(codec.frame_size));
    } else if (config_size > 0) {
        // The size leaves out the padding: 5 configuration bytes state 5 but take 6, for 24 bytes
        // in all. Without a configuration the size field is absent too and the block ends at 16
        // bytes.
        put_le16(out, static_cast<uint16_t>(config_size));
        put_bytes(out, codec.codec_config, static_cast<size_t>(config_size));
        if (config_size % 2 != 0) {
            put_u8(out, 0); // keeps the block an even number of bytes
        }
    }
}
