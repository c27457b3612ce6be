// build_flac_private over arbitrary configurations: a stream head is either
// the configuration itself ("fLaC" first) or a STREAMINFO block header put in
// front of it, and a configuration too short gives nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/fuzz_input.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr uint8_t kMarker[] = {'f', 'L', 'a', 'C'};
constexpr uint8_t kStreamInfoHead[] = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    const fuzz::CHeapBytes config(data, size);
    HostCodecContext codec{};
    codec.codec_id = HOST_CODEC_FLAC;
    codec.codec_config = size > 0 ? config.data() : nullptr;
    codec.codec_config_size = static_cast<int32_t>(size);

    CodecPrivateBytes out;
    try {
        build_flac_private(codec, out);
    } catch (const CCodecError &) {
        FUZZ_CHECK(out.empty());
        return 0;
    }
    const bool has_marker =
        size >= sizeof kMarker && std::memcmp(data, kMarker, sizeof kMarker) == 0;
    if (has_marker) {
        FUZZ_CHECK(out.size() == size && std::memcmp(out.data(), data, size) == 0);
        return 0;
    }
    FUZZ_CHECK(out.size() == sizeof kStreamInfoHead + size);
    FUZZ_CHECK(std::memcmp(out.data(), kStreamInfoHead, sizeof kStreamInfoHead) == 0);
    FUZZ_CHECK(std::memcmp(out.data() + sizeof kStreamInfoHead, data, size) == 0);
    return 0;
}
