// A byte output that drops its bytes and keeps only position and size, for
// measuring what a file would hold; asked to, it keeps the bytes from one
// position on (the end of a file, which a dry run wants to read).
#include "host/byte_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "host/host_api.h"

namespace {

class CDiscardByteOutput final : public HostByteOutput {
  public:
    bool keep_from(int64_t position) noexcept override
    {
        keep_from_ = position;
        kept_.clear();
        return true;
    }

    const uint8_t *memory_data(int64_t *size) const noexcept override
    {
        if (size != nullptr) {
            *size = static_cast<int64_t>(kept_.size());
        }
        return kept_.empty() ? nullptr : kept_.data();
    }

  protected:
    int32_t write_at(int64_t position, const uint8_t *bytes, int32_t length) noexcept override
    {
        const int64_t end = position + length;
        if (keep_from_ < 0 || end <= keep_from_) {
            return 0;
        }
        const int64_t first = std::max(position, keep_from_);
        const auto at = static_cast<size_t>(first - keep_from_);
        const auto count = static_cast<size_t>(end - first);
        try {
            if (kept_.size() < at + count) {
                kept_.resize(at + count);
            }
        } catch (const std::bad_alloc &) {
            return ENOMEM;
        }
        std::memcpy(kept_.data() + at, bytes + (first - position), count);
        return 0;
    }

  private:
    int64_t keep_from_ = -1; // -1: nothing kept
    std::vector<uint8_t> kept_;
};

} // namespace

HOST_API HostByteOutput *host_output_open_discard(void)
{
    HostByteOutput *output = new (std::nothrow) CDiscardByteOutput();
    if (output == nullptr) {
        errno = ENOMEM;
    }
    return output;
}
