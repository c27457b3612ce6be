// host_rescale: exact conversion between time bases in 128-bit arithmetic,
// rounded to nearest with halves away from zero, saturated to 64 bits.
#include <cstdint>
#include <limits>

#include "host/host_api.h"
#include "host/stand_in_host.h"

namespace {

using int128 = __int128;

constexpr int64_t kZeroDivisorResult = std::numeric_limits<int64_t>::min();

// numerator / denominator (denominator > 0), rounded half away from zero.
int128 divide_rounded(int128 numerator, int128 denominator) noexcept
{
    const int128 quotient = numerator / denominator;
    const int128 remainder = numerator % denominator;
    const int128 twice_remainder = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice_remainder < denominator) {
        return quotient;
    }
    return numerator < 0 ? quotient - 1 : quotient + 1;
}

int64_t saturate(int128 value) noexcept
{
    if (value > std::numeric_limits<int64_t>::max()) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < std::numeric_limits<int64_t>::min()) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

} // namespace

HOST_API int64_t host_rescale(int64_t value, int32_t num1, int32_t den1, int32_t num2, int32_t den2)
{
    // |value * num1 * den2| < 2^125 and |den1 * num2| <= 2^62: no overflow.
    int128 numerator = static_cast<int128>(value) * num1 * den2;
    int128 denominator = static_cast<int128>(den1) * num2;
    if (denominator == 0) {
        return kZeroDivisorResult;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return saturate(divide_rounded(numerator, denominator));
}
