/*
 * Turns the synthetic tone into IMA ADPCM blocks, one packet per block, at four bits a sample. The
 * layout function works out how many samples fit a block, and the encoder walks the sound in steps
 * of that many. Each block restarts the predictor of every channel from a raw sample, while the
 * step index carries over from the block before through states that live as long as the whole
 * encoding run.
 */
#include <algorithm>
#include <array>

#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/synthetic_sound.h"

namespace synthetic_media {
namespace {

// Per channel at the start of a block: the first sample (2 bytes), the step
// index and a reserved byte.
constexpr int block_header_bytes = 4;
// Samples are stored in runs of 8 nibbles (4 bytes) per channel.
constexpr int run_samples = 8;
constexpr int max_step_index = 88;

constexpr std::array<int, 89> step_table{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a nibble: small magnitudes move one step size down, large ones
// up to eight up.
constexpr std::array<int, 8> index_table{-1, -1, -1, -1, 2, 4, 6, 8};

// One channel's coder state; encode() keeps it in step with a decoder.
struct CChannelState {
    int predictor = 0;
    int index = 0;

    uint8_t encode(int sample)
    {
        const int step = step_table[static_cast<size_t>(index)];
        int diff = sample - predictor;
        uint8_t nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        // Tries step, step/2 and step/4 in turn. With step 7 and a difference of 10, bit 4 leaves
        // 3, bit 2 leaves 0 and bit 1 stays clear, so the nibble is 6.
        for (int bit = 4, part = step; bit > 0; bit >>= 1, part >>= 1) {
            if (diff >= part) {
                nibble |= static_cast<uint8_t>(bit);
                diff -= part;
            }
        }
        // Rebuilds the difference from the nibble alone, as a decoder must: step 7 and nibble 6
        // give 0 + 7 + 3 = 10. Adding the true difference instead would let the two predictors
        // drift apart.
        int delta = step >> 3;
        if (nibble & 4) {
            delta += step;
        }
        if (nibble & 2) {
            delta += step >> 1;
        }
        if (nibble & 1) {
            delta += step >> 2;
        }
        predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
        index = std::clamp(index + index_table[nibble & 7], 0, max_step_index);
        return nibble;
    }
};

void put_le16(std::vector<uint8_t> &to, int value)
{
    to.push_back(static_cast<uint8_t>(value));
    to.push_back(static_cast<uint8_t>(value >> 8));
}

std::vector<uint8_t> encode_block(const CAudioSpec &wanted, const CAdpcmLayout &layout,
                                  int64_t first, std::vector<CChannelState> &states)
{
    std::vector<uint8_t> block;
    block.reserve(static_cast<size_t>(layout.block_align));
    // Positions past the end of the sound are coded as silence.
    auto sample = [&](int64_t position, int c) {
        return position < wanted.samples ? tone_sample_s16(wanted, position, c) : 0;
    };
    for (int c = 0; c < wanted.channels; ++c) {
        states[static_cast<size_t>(c)].predictor = sample(first, c);
        put_le16(block, states[static_cast<size_t>(c)].predictor);
        block.push_back(static_cast<uint8_t>(states[static_cast<size_t>(c)].index));
        block.push_back(0);
    }
    // Sample 0 is already in the header, so runs start at 1. samples_per_block - 1 has to be a
    // multiple of 8, or the last run makes the block longer than block_align.
    for (int run = 1; run < layout.samples_per_block; run += run_samples) {
        for (int c = 0; c < wanted.channels; ++c) {
            auto &state = states[static_cast<size_t>(c)];
            for (int i = 0; i < run_samples; i += 2) {
                const uint8_t low = state.encode(sample(first + run + i, c));
                const uint8_t high = state.encode(sample(first + run + i + 1, c));
                block.push_back(static_cast<uint8_t>(low | (high << 4)));
            }
        }
    }
    return block;
}

} // namespace

CAdpcmLayout ima_adpcm_layout(const CAudioSpec &wanted, int block_align)
{
    const int header = block_header_bytes * wanted.channels;
    // Two samples per byte after the headers, plus the one inside each header: a stereo block of
    // 1024 bytes holds (1024 - 8) * 2 / 2 + 1 = 1017 per channel.
    const int samples = (block_align - header) * 2 / wanted.channels + 1;
    return {block_align, samples,
            static_cast<int>(static_cast<int64_t>(wanted.sample_rate) * block_align / samples)};
}

CEncodedStream encode_ima_adpcm(const CAudioSpec &wanted, const CAdpcmLayout &layout)
{
    std::vector<CChannelState> states(static_cast<size_t>(wanted.channels));
    CEncodedStream out;
    for (int64_t first = 0; first < wanted.samples; first += layout.samples_per_block) {
        CEncodedPacket packet = sample_packet(wanted, first, first + layout.samples_per_block);
        packet.data = encode_block(wanted, layout, first, states);
        out.packets.push_back(std::move(packet));
    }
    return out;
}

} // namespace synthetic_media
