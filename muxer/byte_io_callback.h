// libebml's output interface over the host's byte output: every byte of the
// file passes through it. It adds no buffering of its own.
#ifndef MATROSKAENC_MUXER_BYTE_IO_CALLBACK_H
#define MATROSKAENC_MUXER_BYTE_IO_CALLBACK_H

#include <ebml/IOCallback.h>

#include "matroskaenc/host_records.h"

class CFFByteIOCallback final : public libebml::IOCallback {
  public:
    explicit CFFByteIOCallback(HostByteOutput *output) : output_(output) {}
    ~CFFByteIOCallback() override = default;

    uint32 read(void *buffer, size_t size) override;
    void setFilePointer(int64 offset, libebml::seek_mode mode = libebml::seek_beginning) override;
    size_t write(const void *buffer, size_t size) override;
    uint64 getFilePointer() override;
    void close() override;

    // Whether the output can go back to a place already written: a pipe
    // cannot even seek to where it already is.
    bool can_seek();

    HostByteOutput *output() const { return output_; }

  private:
    HostByteOutput *output_;
};

#endif
