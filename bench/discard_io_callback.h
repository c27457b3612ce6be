// A libebml output that drops its bytes and keeps a position and a size, as
// the host's discarding output does.
#ifndef MATROSKAENC_BENCH_DISCARD_IO_CALLBACK_H
#define MATROSKAENC_BENCH_DISCARD_IO_CALLBACK_H

#include <algorithm>

#include <ebml/IOCallback.h>

namespace bench {

class CDiscardIOCallback final : public libebml::IOCallback {
  public:
    uint32 read(void *, size_t) override { return 0; }
    void setFilePointer(int64 offset, libebml::seek_mode mode) override
    {
        if (mode == libebml::seek_current) {
            position_ += static_cast<uint64>(offset);
        } else if (mode == libebml::seek_end) {
            position_ = size_ + static_cast<uint64>(offset);
        } else {
            position_ = static_cast<uint64>(offset);
        }
    }
    size_t write(const void *, size_t size) override
    {
        position_ += size;
        size_ = std::max(size_, position_);
        return size;
    }
    uint64 getFilePointer() override { return position_; }
    void close() override {}

    uint64 size() const { return size_; }

  private:
    uint64 position_ = 0;
    uint64 size_ = 0;
};

} // namespace bench

#endif
