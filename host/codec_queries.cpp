// Sample sizes the host knows for PCM-like codecs and for sample formats.
#include <cstddef>

#include "host/host_api.h"
#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"

namespace {

// Answers two size questions from constant tables: a codec ID is searched for in a list of pairs,
// while a sample-format code serves directly as an array index once its range is checked.
struct CCodecBits {
    uint32_t codec_id;
    int32_t bits;
};

constexpr CCodecBits kCodecBits[] = {
    {HOST_CODEC_PCM_S16LE, 16}, {HOST_CODEC_PCM_S16BE, 16}, {HOST_CODEC_PCM_U8, 8},
    {HOST_CODEC_PCM_MULAW, 8},  {HOST_CODEC_PCM_ALAW, 8},   {HOST_CODEC_PCM_S32LE, 32},
    {HOST_CODEC_PCM_S32BE, 32}, {HOST_CODEC_PCM_S24LE, 24}, {HOST_CODEC_PCM_S24BE, 24},
    {HOST_CODEC_PCM_F32LE, 32}, {HOST_CODEC_PCM_F64LE, 64},
};

// The two lookups report a miss differently: 0 for a codec without an entry, -1 for a format code
// outside the table.
constexpr int32_t kNoFixedSampleSize = 0;
constexpr int32_t kUnknownSampleFormat = -1;

// Bits per sample indexed by sample-format code.
constexpr int32_t kSampleFormatBits[] = {
    8,  // HOST_SAMPLE_FORMAT_U8
    16, // HOST_SAMPLE_FORMAT_S16
    32, // HOST_SAMPLE_FORMAT_S32
    32, // HOST_SAMPLE_FORMAT_FLT
    64, // HOST_SAMPLE_FORMAT_DBL
};
// Checks the number of rows, not their order, which has to follow the codes.
static_assert(sizeof(kSampleFormatBits) / sizeof(kSampleFormatBits[0]) ==
                  HOST_SAMPLE_FORMAT_DBL + 1,
              "one entry per sample format");

} // namespace

HOST_API int32_t host_codec_bits_per_sample(uint32_t codec_id)
{
    for (const CCodecBits &entry : kCodecBits) {
        if (entry.codec_id == codec_id) {
            return entry.bits;
        }
    }
    return kNoFixedSampleSize;
}

HOST_API int32_t host_sample_format_bits(int32_t sample_format)
{
    // The code is signed, so both bounds are needed before it becomes an index.
    if (sample_format < HOST_SAMPLE_FORMAT_U8 || sample_format > HOST_SAMPLE_FORMAT_DBL) {
        return kUnknownSampleFormat;
    }
    return kSampleFormatBits[sample_format];
}
