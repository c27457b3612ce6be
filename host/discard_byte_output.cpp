// A byte output that drops its bytes and keeps only position and size, for
// measuring what a file would hold.
#include "host/byte_output.h"

#include <cerrno>
#include <new>

#include "host/host_api.h"

namespace {

class CDiscardByteOutput final : public HostByteOutput {
  protected:
    int32_t write_at(int64_t, const uint8_t *, int32_t) noexcept override { return 0; }
};

} // namespace

HOST_API HostByteOutput *host_output_open_discard(void)
{
    HostByteOutput *output = new (std::nothrow) CDiscardByteOutput();
    if (output == nullptr)
        errno = ENOMEM;
    return output;
}
