// The format-level options our hosts give outputs, kept in a process-wide
// table keyed by the format context's address. Outputs may be muxed from
// several threads, so the table is guarded by a mutex.
#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "host/host_api.h"
#include "host/stand_in_host.h"

namespace {

class CFormatOptionsTable {
  public:
    int32_t set(const HostFormatContext *context, const HostDictionary *options) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            entries_[context] = options;
            return 0;
        } catch (...) {
            return -1;
        }
    }

    const HostDictionary *get(const HostFormatContext *context) const noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(context);
        return found == entries_.end() ? nullptr : found->second;
    }

    void forget(const HostFormatContext *context) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(context);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<const HostFormatContext *, const HostDictionary *> entries_;
};

CFormatOptionsTable &table() noexcept
{
    static CFormatOptionsTable instance;
    return instance;
}

} // namespace

HOST_API const HostDictionary *host_format_options(const HostFormatContext *context)
{
    return context != nullptr ? table().get(context) : nullptr;
}

HOST_API int32_t host_format_options_set(const HostFormatContext *context,
                                         const HostDictionary *options)
{
    if (context == nullptr) {
        return -EINVAL;
    }
    if (options == nullptr) {
        table().forget(context);
        return 0;
    }
    return table().set(context, options) == 0 ? 0 : -ENOMEM;
}
