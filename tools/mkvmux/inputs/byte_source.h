// The bytes of one input as its reader sees them: a window over the input
// at absolute offsets, which the reader advances. A regular file is mapped
// whole (the window is the file); a pipe or any input that cannot be mapped
// is read in pieces as the reader asks for them, and the source keeps only
// the bytes from the last point the reader released to the furthest it has
// asked for, at most kMaxWindowBytes.
//
// Bytes handed out stay where they are until the reader releases them, even
// when a later call returns the bytes after them at another place: a packet
// may point into the window while the reader looks further ahead, and a
// reader of several tracks may keep one packet of each.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_BYTE_SOURCE_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The most bytes a streamed input holds at once: the longest frame, or the
// look-ahead a reader needs (parameter sets before the first picture, the
// pages between two streams of one Ogg file), may not exceed it.
constexpr size_t kMaxWindowBytes = size_t{64} << 20;
// known_size() of an input whose length is known only at its end.
constexpr uint64_t kUnknownSize = UINT64_MAX;

// A reader asked for more than kMaxWindowBytes at once. Readers that catch
// CInputError for damaged data pass this one on.
class CWindowLimitError : public CInputError {
  public:
    explicit CWindowLimitError(const std::string &message) : CInputError(message) {}
};

class IByteSource {
  public:
    virtual ~IByteSource() = default;

    // The bytes from offset on that the source holds: at least count of
    // them (read from the input as far as needed), fewer only where the
    // input ends. The view is valid while its bytes are not released.
    // Throws CInputError when offset lies before the released part, when
    // the input cannot be read, or (CWindowLimitError) when the window from
    // the released point would exceed kMaxWindowBytes.
    virtual CByteView bytes(uint64_t offset, size_t count) = 0;
    // True when count bytes from offset are in the input; false when the
    // input ends before, or when they lie too far ahead for the window (a
    // size field of damaged data, say).
    virtual bool has(uint64_t offset, size_t count) = 0;
    // The reader needs no byte before offset again: a stream drops them.
    virtual void release(uint64_t offset) = 0;
    // The input's length when it is known before the end is read (a mapped
    // file), else kUnknownSize.
    virtual uint64_t known_size() const = 0;
    // Bytes read from the input so far: where a stream stands.
    virtual uint64_t bytes_arrived() const = 0;
    // The input's name, for messages.
    virtual const std::string &name() const = 0;

    // True when the input ends at offset (nothing follows it).
    bool ends_at(uint64_t offset) { return bytes(offset, 1).empty(); }
};

using CSharedSource = std::shared_ptr<IByteSource>;

// The input's length for the progress line: 0 while it is not known.
inline uint64_t progress_total(const IByteSource &source)
{
    return source.known_size() == kUnknownSize ? 0 : source.known_size();
}

#endif
