// The byte services the plug-in imports and the generic part of the host's
// byte-output API.
#include "host/byte_output.h"

#include <cerrno>
#include <csignal>

#include "host/host_api.h"
#include "matroskaenc/host_constants.h"

// Turns sequential writes and seeks into positioned ones: write() passes the current position to
// the output's own write_at() and moves position and size only once that succeeds. A failed write
// returns nothing to its caller; the output holds on to the first error and ignores later ones, so
// a caller can write freely and ask once, at host_output_close(). The host_ functions accept a
// null output and otherwise forward to the object. host_output_close() also deletes the object, so
// the handle must not be used afterwards.
void HostByteOutput::record_error(int32_t error) noexcept
{
    if (error_ == 0) {
        error_ = error;
    }
}

void HostByteOutput::write(const uint8_t *bytes, int32_t length) noexcept
{
    if (length <= 0) {
        return;
    }
#if MATROSKAENC_HOST_FAULT_HOOKS
    ++write_calls_;
    // The count starts at 1 and includes this call: with 3, two writes go through and the process
    // dies before the third is placed.
    if (kill_at_write_ > 0 && write_calls_ == kill_at_write_) {
        // What was written before this write reaches the destination, as
        // it would have when the host died here.
        flush_pending();
        std::raise(SIGKILL);
    }
    // Holds from the nth call on, not just for it: with 3, calls 1 and 2 land and every later one
    // records EIO.
    if (fail_from_write_ > 0 && write_calls_ >= fail_from_write_) {
        record_error(EIO);
        return;
    }
#endif
    if (bytes == nullptr) {
        record_error(EFAULT);
        return;
    }
    int64_t end = 0;
    // Checked before any byte is placed, since a seek can leave the position close to INT64_MAX;
    // on overflow position and size stay as they were.
    if (__builtin_add_overflow(position_, static_cast<int64_t>(length), &end)) {
        record_error(EFBIG);
        return;
    }
    const int32_t error = write_at(position_, bytes, length);
    if (error != 0) {
        record_error(error);
        return;
    }
    position_ = end;
    // Size is the furthest end reached: rewriting 4 bytes at 10 in a 100-byte output leaves it at
    // 100.
    if (end > size_) {
        size_ = end;
    }
}

int64_t HostByteOutput::seek(int64_t offset, int32_t mode) noexcept
{
    if (!seekable_) {
        return mode == HOST_SEEK_CUR && offset == 0 ? position_ : -1;
    }
    int64_t origin = 0;
    switch (mode) {
    case HOST_SEEK_SET:
        origin = 0;
        break;
    case HOST_SEEK_CUR:
        origin = position_;
        break;
    case HOST_SEEK_END:
        origin = size_;
        break;
    default:
        record_error(EINVAL);
        return -1;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(origin, offset, &target) || target < 0) {
        record_error(EINVAL);
        return -1;
    }
    // A target past the end is accepted without growing the output: at size 100, seeking to 150
    // and writing 10 bytes makes it 160.
    position_ = target;
    return position_;
}

void HostByteOutput::flush() noexcept
{
    const int32_t error = flush_pending();
    if (error != 0) {
        record_error(error);
    }
}

int32_t HostByteOutput::close() noexcept
{
    // Must come before release(), which may give up the destination the buffered bytes still need.
    // A failed flush does not skip the release, and its error outranks the release's.
    flush();
    const int32_t error = release();
    if (error != 0) {
        record_error(error);
    }
    return error_;
}

void HostByteOutput::fail_writes_after(int64_t nth_write) noexcept
{
    fail_from_write_ = nth_write > 0 ? nth_write : 0;
}

void HostByteOutput::kill_at_write(int64_t nth_write) noexcept
{
    kill_at_write_ = nth_write > 0 ? nth_write : 0;
}

bool HostByteOutput::reserve(int64_t) noexcept
{
    return true;
}

bool HostByteOutput::keep_from(int64_t) noexcept
{
    return false;
}

const uint8_t *HostByteOutput::memory_data(int64_t *size) const noexcept
{
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

HOST_API void host_write_bytes(HostByteOutput *output, const uint8_t *bytes, int32_t length)
{
    if (output != nullptr) {
        output->write(bytes, length);
    }
}

HOST_API void host_flush(HostByteOutput *output)
{
    if (output != nullptr) {
        output->flush();
    }
}

HOST_API int64_t host_seek(HostByteOutput *output, int64_t offset, int32_t mode)
{
    return output != nullptr ? output->seek(offset, mode) : -1;
}

HOST_API const uint8_t *host_output_memory_data(const HostByteOutput *output, int64_t *size)
{
    if (output == nullptr) {
        if (size != nullptr) {
            *size = 0;
        }
        return nullptr;
    }
    return output->memory_data(size);
}

HOST_API int32_t host_output_keep_from(HostByteOutput *output, int64_t position)
{
    // Negative positions stop here because CDiscardByteOutput reads a negative start as keeping
    // nothing.
    return output != nullptr && position >= 0 && output->keep_from(position) ? 0 : -EINVAL;
}

HOST_API int64_t host_output_size(const HostByteOutput *output)
{
    return output != nullptr ? output->size() : -1;
}

HOST_API int32_t host_output_error(const HostByteOutput *output)
{
    return output != nullptr ? output->error() : 0;
}

HOST_API int32_t host_output_close(HostByteOutput *output)
{
    if (output == nullptr) {
        return 0;
    }
    const int32_t error = output->close();
    delete output;
    return error;
}

// Without the hooks these are left undefined, so that a program that wants
// them cannot link the host that lacks them.
#if MATROSKAENC_HOST_FAULT_HOOKS
HOST_API void host_output_fail_writes_after(HostByteOutput *output, int64_t nth_write)
{
    if (output != nullptr) {
        output->fail_writes_after(nth_write);
    }
}

HOST_API int64_t host_output_write_count(const HostByteOutput *output)
{
    return output != nullptr ? output->write_calls() : -1;
}

HOST_API void host_output_kill_at_write(HostByteOutput *output, int64_t nth_write)
{
    if (output != nullptr) {
        output->kill_at_write(nth_write);
    }
}
#endif

HOST_API int32_t host_output_reserve(HostByteOutput *output, int64_t bytes)
{
    if (output == nullptr || bytes < 0) {
        return -EINVAL;
    }
    return output->reserve(bytes) ? 0 : -ENOMEM;
}
