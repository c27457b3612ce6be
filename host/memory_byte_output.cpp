// A byte output that keeps the file in a growable memory buffer.
#include "host/byte_output.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "host/host_api.h"

namespace {

class CMemoryByteOutput final : public HostByteOutput {
  public:
    const uint8_t *memory_data(int64_t *size) const noexcept override
    {
        if (size != nullptr)
            *size = static_cast<int64_t>(bytes_.size());
        return bytes_.empty() ? nullptr : bytes_.data();
    }

  protected:
    int32_t write_at(int64_t position, const uint8_t *bytes, int32_t length) noexcept override
    {
        const size_t start = static_cast<size_t>(position);
        const size_t end = start + static_cast<size_t>(length);
        if (end > bytes_.size()) {
            // Bytes skipped by a seek beyond the end read as zero.
            try {
                bytes_.resize(end);
            } catch (...) {
                return ENOMEM;
            }
        }
        std::memcpy(bytes_.data() + start, bytes, static_cast<size_t>(length));
        return 0;
    }

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace

HOST_API HostByteOutput *host_output_open_memory(void)
{
    HostByteOutput *output = new (std::nothrow) CMemoryByteOutput();
    if (output == nullptr)
        errno = ENOMEM;
    return output;
}
