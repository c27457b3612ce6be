/*
 * Gives access to offsets inside a moving window over a descriptor that is read strictly forward.
 * bytes and has turn a request into an end offset no further than kMaxWindowBytes past released_,
 * and fill reads until end_ gets there or the input ends. release raises released_, the window's
 * lower edge, which decides when a block may be reused. Since current_.first never passes
 * released_, one subtraction finds a requested offset in the current block.
 */
#include "tools/mkvmux/inputs/stream_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A pipe's buffer, asked for so that a writer fills it in fewer turns.
constexpr int kPipeBufferBytes = 1 << 20;

// Rounds down: 1,572,864 bytes read as "1 MiB".
std::string megabytes(size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

CStreamInput::CStreamInput(const std::string &name, int fd, size_t block_bytes)
    : name_(name), fd_(fd), block_bytes_(block_bytes)
{
    // Not every descriptor is a pipe, nor may every process enlarge one.
    ::fcntl(fd_, F_SETPIPE_SZ, kPipeBufferBytes);
    current_ = take_block(block_bytes_);
}

CStreamInput::~CStreamInput()
{
    ::close(fd_);
}

size_t CStreamInput::memory_held() const
{
    size_t total = current_.capacity + spare_.capacity;
    for (const CBlock &block : retired_) {
        total += block.capacity;
    }
    return total;
}

CStreamInput::CBlock CStreamInput::take_block(size_t capacity)
{
    if (spare_.capacity >= capacity) {
        CBlock block = std::move(spare_);
        // A move leaves capacity as it was; without this reset the emptied spare would still count
        // in memory_held and pass the test above.
        spare_ = CBlock();
        return block;
    }
    // The spare is too small, so it is freed before the larger block is allocated and the two
    // never add up.
    spare_ = CBlock();
    CBlock block;
    block.data.reset(new (std::nothrow) uint8_t[capacity]);
    if (!block.data) {
        throw CInputError("out of memory reading the input (" + megabytes(capacity) +
                          " to hold at byte " + std::to_string(end_) + ")");
    }
    block.capacity = capacity;
    return block;
}

void CStreamInput::move_to_new_block(size_t window)
{
    // With 1 MiB blocks, released_ at 600,000, end_ at 1,048,576 and 1,100,000 wanted, the window
    // is 500,000: capacity stays 1,048,576, 448,576 bytes are copied and 600,000 are free.
    const size_t capacity = std::max(block_bytes_, 2 * window);
    CBlock block = take_block(capacity);
    block.first = std::min(released_, end_);
    block.filled = end_;
    const size_t kept = static_cast<size_t>(end_ - block.first);
    std::memcpy(block.data.get(), current_.data.get() + (block.first - current_.first), kept);
    if (current_.filled > released_) {
        retired_.push_back(std::move(current_));
    } else if (current_.capacity > spare_.capacity) {
        spare_ = std::move(current_);
    }
    current_ = std::move(block);
}

void CStreamInput::fill(uint64_t wanted)
{
    while (end_ < wanted && !ended_) {
        // Bytes skipped by a release past end_ are still read, as nothing here seeks; each round
        // then overwrites them.
        if (released_ >= end_ && current_.first != end_) {
            // Everything read is released: the block starts again.
            current_.first = end_;
            current_.filled = end_;
        }
        const uint64_t block_end = current_.first + current_.capacity;
        if (end_ == block_end) {
            const uint64_t window = wanted - std::min(released_, end_);
            move_to_new_block(static_cast<size_t>(std::min<uint64_t>(window, kMaxWindowBytes)));
            continue;
        }
        uint8_t *to = current_.data.get() + (end_ - current_.first);
        const ssize_t got = ::read(fd_, to, static_cast<size_t>(block_end - end_));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A non-blocking descriptor has nothing yet: poll sleeps until it is ready, so the
            // loop does not spin.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd ready = {fd_, POLLIN, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            throw CInputError(std::strerror(errno));
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
        end_ += static_cast<uint64_t>(got);
        current_.filled = end_;
    }
}

CByteView CStreamInput::bytes(uint64_t offset, size_t count)
{
    if (offset < released_) {
        throw CInputError("read at byte " + std::to_string(offset) +
                          ", before the part of the stream still held");
    }
    const uint64_t limit = released_ + kMaxWindowBytes;
    // The cap keeps the sum small but one byte over the window, so an oversized request still
    // passes limit and throws below, unless the input ends first.
    const uint64_t wanted = offset + std::min<uint64_t>(count, kMaxWindowBytes + 1);
    fill(std::min(wanted, limit));
    if (end_ < wanted && !ended_) {
        throw CWindowLimitError("more than " + megabytes(kMaxWindowBytes) +
                                " of the stream would have to be held at once (from byte " +
                                std::to_string(released_) +
                                "); a file of the same bytes can be read instead");
    }
    if (offset >= end_) {
        return CByteView();
    }
    // The view runs to end_, so it may be longer than count, or shorter once the input has ended.
    return CByteView(current_.data.get() + (offset - current_.first),
                     static_cast<size_t>(end_ - offset));
}

bool CStreamInput::has(uint64_t offset, size_t count)
{
    // Beyond the window the answer is false without reading, so false does not always mean that
    // the input has ended.
    if (offset < released_ || count > kMaxWindowBytes ||
        offset + count - released_ > kMaxWindowBytes) {
        return false;
    }
    fill(offset + count);
    return end_ >= offset + count;
}

void CStreamInput::release(uint64_t offset)
{
    released_ = std::max(released_, offset);
    // Retired blocks are not searched by offset, so partition may change their order.
    const auto done = std::partition(retired_.begin(), retired_.end(), [this](const CBlock &block) {
        return block.filled > released_;
    });
    for (auto it = done; it != retired_.end(); ++it) {
        if (it->capacity > spare_.capacity) {
            spare_ = std::move(*it);
        }
    }
    retired_.erase(done, retired_.end());
}
