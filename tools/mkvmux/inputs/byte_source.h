// The input as a reader that goes through it front to back sees it: the
// bytes at an offset, asked for piece by piece, and the offset before which
// it needs nothing any more. A mapped file serves any piece at once; an
// input read in bounded pieces (a pipe) can serve the same calls from a
// window that moves on as the reader forgets.
#ifndef MKVMUX_BYTE_SOURCE_H
#define MKVMUX_BYTE_SOURCE_H

#include <cstdint>
#include <memory>
#include <string>

#include "tools/mkvmux/inputs/mapped_file.h"

class IByteSource {
  public:
    virtual ~IByteSource() = default;

    // Up to `size` bytes from `offset`: fewer only where the input ends.
    // The bytes stay valid until forget_before passes them.
    virtual CByteView bytes_at(uint64_t offset, size_t size) = 0;
    // The reader asks for no byte before offset again.
    virtual void forget_before(uint64_t offset) = 0;
    // The input's size as far as it is known now.
    virtual uint64_t size() const = 0;
    virtual const std::string &name() const = 0;
};

// The bytes of a file mkvmux holds whole (mapped or read).
std::unique_ptr<IByteSource> held_byte_source(std::shared_ptr<const CMappedFile> file);

#endif
