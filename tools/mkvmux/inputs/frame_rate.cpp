/*
 * Turns a pair of timing numbers into a reduced fraction checked against the accepted range, and
 * picks the rate a stream is timed at. A rate that fails the check comes back as not present,
 * which sends choose_frame_rate to the default unless --fps was given.
 */
#include "tools/mkvmux/inputs/frame_rate.h"

#include <numeric>

#include "tools/mkvmux/report.h"

bool frame_rate_in_range(CRational rate)
{
    // num/den >= 1/1001 and num/den <= 1000, compared without division.
    const __int128 num = rate.num;
    const __int128 den = rate.den;
    // The sign tests keep the cross-multiplied comparisons valid, since a negative denominator
    // would reverse them.
    return rate.num > 0 && rate.den > 0 && num * kMinFrameRate.den >= den * kMinFrameRate.num &&
           num * kMaxFrameRate.den <= den * kMaxFrameRate.num;
}

std::string rate_text(CRational rate)
{
    return rate.den == 1 ? std::to_string(rate.num)
                         : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

CStatedFrameRate rate_from_ticks(uint64_t time_scale, uint64_t ticks)
{
    CStatedFrameRate stated;
    // The limit applies before the reduction, so 60000000000/2000000000 is refused although it
    // reduces to 30/1.
    if (time_scale == 0 || ticks == 0 || time_scale > INT32_MAX || ticks > INT32_MAX) {
        return stated;
    }
    const uint64_t divisor = std::gcd(time_scale, ticks);
    stated.rate = CRational{static_cast<int64_t>(time_scale / divisor),
                            static_cast<int64_t>(ticks / divisor)};
    stated.present = frame_rate_in_range(stated.rate);
    return stated;
}

CRational choose_frame_rate(const CStatedFrameRate &stated, const CFrameRateOption &option)
{
    if (option.given) {
        return option.rate;
    }
    if (!stated.present) {
        report_warning("the stream states no frame rate; timed at " + rate_text(kDefaultFrameRate) +
                       " fps (give the rate with --fps)");
        return kDefaultFrameRate;
    }
    return stated.rate;
}
