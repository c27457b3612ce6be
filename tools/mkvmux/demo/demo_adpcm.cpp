// The demo's IMA ADPCM track (WAVE format 0x11, the "A_MS/ACM" path): the
// standard 4-bit IMA coder, in blocks of kBlockAlign bytes, one per packet.
#include <algorithm>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/media_time.h"

namespace {

// Covers both channels together, headers included.
constexpr int kBlockAlign = 1024;
constexpr int kChannelHeaderBytes = 4;
// Each channel has 512 bytes of a block; 4 are its header, and the other 508 hold two samples
// each, 1016 in all. The extra one is the sample stored whole in the header.
constexpr int kSamplesPerBlock =
    (kBlockAlign / kDemoChannels - kChannelHeaderBytes) * 2 + 1; // 1017
constexpr int kBitsPerSample = 4;
// The 1016 coded samples per channel make exactly 127 such words, so 8 header bytes plus 127 * 8
// data bytes fill the 1024 exactly.
constexpr int kSamplesPerWord = 8; // one 4-byte word of one channel

constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole code. Bit 3 is the sign, so both halves are equal: small differences shrink
// the step by one place, large ones raise it by up to eight.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Mirrors what a decoder knows, so index must stay within 0 to 88, the bounds of kStepTable.
struct CImaState {
    int predictor = 0;
    int index = 0;
};

// Codes one sample and updates the state. From predictor 0 and index 0 the step is 7; sample 100
// passes all three tests and gives code 7 with delta 0 + 7 + 3 + 1 = 11, so the predictor becomes
// 11 and the index 8, whose step is 16.
uint8_t encode_sample(CImaState &state, int sample)
{
    const int step = kStepTable[state.index];
    int difference = sample - state.predictor;
    uint8_t code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    int delta = step >> 3;
    if (difference >= step) {
        code |= 4;
        difference -= step;
        delta += step;
    }
    if (difference >= step >> 1) {
        code |= 2;
        difference -= step >> 1;
        delta += step >> 1;
    }
    if (difference >= step >> 2) {
        code |= 1;
        delta += step >> 2;
    }
    // The predictor follows the decoded value, not the true sample, so the coding error is
    // corrected by later codes instead of building up.
    state.predictor = std::clamp(state.predictor + ((code & 8) ? -delta : delta), -32768, 32767);
    state.index = std::clamp(state.index + kIndexTable[code], 0, 88);
    return code;
}

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_adpcm()
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_AUDIO;
    codec.codec_id = HOST_CODEC_ADPCM_IMA_WAV;
    codec.codec_tag = 0; // the plug-in looks the WAVE format tag up
    codec.sample_rate = kDemoSampleRate;
    codec.channels = kDemoChannels;
    codec.block_align = kBlockAlign;
    codec.frame_size = kSamplesPerBlock;
    codec.coded_bit_depth = kBitsPerSample;
    codec.sample_format = HOST_SAMPLE_FORMAT_S16;
    // Multiplying before dividing keeps the precision: 1024 * 8 * 48000 / 1017 gives 386643, and
    // the product still fits in 32 bits.
    codec.bit_rate = kBlockAlign * 8 * kDemoSampleRate / kSamplesPerBlock;
    auto track =
        std::make_unique<CMemoryTrack>(codec, std::vector<uint8_t>(), "IMA ADPCM 48000 Hz 2 ch");
    const std::vector<int16_t> sound = demo_sound();
    // Declared outside the loop so that the step index carries over from block to block; only the
    // predictor is set anew.
    CImaState states[kDemoChannels];
    std::vector<uint8_t> block(kBlockAlign);
    // Only whole blocks are coded, so a tail shorter than 1017 samples is left out.
    for (int first = 0; first + kSamplesPerBlock <= kDemoSamples; first += kSamplesPerBlock) {
        auto sample = [&](int index, int channel) {
            return static_cast<int>(
                sound[static_cast<size_t>((first + index) * kDemoChannels + channel)]);
        };
        uint8_t *out = block.data();
        for (int channel = 0; channel < kDemoChannels; ++channel) {
            // The first sample goes into the header uncoded, which lets each block be decoded by
            // itself.
            states[channel].predictor = sample(0, channel);
            const uint16_t head = static_cast<uint16_t>(states[channel].predictor);
            *out++ = static_cast<uint8_t>(head & 0xFF);
            *out++ = static_cast<uint8_t>(head >> 8);
            *out++ = static_cast<uint8_t>(states[channel].index);
            *out++ = 0;
        }
        // Starts at 1 because sample 0 is already in the header. The channels alternate in runs of
        // four bytes.
        for (int word = 1; word < kSamplesPerBlock; word += kSamplesPerWord) {
            for (int channel = 0; channel < kDemoChannels; ++channel) {
                for (int pair = 0; pair < kSamplesPerWord; pair += 2) {
                    // The earlier sample takes the low four bits. It must also be coded first,
                    // since each call changes the state the next one uses, and separate statements
                    // fix that order.
                    const uint8_t low =
                        encode_sample(states[channel], sample(word + pair, channel));
                    const uint8_t high =
                        encode_sample(states[channel], sample(word + pair + 1, channel));
                    *out++ = static_cast<uint8_t>(low | (high << 4));
                }
            }
        }
        const int64_t start = samples_to_ms(first, kDemoSampleRate);
        // The end is computed as the next block's start will be, so rounding to milliseconds
        // leaves no gap or overlap between packets of 21.1875 ms.
        const int64_t end = samples_to_ms(first + kSamplesPerBlock, kDemoSampleRate);
        track->add_packet(block.data(), block.size(), start, end - start, true);
    }
    return track;
}
