// build_wave_format, build_bitmap_info and write_codec_private over random
// codec contexts: every field arbitrary, the configuration bytes the rest of
// the input. A block is either left out or has exactly the size its own
// header states, and the configuration ends up inside it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "errors/base_exception.h"
#include "fuzz/fuzz_input.h"
#include "errors/error_report.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "header/codec_private_element.h"
#include "matroskaenc/host_constants.h"

namespace {

// The expected layout: 16 fixed bytes, a two-byte count of extra bytes at offset 16, then the
// extra bytes from offset 18.
constexpr size_t kWaveFormatSize = 16;
constexpr size_t kExtraSizeField = 2;
constexpr size_t kSamplesPerBlockExtra = 2;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kLargestFormatTag = 0xFFFF;
// Media types 0 to 3; a small tag is mostly 0 (take it from the tables).
constexpr uint8_t kMediaTypeValues = 4;
constexpr uint16_t kSmallTagValues = 4;
constexpr size_t kLargestExtraSize = 0xFFFF;

constexpr uint32_t kCodecIds[] = {HOST_CODEC_NONE,
                                  HOST_CODEC_MPEG4,
                                  HOST_CODEC_RAWVIDEO,
                                  HOST_CODEC_MSMPEG4V3,
                                  HOST_CODEC_SVQ1,
                                  HOST_CODEC_SVQ3,
                                  HOST_CODEC_CINEPAK,
                                  HOST_CODEC_MJPEG,
                                  HOST_CODEC_H263,
                                  HOST_CODEC_H264,
                                  HOST_CODEC_PCM_S16LE,
                                  HOST_CODEC_PCM_F64LE,
                                  HOST_CODEC_ADPCM_IMA_WAV,
                                  HOST_CODEC_ADPCM_MS,
                                  HOST_CODEC_ADPCM_G726,
                                  HOST_CODEC_ADPCM_YAMAHA,
                                  HOST_CODEC_ADPCM_WMA1,
                                  HOST_CODEC_GSM_MS,
                                  HOST_CODEC_MP3,
                                  HOST_CODEC_AC3,
                                  0xFFFFFFFFu,
                                  12345u};

// Reads width bytes as a little-endian number, last byte first: 28 00 with width 2 gives 0, then
// 0x28, which is 40. It checks no bounds, so at + width must lie within bytes, and a width above 4
// would push high bytes out of the value.
uint32_t le_at(const CodecPrivateBytes &bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = width; i > 0; --i) {
        value = value << 8 | bytes[at + i - 1];
    }
    return value;
}

// Draws the fields in a fixed order, so the same input gives the same context again; moving a line
// changes what saved inputs mean. The configuration pointer and size stay zero here, because the
// caller fills them from what is left of the input.
HostCodecContext random_context(fuzz::CFuzzInput &input)
{
    HostCodecContext codec{};
    codec.media_type = input.byte() % kMediaTypeValues;
    codec.codec_id = input.flag() ? input.pick(kCodecIds) : input.u32();
    // The modulo gives 0 to 3, so the tag 0, which must leave the wave block out, comes up without
    // four zero bytes in the input.
    codec.codec_tag = input.flag() ? input.u32() : input.u16() % kSmallTagValues;
    codec.bit_rate = input.int32();
    codec.coding_flags = input.u32();
    codec.width = input.int32();
    codec.height = input.int32();
    codec.sample_rate = input.int32();
    codec.channels = input.int32();
    codec.sample_format = input.int32();
    codec.frame_size = input.int32();
    codec.block_align = input.int32();
    codec.coded_bit_depth = input.int32();
    return codec;
}

// GSM and IMA ADPCM carry their samples per block as the extra bytes.
bool carries_samples_per_block(uint32_t codec_id)
{
    return codec_id == HOST_CODEC_GSM_MS || codec_id == HOST_CODEC_ADPCM_IMA_WAV;
}

