// dvd_subtitle_duration over arbitrary subpicture units: it reads nothing
// outside the packet, always ends, and a duration it finds fits the 16-bit
// dates it comes from.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fuzz/fuzz_input.h"
#include "codecs/subtitle_packets.h"

namespace {

// Dates are 16-bit counts of 1024/90 ms.
constexpr int32_t kLongestDateMs = 0xFFFF * 1024 / 90;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    const fuzz::CHeapBytes packet(data, size);
    int32_t duration = 0;
    if (dvd_subtitle_duration(packet.data(), static_cast<int32_t>(packet.size()), duration)) {
        FUZZ_CHECK(duration >= -kLongestDateMs && duration <= kLongestDateMs);
    }
    return 0;
}
