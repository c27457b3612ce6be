// The byte output behind the host's byte services: position, size, the
// first recorded error and the write fault hooks are kept here; each kind of
// output (file, memory, discard, stream) supplies how bytes land at a
// position.
#ifndef MATROSKAENC_HOST_BYTE_OUTPUT_H
#define MATROSKAENC_HOST_BYTE_OUTPUT_H

// The host the benchmark links is built with this 0: its outputs' writes
// neither count nor check for an injected failure or kill, so that its
// figures hold the plug-in's own cost, and the hooks' functions are not
// exported; the host of the tests and of mkvmux keeps them.
#ifndef MATROSKAENC_HOST_FAULT_HOOKS
#define MATROSKAENC_HOST_FAULT_HOOKS 1
#endif

#include <cstddef>
#include <cstdint>

#include "host/stand_in_host.h"

// Outputs are written from different threads at once: each keeps its
// counters on cache lines of its own, so that outputs side by side in memory
// do not slow each other down.
constexpr size_t kCacheLineSize = 64;

struct alignas(kCacheLineSize) HostByteOutput {
  public:
    HostByteOutput() = default;
    HostByteOutput(const HostByteOutput &) = delete;
    HostByteOutput &operator=(const HostByteOutput &) = delete;
    virtual ~HostByteOutput() = default;

    void write(const uint8_t *bytes, int32_t length) noexcept;
    int64_t seek(int64_t offset, int32_t mode) noexcept;
    void flush() noexcept;
    // Flushes and releases the destination; returns the first recorded error.
    int32_t close() noexcept;
    void fail_writes_after(int64_t nth_write) noexcept;
    void kill_at_write(int64_t nth_write) noexcept;
    // Room for `bytes` in all without growing, where the output keeps its
    // bytes; false when that room cannot be had.
    virtual bool reserve(int64_t bytes) noexcept;
    // Keeps the bytes written at or after `position` from now on, where the
    // output drops them otherwise; false for outputs that cannot.
    virtual bool keep_from(int64_t position) noexcept;

    int32_t error() const noexcept { return error_; }
    int64_t write_calls() const noexcept { return write_calls_; }
    int64_t size() const noexcept { return size_; }
    // The bytes held in memory, NULL for outputs that keep none.
    virtual const uint8_t *memory_data(int64_t *size) const noexcept;

  protected:
    // An output over a stream (a pipe) reports its position but refuses
    // every other seek, without taking that for an error.
    explicit HostByteOutput(bool seekable) noexcept : seekable_(seekable) {}

    // Places length (> 0) bytes at position; returns 0 or an errno value.
    virtual int32_t write_at(int64_t position, const uint8_t *bytes, int32_t length) noexcept = 0;
    // Hands buffered bytes to the destination; returns 0 or an errno value.
    virtual int32_t flush_pending() noexcept { return 0; }
    // Releases the destination after the final flush; 0 or an errno value.
    virtual int32_t release() noexcept { return 0; }

  private:
    void record_error(int32_t error) noexcept;

    int64_t position_ = 0;
    int64_t size_ = 0;
    int64_t write_calls_ = 0;
    int64_t fail_from_write_ = 0; // 0: no fault injected
    int64_t kill_at_write_ = 0;   // 0: no kill injected
    int32_t error_ = 0;
    bool seekable_ = true;
};

#endif
