// The codec-feature list that is the CodecPrivate of a "V_VP9" track:
// features of one ID byte, one length byte (1) and one value byte, for the
// profile (ID 1), level (2), bit depth (3) and chroma subsampling (4).
//
// build_vp9_features takes the host's configuration, which is one of
// - nothing: VP9 needs no CodecPrivate, and there is none;
// - a feature list: each feature is checked (known ID, length 1, a value
//   VP9 defines, no ID twice, profile, bit depth and subsampling that go
//   together) and the list copied unchanged;
// - a VP codec configuration record of version 1 (01, three zero flag
//   bytes, profile, level, bit depth and subsampling, colour fields): its
//   values become the features profile, level (left out when 0), bit depth
//   and chroma subsampling, checked as a list is.
// Anything else is refused, naming the fault.
#include "codecs/codec_private.h"

#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/vp_codec_record.h"

namespace {

constexpr uint8_t kFeatureProfile = 1;
constexpr uint8_t kFeatureLevel = 2;
constexpr uint8_t kFeatureBitDepth = 3;
constexpr uint8_t kFeatureChroma = 4;
constexpr uint8_t kFeatureCount = 4;
constexpr size_t kFeatureSize = 3;
constexpr uint8_t kFeatureValueLength = 1;

constexpr uint8_t kLevels[] = {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 52, 60, 61, 62};
constexpr uint8_t kMaxProfile = 3;
constexpr uint8_t kMaxChroma = 3; // 0, 1: 4:2:0; 2: 4:2:2; 3: 4:4:4
constexpr uint8_t kLastChroma420 = 1;
constexpr uint8_t kBitDepths[] = {8, 10, 12};
constexpr uint8_t kEightBit = 8;
constexpr uint8_t kFirstHighDepthProfile = 2;

constexpr uint8_t kLevelNotGiven = 0;

const char *const kFeatureNames[kFeatureCount + 1] = {"", "profile", "level", "bit depth",
                                                      "chroma subsampling"};

[[noreturn]] void refuse_features(const std::string &message)
{
    refuse_codec_bytes("VP9 codec features: " + message);
}

struct CFeatures {
    bool present[kFeatureCount + 1] = {};
    uint8_t value[kFeatureCount + 1] = {};
};

template <size_t N> bool is_one_of(const uint8_t (&values)[N], uint8_t value)
{
    for (const uint8_t candidate : values) {
        if (candidate == value) {
            return true;
        }
    }
    return false;
}

bool is_valid_value(uint8_t id, uint8_t value)
{
    switch (id) {
    case kFeatureProfile:
        return value <= kMaxProfile;
    case kFeatureLevel:
        return is_one_of(kLevels, value);
    case kFeatureBitDepth:
        return is_one_of(kBitDepths, value);
    default:
        return value <= kMaxChroma;
    }
}

void add_feature(CFeatures &features, uint8_t id, uint8_t value)
{
    if (id == 0 || id > kFeatureCount) {
        refuse_features("feature ID " + std::to_string(id) + " is unknown.");
    }
    if (features.present[id]) {
        refuse_features(std::string("the ") + kFeatureNames[id] + " is given twice.");
    }
    if (!is_valid_value(id, value)) {
        refuse_features(std::string("the ") + kFeatureNames[id] + " " + std::to_string(value) +
                        " is not one VP9 defines.");
    }
    features.present[id] = true;
    features.value[id] = value;
}

// Profiles 0 and 1 are 8-bit, 2 and 3 are 10- or 12-bit; profiles 0 and 2
// are 4:2:0, 1 and 3 are not.
void check_profile(const CFeatures &features)
{
    if (!features.present[kFeatureProfile]) {
        return;
    }
    const uint8_t profile = features.value[kFeatureProfile];
    const bool high_depth_profile = profile >= kFirstHighDepthProfile;
    const bool chroma_420_profile = profile % 2 == 0;
    if (features.present[kFeatureBitDepth] &&
        (features.value[kFeatureBitDepth] != kEightBit) != high_depth_profile) {
        refuse_features("profile " + std::to_string(profile) + " has no " +
                        std::to_string(features.value[kFeatureBitDepth]) + "-bit samples.");
    }
    if (features.present[kFeatureChroma] &&
        (features.value[kFeatureChroma] <= kLastChroma420) != chroma_420_profile) {
        refuse_features("profile " + std::to_string(profile) + " has no chroma subsampling " +
                        std::to_string(features.value[kFeatureChroma]) + ".");
    }
}

void copy_feature_list(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    CFeatures features;
    for (size_t at = 0; at < size; at += kFeatureSize) {
        if (size - at < kFeatureSize) {
            refuse_features("the list ends inside a feature.");
        }
        if (config[at + 1] != kFeatureValueLength) {
            refuse_features("feature ID " + std::to_string(config[at]) + " has length " +
                            std::to_string(config[at + 1]) + "; every feature has length 1.");
        }
        add_feature(features, config[at], config[at + 2]);
    }
    check_profile(features);
    out.assign(config, config + size);
}

void convert_record(const uint8_t *config, size_t size, std::vector<uint8_t> &out)
{
    if (config[0] != kVpRecordVersion) {
        refuse_features("the VP codec configuration record has version " +
                        std::to_string(config[0]) + "; only version 1 is read.");
    }
    if (size < kVpRecordSize) {
        refuse_features("the VP codec configuration record is truncated: " + std::to_string(size) +
                        " bytes, 12 needed.");
    }
    const size_t init_size =
        size_t{config[kVpRecordInitSizeAt]} << 8 | config[kVpRecordInitSizeAt + 1];
    if (init_size > size - kVpRecordSize) {
        refuse_features("the VP codec configuration record states " + std::to_string(init_size) +
                        " bytes of codec initialization data; " +
                        std::to_string(size - kVpRecordSize) + " follow.");
    }
    CFeatures features;
    add_feature(features, kFeatureProfile, config[kVpRecordProfileAt]);
    if (config[kVpRecordLevelAt] != kLevelNotGiven) {
        add_feature(features, kFeatureLevel, config[kVpRecordLevelAt]);
    }
    add_feature(features, kFeatureBitDepth,
                static_cast<uint8_t>(config[kVpRecordDepthAt] >> kVpRecordDepthShift));
    add_feature(features, kFeatureChroma,
                static_cast<uint8_t>(config[kVpRecordDepthAt] >> kVpRecordChromaShift &
                                     kVpRecordChromaMask));
    check_profile(features);
    out.reserve(kFeatureCount * kFeatureSize);
    for (uint8_t id = kFeatureProfile; id <= kFeatureCount; ++id) {
        if (features.present[id]) {
            out.insert(out.end(), {id, kFeatureValueLength, features.value[id]});
        }
    }
}

} // namespace

void build_vp9_features(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint8_t *config = codec.codec_config;
    const size_t size = configuration_size(codec);
    if (config == nullptr || size == 0) {
        return;
    }
    if (is_vp_codec_record(config, size)) {
        convert_record(config, size, out);
    } else {
        copy_feature_list(config, size, out);
    }
}
