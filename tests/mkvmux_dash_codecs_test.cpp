// The codecs values of mkvmux's DASH manifests: from a WebM track's CodecID
// and CodecPrivate (VP9's feature list, AV1's codec configuration record),
// and VP9's level from the picture, frame rate and bit rate.
#ifndef MKVMUX_NOT_BUILT

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/output/dash_codecs.h"

namespace {

struct CCodecsRow {
    std::string name;
    std::string codec_id;
    std::vector<uint8_t> codec_private;
    CVideoLoad load;
    std::string codecs;
};

class DashCodecs : public testing::TestWithParam<CCodecsRow> {};

TEST_P(DashCodecs, NamesTheStream)
{
    const CCodecsRow &row = GetParam();
    EXPECT_EQ(dash_codecs(row.codec_id, row.codec_private, row.load), row.codecs);
}

constexpr CVideoLoad kSd{320, 240, 25, 400000};

INSTANTIATE_TEST_SUITE_P(
    Cases, DashCodecs,
    testing::Values(
        CCodecsRow{"Vp8", "V_VP8", {}, kSd, "vp8"},
        // No features: profile 0, 8 bits.
        CCodecsRow{"Vp9WithoutFeatures", "V_VP9", {}, kSd, "vp09.00.20.08"},
        // Profile 2, 10 bits (features 1 and 3), and a subsampling feature.
        CCodecsRow{"Vp9Profile2", "V_VP9", {1, 1, 2, 3, 1, 10, 4, 1, 1}, kSd, "vp09.02.20.10"},
        CCodecsRow{"Vp9HalfFeature", "V_VP9", {1, 1, 1, 3}, kSd, "vp09.01.20.08"},
        // seq_profile 0, seq_level_idx_0 4 (3.0), main tier, 8 bits.
        CCodecsRow{"Av1Main", "V_AV1", {0x81, 0x04, 0x0C, 0x00}, kSd, "av01.0.04M.08"},
        // seq_profile 2, level 13 (5.1), high tier, high_bitdepth and twelve_bit.
        CCodecsRow{"Av1Professional12Bit", "V_AV1", {0x81, 0x4D, 0xE0, 0x00}, kSd, "av01.2.13H.12"},
        CCodecsRow{"Av1Main10Bit", "V_AV1", {0x81, 0x08, 0x40, 0x00}, kSd, "av01.0.08M.10"},
        CCodecsRow{"Opus", "A_OPUS", {}, {}, "opus"},
        CCodecsRow{"Vorbis", "A_VORBIS", {1, 2, 3}, {}, "vorbis"}),
    [](const testing::TestParamInfo<CCodecsRow> &row) { return row.param.name; });

TEST(DashCodecs, RefusesWhatWebmDoesNotCarry)
{
    EXPECT_THROW(dash_codecs("V_MPEG4/ISO/AVC", {}, kSd), CInputError);
    EXPECT_THROW(dash_codecs("V_AV1", {0x0A, 0x0B}, kSd), CInputError);
}

struct CLevelRow {
    CVideoLoad load;
    int level;
};

// The lowest level whose every limit the stream keeps to.
TEST(DashCodecs, Vp9LevelIsTheLowestThatHoldsTheStream)
{
    const CLevelRow rows[] = {
        {{160, 120, 25, 30000}, 10},
        {{320, 240, 25, 400000}, 20},     // 76800 samples: past level 1.1's 73728
        {{320, 240, 25, 2000000}, 21},    // past level 2's 1.8 Mbit/s
        {{640, 360, 30, 1000000}, 21},    // 230400 samples, 6.9 M a second
        {{1280, 720, 30, 3000000}, 31},   // 921600 samples
        {{1920, 1080, 30, 5000000}, 40},  // 2073600 samples, 62 M/s
        {{1920, 1080, 60, 5000000}, 41},  // 124 M/s
        {{4096, 2160, 30, 20000000}, 50}, // within level 4's breadth, not its picture size
        {{3840, 2160, 60, 20000000}, 51},
        {{8192, 4320, 120, 400000000}, 62},
        {{20000, 100, 1, 1000}, 62}, // wider than any level allows
    };
    for (const CLevelRow &row : rows) {
        EXPECT_EQ(vp9_level(row.load), row.level)
            << row.load.width << "x" << row.load.height << " at " << row.load.frames_per_second;
    }
}

} // namespace

#endif
