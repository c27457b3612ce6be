// A byte output writing to a file through a 1 MiB buffer, so that the many
// small writes of a cluster become few system calls. The buffer holds one
// contiguous run of bytes at a file offset; writes inside or right after
// that run go into it, any other write first hands it to the file. The
// output is the file from a start offset on: 0 for a file it opens, the
// offset of a descriptor it is given (which it leaves open).
#include "host/byte_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "host/host_api.h"

namespace {

constexpr int64_t kFileBufferSize = 1 << 20;
constexpr mode_t kNewFileMode = 0666;

// Writes all of bytes at offset; returns 0 or an errno value.
int32_t write_fully(int fd, const uint8_t *bytes, int64_t length, int64_t offset) noexcept
{
    while (length > 0) {
        const ssize_t written = pwrite(fd, bytes, static_cast<size_t>(length), offset);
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
        offset += written;
    }
    return 0;
}

class CFileByteOutput final : public HostByteOutput {
  public:
    // owns_fd: the output opened fd and closes it; otherwise it leaves the
    // descriptor open with its offset at the output's end.
    CFileByteOutput(int fd, uint8_t *buffer, int64_t start, bool owns_fd) noexcept
        : fd_(fd), buffer_(buffer), start_(start), owns_fd_(owns_fd)
    {
    }
    ~CFileByteOutput() override
    {
        release();
        delete[] buffer_;
    }

  protected:
    int32_t write_at(int64_t position, const uint8_t *bytes, int32_t length) noexcept override
    {
        if (position > INT64_MAX - start_ - length) {
            return EFBIG;
        }
        if (!fits_buffer(position, length)) {
            const int32_t error = flush_pending();
            if (error != 0) {
                return error;
            }
            if (length >= kFileBufferSize) {
                return write_fully(fd_, bytes, length, start_ + position);
            }
            buffer_start_ = position;
        }
        const int64_t offset = position - buffer_start_;
        std::memcpy(buffer_ + offset, bytes, static_cast<size_t>(length));
        if (offset + length > buffer_length_) {
            buffer_length_ = offset + length;
        }
        return 0;
    }

    int32_t flush_pending() noexcept override
    {
        if (buffer_length_ == 0) {
            return 0;
        }
        const int32_t error = write_fully(fd_, buffer_, buffer_length_, start_ + buffer_start_);
        // On failure the bytes are lost either way; the error is recorded.
        buffer_length_ = 0;
        return error;
    }

    int32_t release() noexcept override
    {
        if (fd_ < 0) {
            return 0;
        }
        const int fd = fd_;
        fd_ = -1;
        if (!owns_fd_) {
            return lseek(fd, start_ + size(), SEEK_SET) < 0 ? errno : 0;
        }
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    // Whether [position, position + length) can join the buffered run.
    bool fits_buffer(int64_t position, int32_t length) const noexcept
    {
        if (buffer_length_ == 0) {
            return false;
        }
        const int64_t offset = position - buffer_start_;
        return offset >= 0 && offset <= buffer_length_ && length <= kFileBufferSize - offset;
    }

    int fd_;
    uint8_t *buffer_;
    int64_t start_; // the file offset of the output's position 0
    bool owns_fd_;
    int64_t buffer_start_ = 0;
    int64_t buffer_length_ = 0;
};

} // namespace

HOST_API HostByteOutput *host_output_open_file(const char *path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    uint8_t *buffer = new (std::nothrow) uint8_t[kFileBufferSize];
    if (buffer == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        const int error = errno;
        delete[] buffer;
        errno = error;
        return nullptr;
    }
    HostByteOutput *output = new (std::nothrow) CFileByteOutput(fd, buffer, 0, true);
    if (output == nullptr) {
        ::close(fd);
        delete[] buffer;
        errno = ENOMEM;
    }
    return output;
}

HOST_API HostByteOutput *host_output_open_descriptor(int fd)
{
    if (fd < 0) {
        errno = EBADF;
        return nullptr;
    }
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) {
        return nullptr; // errno is lseek's: ESPIPE for a pipe, EBADF
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return nullptr;
    }
    if ((flags & O_APPEND) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    uint8_t *buffer = new (std::nothrow) uint8_t[kFileBufferSize];
    HostByteOutput *output =
        buffer ? new (std::nothrow) CFileByteOutput(fd, buffer, start, false) : nullptr;
    if (output == nullptr) {
        delete[] buffer;
        errno = ENOMEM;
    }
    return output;
}
