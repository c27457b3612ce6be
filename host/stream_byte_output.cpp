// A byte output over a file descriptor that cannot seek (a pipe, a socket,
// a terminal): bytes go out in order through a small buffer; it reports
// its position and refuses every other seek, as a pipe does.
#include "host/byte_output.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "host/host_api.h"

namespace {

// Small, so that a reader at the other end gets the bytes soon.
constexpr int64_t kStreamBufferSize = 64 * 1024;

class CStreamByteOutput final : public HostByteOutput {
  public:
    CStreamByteOutput(int fd, uint8_t *buffer) noexcept
        : HostByteOutput(false), fd_(fd), buffer_(buffer)
    {
    }
    ~CStreamByteOutput() override { delete[] buffer_; }

  protected:
    // Positions only grow by writes here, so position is always the end.
    int32_t write_at(int64_t, const uint8_t *bytes, int32_t length) noexcept override
    {
        if (buffered_ + length > kStreamBufferSize) {
            const int32_t error = flush_pending();
            if (error != 0) {
                return error;
            }
            if (length >= kStreamBufferSize) {
                return write_all(bytes, length);
            }
        }
        std::memcpy(buffer_ + buffered_, bytes, static_cast<size_t>(length));
        buffered_ += length;
        return 0;
    }

    int32_t flush_pending() noexcept override
    {
        const int32_t error = write_all(buffer_, buffered_);
        buffered_ = 0; // on failure the bytes are lost either way; the error is recorded
        return error;
    }

  private:
    int32_t write_all(const uint8_t *bytes, int64_t length) noexcept
    {
        while (length > 0) {
            const ssize_t written = ::write(fd_, bytes, static_cast<size_t>(length));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (written == 0) {
                return EIO;
            }
            bytes += written;
            length -= written;
        }
        return 0;
    }

    int fd_;
    uint8_t *buffer_;
    int64_t buffered_ = 0;
};

} // namespace

HOST_API HostByteOutput *host_output_open_stream(int fd)
{
    if (fd < 0) {
        errno = EBADF;
        return nullptr;
    }
    uint8_t *buffer = new (std::nothrow) uint8_t[kStreamBufferSize];
    HostByteOutput *output = buffer ? new (std::nothrow) CStreamByteOutput(fd, buffer) : nullptr;
    if (output == nullptr) {
        delete[] buffer;
        errno = ENOMEM;
    }
    return output;
}
