// Binary elements filled from a buffer this plug-in allocated and checked:
// the library's own copy takes its memory from an unchecked malloc.
#ifndef MATROSKAENC_HEADER_BINARY_COPY_H
#define MATROSKAENC_HEADER_BINARY_COPY_H

#include <cstddef>
#include <cstdint>

#include <ebml/EbmlBinary.h>

// Gives `element` a copy of size bytes (at least one). Throws std::bad_alloc
// when no memory is left; the element is unchanged then.
void set_binary_copy(libebml::EbmlBinary &element, const uint8_t *bytes, size_t size);

#endif
