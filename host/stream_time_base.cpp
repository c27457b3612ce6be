// The time bases the plug-in gives host streams, kept in a process-wide
// table so that hosts can read them back. Outputs may be muxed from several
// threads, so the table is guarded by a mutex.
#include <mutex>
#include <unordered_map>

#include "host/host_api.h"
#include "host/stand_in_host.h"

namespace {

struct CStreamTimeBase {
    int32_t bits;
    int32_t num;
    int32_t den;
};

class CStreamTimeBaseTable {
  public:
    void set(const HostStream *stream, const CStreamTimeBase &time_base) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            entries_[stream] = time_base;
        } catch (...) {
            // The table could not grow; the stream keeps no recorded time base.
        }
    }

    bool get(const HostStream *stream, CStreamTimeBase *time_base) const noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(stream);
        if (found == entries_.end()) {
            return false;
        }
        *time_base = found->second;
        return true;
    }

    void forget(const HostStream *stream) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(stream);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<const HostStream *, CStreamTimeBase> entries_;
};

CStreamTimeBaseTable &table() noexcept
{
    static CStreamTimeBaseTable instance;
    return instance;
}

} // namespace

HOST_API void host_set_stream_time_base(HostStream *stream, int32_t bits, int32_t num, int32_t den)
{
    if (stream != nullptr) {
        table().set(stream, CStreamTimeBase{bits, num, den});
    }
}

HOST_API int32_t host_stream_time_base(const HostStream *stream, int32_t *bits, int32_t *num,
                                       int32_t *den)
{
    CStreamTimeBase time_base{};
    if (stream == nullptr || !table().get(stream, &time_base)) {
        return 0;
    }
    if (bits != nullptr) {
        *bits = time_base.bits;
    }
    if (num != nullptr) {
        *num = time_base.num;
    }
    if (den != nullptr) {
        *den = time_base.den;
    }
    return 1;
}

HOST_API void host_stream_forget(const HostStream *stream)
{
    if (stream != nullptr) {
        table().forget(stream);
    }
}
