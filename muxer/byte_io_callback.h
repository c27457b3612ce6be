// libebml's output interface over the host's byte output, for the elements
// libebml renders (the head, the track entries, the trailer's elements).
// The plug-in's own writers use the host output directly. It adds no
// buffering of its own.
#ifndef MATROSKAENC_MUXER_BYTE_IO_CALLBACK_H
#define MATROSKAENC_MUXER_BYTE_IO_CALLBACK_H

#include <ebml/IOCallback.h>

#include "muxer/host_output.h"

class CFFByteIOCallback final : public libebml::IOCallback {
  public:
    explicit CFFByteIOCallback(CHostOutput &output) : output_(output) {}
    ~CFFByteIOCallback() override = default;

    uint32 read(void *buffer, size_t size) override;
    void setFilePointer(int64 offset, libebml::seek_mode mode = libebml::seek_beginning) override;
    size_t write(const void *buffer, size_t size) override;
    uint64 getFilePointer() override;
    void close() override;

    bool can_seek() { return output_.can_seek(); }

    HostByteOutput *output() const { return output_.output(); }

  private:
    CHostOutput &output_;
};

#endif
