/*
 * Copies bytes into a checked buffer that the element then owns; both throws come before
 * SetBuffer.
 */
#include "header/binary_copy.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

void set_binary_copy(libebml::EbmlBinary &element, const uint8_t *bytes, size_t size)
{
    // The cast below would cut a size of 2^32 to 0.
    if (size > std::numeric_limits<uint32>::max()) {
        throw std::bad_alloc();
    }
    // The element frees the buffer with free().
    auto *copy = static_cast<binary *>(std::malloc(size));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, bytes, size);
    element.SetBuffer(copy, static_cast<uint32>(size));
}
