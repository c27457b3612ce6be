// Runs a CodecPrivate builder over fuzz bytes: a builder that raises must
// have built nothing.
#ifndef MATROSKAENC_FUZZ_CONFIG_BUILDER_H
#define MATROSKAENC_FUZZ_CONFIG_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

// build over an exactly sized copy of bytes as a stream's configuration;
// false when it raised.
inline bool built(ConfigurationBuilder build, const uint8_t *bytes, size_t size,
                  std::vector<uint8_t> &out)
{
    const CHeapBytes copy(bytes, size);
    HostCodecContext codec{};
    codec.codec_config = copy.data();
    codec.codec_config_size = static_cast<int32_t>(copy.size());
    try {
        build(codec, out);
    } catch (const CCodecError &) {
        FUZZ_CHECK(out.empty());
        return false;
    }
    return true;
}

} // namespace fuzz

#endif
