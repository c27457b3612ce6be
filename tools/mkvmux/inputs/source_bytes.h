// A byte source's bytes cut to what was asked for: the count bytes from
// offset, fewer only where the input ends.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_SOURCE_BYTES_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_SOURCE_BYTES_H

#include "tools/mkvmux/inputs/byte_source.h"

inline CByteView source_bytes(IByteSource &source, uint64_t offset, size_t count)
{
    const CByteView view = source.bytes(offset, count);
    return view.size() > count ? CByteView(view.data(), count) : view;
}

#endif