// config and config_size must be the bytes that codec already points to: the builder sees only
// codec, and its output is compared with these.
void check_wave_format(const HostCodecContext &codec, const uint8_t *config, size_t config_size)
{
    const bool samples_per_block = carries_samples_per_block(codec.codec_id);
    CodecPrivateBytes out;
    try {
        build_wave_format(codec, out);
    } catch (const CCodecError &) {
        // The count of extra bytes has 16 bits, so a refusal is right only for a configuration
        // above 65535 bytes. Codecs that carry samples per block must not be refused, since their
        // extra part is two bytes whatever the configuration.
        FUZZ_CHECK(!samples_per_block && config_size > kLargestExtraSize);
        return;
    }
    // The tag field has two bytes: 0x10000 does not fit and 0 names no format, so both must give
    // no block at all.
    if (codec.codec_tag == 0 || codec.codec_tag > kLargestFormatTag) {
        FUZZ_CHECK(out.empty());
        return;
    }
    // Comes before the tag is read, because le_at would run past the end of a shorter block.
    FUZZ_CHECK(out.size() >= kWaveFormatSize);
    FUZZ_CHECK(le_at(out, 0, 2) == codec.codec_tag);
    if (samples_per_block) {
        FUZZ_CHECK(out.size() == kWaveFormatSize + kExtraSizeField + kSamplesPerBlockExtra);
        FUZZ_CHECK(le_at(out, kWaveFormatSize, 2) == kSamplesPerBlockExtra);
        // Only the low 16 bits of the frame size are expected: 65537 is stored as 1 and -1 as
        // 65535.
        FUZZ_CHECK(le_at(out, kWaveFormatSize + kExtraSizeField, 2) ==
                   static_cast<uint16_t>(codec.frame_size));
        return;
    }
    // Without extra bytes the count is left out too, so the block is 16 bytes and not 18.
    if (config_size == 0) {
        FUZZ_CHECK(out.size() == kWaveFormatSize);
        return;
    }
    FUZZ_CHECK(le_at(out, kWaveFormatSize, 2) == config_size);
    // An odd configuration gets one padding byte that the count leaves out: 5 bytes give a count
    // of 5 and a block of 16 + 2 + 5 + 1 = 24.
    FUZZ_CHECK(out.size() == kWaveFormatSize + kExtraSizeField + config_size + config_size % 2);
    FUZZ_CHECK(std::memcmp(out.data() + kWaveFormatSize + kExtraSizeField, config, config_size) ==
               0);
}

// There is no catch here, unlike in the wave check: this builder must accept every context, and an
// exception leaves the fuzz target.
void check_bitmap_info(const HostCodecContext &codec, const uint8_t *config, size_t config_size)
{
    CodecPrivateBytes out;
    build_bitmap_info(codec, out);
    FUZZ_CHECK(le_at(out, 0, 4) == kBitmapInfoHeaderSize + config_size);
    // The size stated at offset 0 leaves the padding out: 3 configuration bytes state 43, while
    // the block has 44.
    FUZZ_CHECK(out.size() == kBitmapInfoHeaderSize + config_size + config_size % 2);
    // Offset 16 is the compression field of a BITMAPINFOHEADER. It has 32 bits, so the whole tag
    // is compared, zero included.
    FUZZ_CHECK(le_at(out, 16, 4) == codec.codec_tag);
    FUZZ_CHECK(std::memcmp(out.data() + kBitmapInfoHeaderSize, config, config_size) == 0);
}

// The whole codec-private step as a track entry sees it: tags filled from the
// tables, the block stored in CodecPrivate, failures reported, never thrown.
void check_codec_private(HostCodecContext codec, bool quicktime)
{
    // codec is a copy, so whatever the step changes in it does not reach the caller.
    libmatroska::KaxTrackEntry entry;
    const int32_t status =
        with_handlers([&] { write_codec_private(codec, entry, false, quicktime, 0); });
    FUZZ_CHECK(status == 0 || status == -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::CFuzzInput input(data, size);
    HostCodecContext codec = random_context(input);
    const bool quicktime = input.flag();
    // Takes all that is left, so every other draw has to come before it.
    const fuzz::CHeapBytes config = input.bytes(input.remaining());
    codec.codec_config = config.size() > 0 ? config.data() : nullptr;
    codec.codec_config_size = static_cast<int32_t>(config.size());

    check_wave_format(codec, config.data(), config.size());
    check_bitmap_info(codec, config.data(), config.size());
    check_codec_private(codec, quicktime);
    return 0;
}
