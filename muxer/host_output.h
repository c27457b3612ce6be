// The host's byte output as the plug-in's own writers use it: each call
// goes straight to the host's byte service, with no virtual call and no
// buffering in between. A buffer kept across calls would hold a block back
// from the output after its write_packet returned (a host that dies would
// lose it), and it would not even be faster: the block writer gathers each
// small block into one call instead. What the host does with a failed write
// (it records the error and the plug-in carries on) is the host's alone, as
// with every other write.
#ifndef MATROSKAENC_MUXER_HOST_OUTPUT_H
#define MATROSKAENC_MUXER_HOST_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <limits>

#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_records.h"
#include "matroskaenc/host_services.h"

class CHostOutput {
  public:
    explicit CHostOutput(HostByteOutput *output) : output_(output) {}

    // Writes `size` bytes at the position, which advances; nothing for 0.
    void write(const uint8_t *bytes, size_t size)
    {
        // One comparison for both ends: 0 wraps around to the largest size.
        if (size - 1 < kLargestWrite) {
            host_write_bytes(output_, bytes, static_cast<int32_t>(size));
        } else {
            write_in_pieces(bytes, size);
        }
    }
    // The current position; negative when the host cannot tell it.
    int64_t position() { return host_seek(output_, 0, HOST_SEEK_CUR); }
    // Moves to an absolute position; negative when the host cannot.
    int64_t seek_to(int64_t position) { return host_seek(output_, position, HOST_SEEK_SET); }
    // Whether the output can go back to a place already written: a pipe
    // cannot even seek to where it already is.
    bool can_seek()
    {
        const int64_t here = position();
        return here >= 0 && seek_to(here) == here;
    }
    void flush() { host_flush(output_); }

    HostByteOutput *output() const { return output_; }

  private:
    // The host takes 32-bit lengths.
    static constexpr size_t kLargestWrite = std::numeric_limits<int32_t>::max();

    void write_in_pieces(const uint8_t *bytes, size_t size)
    {
        while (size > 0) {
            const size_t piece = size < kLargestWrite ? size : kLargestWrite;
            host_write_bytes(output_, bytes, static_cast<int32_t>(piece));
            bytes += piece;
            size -= piece;
        }
    }

    HostByteOutput *output_;
};

#endif
