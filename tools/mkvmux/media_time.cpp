/*
 * Converts between sample counts, rationals, clock texts and milliseconds, in integer arithmetic
 * throughout. The conversions go through scale_rounded, so they share one rounding rule. Both
 * parsers walk the text with a position that read_digits moves forward, and accept it only when
 * that position has reached the end. They write their result parameter as the last step, so a
 * refused text leaves the caller's value as it was.
 */
#include "tools/mkvmux/media_time.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
constexpr int kMaxFractionDigits = 9;
constexpr int kMaxClockFields = 3;

// Reads a run of decimal digits; false when there is none or it overflows.
bool read_digits(const std::string &text, size_t &position, int64_t &value, int &digits)
{
    value = 0;
    digits = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        // Tested before the multiplication, so that value * 10 + 9 still fits. The bound is
        // slightly strict: 9223372036854775800 and above are refused.
        if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) {
            return false;
        }
        value = value * 10 + (text[position] - '0');
        ++position;
        // Leading zeros count too: the callers derive a fraction's scale from this, so "05" is 5
        // over 100.
        ++digits;
    }
    return digits > 0;
}

} // namespace

int64_t scale_rounded(int64_t value, int64_t num, int64_t den)
{
    const __int128 product = static_cast<__int128>(value) * num;
    const __int128 half = den / 2;
    // Division truncates toward zero, so half is added away from zero: 3/2 gives 2 and -3/2 gives
    // -2.
    const __int128 result = product >= 0 ? (product + half) / den : (product - half) / den;
    // Results beyond 64 bits are clamped to the nearest limit instead of wrapping.
    if (result > std::numeric_limits<int64_t>::max()) {
        return std::numeric_limits<int64_t>::max();
    }
    if (result < std::numeric_limits<int64_t>::min()) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(result);
}

int64_t trimmed_duration_ms(int64_t start, int64_t played, int64_t samples, int64_t rate)
{
    const int64_t start_ms = samples_to_ms(start, rate);
    if (played >= samples) {
        // Subtracting rounded times makes consecutive packets meet without gaps or drift.
        return samples_to_ms(start + samples, rate) - start_ms;
    }
    const int64_t whole_ms = samples * kMillisecondsPerSecond / rate; // rounded down
    // At rate 44100, with start 2048, samples 1024 and played 1023, the rounded times give 70 - 46
    // = 24, but the cap is 23. Untrimmed, the same packet gives 24.
    return std::min(samples_to_ms(start + played, rate) - start_ms, whole_ms);
}

bool parse_rational(const std::string &text, CRational &value)
{
    size_t position = 0;
    int64_t whole = 0;
    int digits = 0;
    if (!read_digits(text, position, whole, digits)) {
        return false;
    }
    CRational result{whole, 1};
    if (position < text.size() && text[position] == '/') {
        ++position;
        int64_t den = 0;
        if (!read_digits(text, position, den, digits) || den == 0) {
            return false;
        }
        result.den = den;
    } else if (position < text.size() && text[position] == '.') {
        ++position;
        int64_t fraction = 0;
        if (!read_digits(text, position, fraction, digits) || digits > kMaxFractionDigits) {
            return false;
        }
        int64_t scale = 1;
        for (int i = 0; i < digits; ++i) {
            scale *= 10;
        }
        if (whole > (std::numeric_limits<int64_t>::max() - fraction) / scale) {
            return false;
        }
        // "29.97" becomes 2997/100; the fraction is not reduced.
        result = CRational{whole * scale + fraction, scale};
    }
    // Refuses trailing text, zero, and terms beyond 32 bits: "29.97000000" fails because its
    // numerator is 2997000000.
    if (position != text.size() || result.num <= 0 || result.num > INT32_MAX ||
        result.den > INT32_MAX) {
        return false;
    }
    value = result;
    return true;
}

bool parse_clock_time(const std::string &text, int64_t &milliseconds)
{
    int64_t fields[kMaxClockFields] = {};
    int count = 0;
    size_t position = 0;
    int digits = 0;
    while (true) {
        // The count is tested first, so a fourth field is never stored past the array. A trailing
        // colon fails for want of digits.
        if (count == kMaxClockFields || !read_digits(text, position, fields[count], digits)) {
            return false;
        }
        ++count;
        if (position < text.size() && text[position] == ':') {
            ++position;
            continue;
        }
        break;
    }
    int64_t fraction_ms = 0;
    if (position < text.size() && (text[position] == '.' || text[position] == ',')) {
        ++position;
        int64_t fraction = 0;
        if (!read_digits(text, position, fraction, digits) || digits > kMaxFractionDigits) {
            return false;
        }
        int64_t scale = 1;
        for (int i = 0; i < digits; ++i) {
            scale *= 10;
        }
        // May round up to 1000, which the final sum carries: "59.9996" gives 60000 ms.
        fraction_ms = scale_rounded(fraction, kMillisecondsPerSecond, scale);
    }
    if (position != text.size()) {
        return false;
    }
    int64_t seconds = 0;
    for (int i = 0; i < count; ++i) {
        // The first field has no such limit: "90:00" is 5400 seconds.
        if (i > 0 && fields[i] >= kSecondsPerMinute) {
            return false; // minutes and seconds after a colon stay below 60
        }
        // Bounds the running total before it is multiplied by 60, which keeps the product within
        // 64 bits.
        if (seconds > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        // "1:02:03" runs through 1, 62 and 3723.
        seconds = seconds * (i == 0 ? 1 : kSecondsPerMinute) + fields[i];
    }
    constexpr int64_t kMaxSeconds = std::numeric_limits<int32_t>::max();
    if (seconds > kMaxSeconds) {
        return false;
    }
    milliseconds = seconds * kMillisecondsPerSecond + fraction_ms;
    return true;
}

std::string format_clock_time(int64_t milliseconds)
{
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    const int64_t seconds = milliseconds / kMillisecondsPerSecond;
    char text[48];
    // Hours are neither padded nor wrapped into days: 3723004 gives "1:02:03.004".
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(seconds / (kSecondsPerMinute * kMinutesPerHour)),
                  static_cast<long long>(seconds / kSecondsPerMinute % kMinutesPerHour),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(milliseconds % kMillisecondsPerSecond));
    return text;
}
