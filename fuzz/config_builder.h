// Runs a CodecPrivate builder over fuzz bytes: a builder that raises must
// have built nothing.
#ifndef MATROSKAENC_FUZZ_CONFIG_BUILDER_H
#define MATROSKAENC_FUZZ_CONFIG_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "errors/base_exception.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

using ConfigBuilder = void (*)(const uint8_t *, size_t, std::vector<uint8_t> &);

// build over an exactly sized copy of bytes; false when it raised.
inline bool built(ConfigBuilder build, const uint8_t *bytes, size_t size, std::vector<uint8_t> &out)
{
    const CHeapBytes copy(bytes, size);
    try {
        build(copy.data(), copy.size(), out);
    } catch (CBaseException &) {
        FUZZ_CHECK(out.empty());
        return false;
    }
    return true;
}

} // namespace fuzz

#endif
