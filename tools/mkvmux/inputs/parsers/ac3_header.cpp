// AC-3 syncframes: sync word 0x0B77, then the frame size code and the
// bit stream information that gives the channels.
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint32_t kSamplesPerFrame = 1536;
constexpr uint32_t kBadRateCode = 3;
constexpr uint32_t kMaxFrameSizeCode = 37;
constexpr uint32_t kMaxBitStreamId = 8; // above: E-AC-3 and others
constexpr int32_t kSampleRates[3] = {48000, 44100, 32000};
constexpr int32_t kBitRatesKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
// Full-bandwidth channels by audio coding mode.
constexpr int32_t kModeChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr uint32_t kModeStereo = 2;
constexpr int32_t kBitsPerWord = 16;
constexpr int32_t kBytesPerWord = 2;
constexpr int32_t kBitsPerKilobit = 1000;

} // namespace

bool parse_ac3_header(CByteView bytes, size_t offset, CAudioFrameHeader &header)
{
    if (!bytes.has(offset, kHeaderSize)) {
        return false;
    }
    const CByteView h = bytes.sub(offset, kHeaderSize);
    if (h.u8(0) != 0x0B || h.u8(1) != 0x77) {
        return false;
    }
    const uint32_t rate_code = h.u8(4) >> 6;
    const uint32_t size_code = h.u8(4) & 0x3F;
    const uint32_t bit_stream_id = h.u8(5) >> 3;
    if (rate_code == kBadRateCode || size_code > kMaxFrameSizeCode ||
        bit_stream_id > kMaxBitStreamId) {
        return false;
    }
    CBitReader bits(h.data() + 6, kHeaderSize - 6);
    const uint32_t coding_mode = bits.bits(3);
    if ((coding_mode & 1u) && coding_mode != 1) {
        bits.skip(2); // centre mix level
    }
    if (coding_mode & 4u) {
        bits.skip(2); // surround mix level
    }
    if (coding_mode == kModeStereo) {
        bits.skip(2); // Dolby surround mode
    }
    const uint32_t lfe = bits.bit();

    const int32_t sample_rate = kSampleRates[rate_code];
    const int32_t kbps = kBitRatesKbps[size_code / 2];
    // Words per frame: bit rate x 1536 samples / rate / 16 bits; at 44.1 kHz
    // odd size codes add the one padding word.
    int32_t words = kbps * kBitsPerKilobit * static_cast<int32_t>(kSamplesPerFrame) /
                    (sample_rate * kBitsPerWord);
    if (sample_rate == kSampleRates[1]) {
        words += static_cast<int32_t>(size_code & 1u);
    }
    header.frame_size = static_cast<size_t>(words * kBytesPerWord);
    header.header_size = 0;
    header.samples = kSamplesPerFrame;
    header.sample_rate = sample_rate;
    header.channels = kModeChannels[coding_mode] + static_cast<int32_t>(lfe);
    header.bit_rate = kbps * kBitsPerKilobit;
    header.codec_id = HOST_CODEC_AC3;
    header.stream_key = rate_code;
    header.config_size = 0;
    return true;
}
