// A file mkvmux holds whole (mapped or read) as a byte source: the window is
// the whole file.
#ifndef MKVMUX_HELD_BYTE_SOURCE_H
#define MKVMUX_HELD_BYTE_SOURCE_H

#include <memory>

#include "tools/mkvmux/inputs/byte_source.h"
#include "tools/mkvmux/inputs/mapped_file.h"

CSharedSource held_byte_source(std::shared_ptr<const CMappedFile> file);

// The count bytes from offset (fewer where the input ends): a byte source's
// view cut to what was asked for.
CByteView source_bytes(IByteSource &source, uint64_t offset, size_t count);

#endif
