/*
 * Turns a track's CodecID, its CodecPrivate and, for VP9, its measured load into the codecs text
 * of a DASH manifest. dash_codecs chooses by CodecID: some codecs get a fixed word, VP9 combines
 * its feature list with the result of vp9_level, and AV1 is read from the first bytes of its
 * configuration record. Nothing is kept between calls. A CodecID outside the list, or an AV1
 * record that is too short or wrongly marked, ends in CInputError.
 */
#include "tools/mkvmux/output/dash_codecs.h"

#include <cstdio>

#include "tools/mkvmux/input_error.h"

namespace {

// VP9's levels: the largest picture (luma samples), the longest side, luma
// samples per second and average bit rate (kbit/s) each allows.
struct CVp9Level {
    int level;
    uint64_t picture_size;
    uint64_t breadth;
    double sample_rate;
    double kilobits_per_second;
};

// The rows must stay in ascending order, because vp9_level returns the first one that fits.
constexpr CVp9Level kVp9Levels[] = {
    {10, 36864, 512, 829440, 200},
    {11, 73728, 768, 2764800, 800},
    {20, 122880, 960, 4608000, 1800},
    {21, 245760, 1344, 9216000, 3600},
    {30, 552960, 2048, 20736000, 7200},
    {31, 983040, 2752, 36864000, 12000},
    {40, 2228224, 4160, 83558400, 18000},
    {41, 2228224, 4160, 160432128, 30000},
    {50, 8912896, 8384, 311951360, 60000},
    {51, 8912896, 8384, 588251136, 120000},
    {52, 8912896, 8384, 1176502272, 180000},
    {60, 35651584, 16832, 1176502272, 180000},
    {61, 35651584, 16832, 2353004544, 240000},
    {62, 35651584, 16832, 4706009088, 480000},
};
constexpr int kHighestVp9Level = 62;
constexpr double kBitsPerKilobit = 1000;

// VP9 codec features: an ID byte, a length byte, the value.
constexpr uint8_t kVp9FeatureProfile = 1;
constexpr uint8_t kVp9FeatureBitDepth = 3;
constexpr uint8_t kDefaultBitDepth = 8;

// The AV1 codec configuration record: a marker and version byte, then
// seq_profile (3 bits) and seq_level_idx_0 (5), then seq_tier_0,
// high_bitdepth and twelve_bit (the high bits).
constexpr size_t kAv1RecordHead = 3;
constexpr uint8_t kAv1RecordMarker = 0x81;
constexpr int kAv1TwelveBitProfile = 2;

std::string vp9_codecs(const std::vector<uint8_t> &features, const CVideoLoad &load)
{
    // Profile 0 and 8 bits stand when the list is empty or leaves a feature out.
    unsigned profile = 0;
    unsigned bit_depth = kDefaultBitDepth;
    // Both the two-byte head and the value it announces must fit, so a truncated last feature ends
    // the loop and what was read before it stays. The bytes 1, 1, 0, 3, 1, 10 give profile 0 and
    // bit depth 10.
    for (size_t at = 0; at + 2 <= features.size() && at + 2 + features[at + 1] <= features.size();
         at += 2 + features[at + 1]) {
        if (features[at + 1] == 1 && features[at] == kVp9FeatureProfile) {
            profile = features[at + 2];
        } else if (features[at + 1] == 1 && features[at] == kVp9FeatureBitDepth) {
            bit_depth = features[at + 2];
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "vp09.%02u.%02d.%02u", profile, vp9_level(load), bit_depth);
    return text;
}

std::string av1_codecs(const std::vector<uint8_t> &record)
{
    if (record.size() < kAv1RecordHead || record[0] != kAv1RecordMarker) {
        throw CInputError("its AV1 track has no codec configuration record");
    }
    // A second byte of 0x08 and a third of 0 give profile 0, level 8, main tier and 8 bits:
    // "av01.0.08M.08".
    const int profile = record[1] >> 5;
    const int level = record[1] & 0x1F;
    const bool high_tier = (record[2] & 0x80) != 0;
    const bool high_bitdepth = (record[2] & 0x40) != 0;
    const bool twelve_bit = (record[2] & 0x20) != 0;
    // The twelve-bit flag counts only in profile 2 with high_bitdepth set; otherwise high_bitdepth
    // means 10.
    const int bit_depth =
        high_bitdepth ? (profile == kAv1TwelveBitProfile && twelve_bit ? 12 : 10) : 8;
    char text[32];
    std::snprintf(text, sizeof text, "av01.%d.%02d%c.%02d", profile, level, high_tier ? 'H' : 'M',
                  bit_depth);
    return text;
}

} // namespace

int vp9_level(const CVideoLoad &load)
{
    const uint64_t picture = load.width * load.height;
    const uint64_t breadth = load.width > load.height ? load.width : load.height;
    const double sample_rate = static_cast<double>(picture) * load.frames_per_second;
    for (const CVp9Level &level : kVp9Levels) {
        // One row must satisfy all four limits. 1920x1080 at 30 frames per second has 2073600
        // samples, too many for level 31, and fits 40 up to 18000 kbit/s; at 60 frames its
        // 124416000 samples per second need 41.
        if (picture <= level.picture_size && breadth <= level.breadth &&
            sample_rate <= level.sample_rate &&
            load.bits_per_second <= level.kilobits_per_second * kBitsPerKilobit) {
            return level.level;
        }
    }
    return kHighestVp9Level;
}

std::string dash_codecs(const std::string &codec_id, const std::vector<uint8_t> &codec_private,
                        const CVideoLoad &load)
{
    if (codec_id == "V_VP8") {
        return "vp8";
    }
    if (codec_id == "V_VP9") {
        return vp9_codecs(codec_private, load);
    }
    if (codec_id == "V_AV1") {
        return av1_codecs(codec_private);
    }
    if (codec_id == "A_OPUS") {
        return "opus";
    }
    if (codec_id == "A_VORBIS") {
        return "vorbis";
    }
    throw CInputError("its codec " + codec_id + " has no DASH codecs value for WebM");
}
