// A byte output that keeps the file in a growable memory buffer. Writes
// inside the buffer's room are a plain copy; the room grows geometrically,
// or is given up front with host_output_reserve.
#include "host/byte_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/host_api.h"

namespace {

constexpr size_t kFirstCapacity = 4096;

class CMemoryByteOutput final : public HostByteOutput {
  public:
    explicit CMemoryByteOutput(bool seekable) noexcept : HostByteOutput(seekable) {}
    ~CMemoryByteOutput() override { std::free(data_); }

    bool reserve(int64_t bytes) noexcept override
    {
        return static_cast<uint64_t>(bytes) <= capacity_ || grow_to(static_cast<size_t>(bytes));
    }

    const uint8_t *memory_data(int64_t *size) const noexcept override
    {
        if (size != nullptr) {
            *size = static_cast<int64_t>(length_);
        }
        return length_ == 0 ? nullptr : data_;
    }

  protected:
    int32_t write_at(int64_t position, const uint8_t *bytes, int32_t length) noexcept override
    {
        const size_t start = static_cast<size_t>(position);
        const size_t end = start + static_cast<size_t>(length);
        if (end > capacity_ && !grow_to(std::max(end, 2 * capacity_))) {
            return ENOMEM;
        }
        // Bytes skipped by a seek beyond the end read as zero.
        if (start > length_) {
            std::memset(data_ + length_, 0, start - length_);
        }
        std::memcpy(data_ + start, bytes, static_cast<size_t>(length));
        length_ = std::max(length_, end);
        return 0;
    }

  private:
    bool grow_to(size_t capacity) noexcept
    {
        capacity = std::max(capacity, kFirstCapacity);
        auto *grown = static_cast<uint8_t *>(std::realloc(data_, capacity));
        if (grown == nullptr) {
            return false;
        }
        data_ = grown;
        capacity_ = capacity;
        return true;
    }

    uint8_t *data_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
};

HostByteOutput *open_memory(bool seekable)
{
    HostByteOutput *output = new (std::nothrow) CMemoryByteOutput(seekable);
    if (output == nullptr) {
        errno = ENOMEM;
    }
    return output;
}

} // namespace

HOST_API HostByteOutput *host_output_open_memory(void)
{
    return open_memory(true);
}

HOST_API HostByteOutput *host_output_open_memory_stream(void)
{
    return open_memory(false);
}
