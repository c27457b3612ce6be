// build_vp9_features over arbitrary configurations: what it writes is a
// list of features with known IDs, each once, of length 1, whose profile,
// bit depth and subsampling go together; a list is copied unchanged, a
// configuration record becomes features in ID order; a refused
// configuration is raised, never half built; a record's colour is one a
// Colour element holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "fuzz/colour_check.h"
#include "fuzz/config_builder.h"
#include "fuzz/fuzz_input.h"
#include "codecs/codec_private.h"

namespace {

constexpr size_t kFeatureSize = 3;

void check_list(const std::vector<uint8_t> &list)
{
    FUZZ_CHECK(list.size() % kFeatureSize == 0 && list.size() <= 4 * kFeatureSize);
    int value[5] = {-1, -1, -1, -1, -1};
    for (size_t at = 0; at < list.size(); at += kFeatureSize) {
        const uint8_t id = list[at];
        FUZZ_CHECK(id >= 1 && id <= 4 && value[id] < 0 && list[at + 1] == 1);
        value[id] = list[at + 2];
    }
    const int profile = value[1];
    const int depth = value[3];
    const int chroma = value[4];
    FUZZ_CHECK(profile <= 3 && chroma <= 3);
    FUZZ_CHECK(depth < 0 || depth == 8 || depth == 10 || depth == 12);
    FUZZ_CHECK(value[2] < 0 || (value[2] >= 10 && value[2] <= 62 && value[2] % 10 <= 2));
    if (profile >= 0 && depth >= 0) {
        FUZZ_CHECK((depth == 8) == (profile < 2));
    }
    if (profile >= 0 && chroma >= 0) {
        FUZZ_CHECK((chroma <= 1) == (profile % 2 == 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::check_colour_reader(read_vp9_colour, data, size);
    std::vector<uint8_t> out;
    if (!fuzz::built(build_vp9_features, data, size, out)) {
        FUZZ_CHECK(size > 0);
        return 0;
    }
    check_list(out);
    const bool record = size >= 4 && data[1] == 0 && data[2] == 0 && data[3] == 0;
    if (!record) {
        FUZZ_CHECK(out.size() == size && (size == 0 || std::memcmp(out.data(), data, size) == 0));
        return 0;
    }
    FUZZ_CHECK(out.size() >= 3 * kFeatureSize);
    for (size_t at = kFeatureSize; at < out.size(); at += kFeatureSize) {
        FUZZ_CHECK(out[at] > out[at - kFeatureSize]);
    }
    return 0;
}
