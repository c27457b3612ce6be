/*
 * Adds up damaged places as a reader meets them, then puts the totals into one warning.
 */
#include "tools/mkvmux/inputs/damage_report.h"

#include <cstdio>

#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

std::string lost_time_text(int64_t milliseconds)
{
    char text[32];
    // The remainder is padded to three digits, so 1005 ms gives "1.005 s".
    std::snprintf(text, sizeof text, "%lld.%03lld s",
                  static_cast<long long>(milliseconds / kMillisecondsPerSecond),
                  static_cast<long long>(milliseconds % kMillisecondsPerSecond));
    return text;
}

void CDamageReport::note(uint64_t offset, int64_t lost_ms)
{
    if (places_++ == 0) {
        first_offset_ = offset;
    }
    // One negative loss drops the time from the whole warning, as a partial sum would understate
    // it.
    if (lost_ms < 0) {
        loss_known_ = false;
    } else {
        lost_ms_ += lost_ms;
    }
}

void CDamageReport::finish()
{
    if (places_ == 0) {
        return;
    }
    std::string message = "damaged data at byte " + std::to_string(first_offset_);
    if (places_ > 1) {
        message += " and at " + std::to_string(places_ - 1) + " more places";
    }
    message += ": " + action_;
    if (loss_known_) {
        message += "; " + lost_time_text(lost_ms_) + " lost";
    }
    report_warning(message);
    // A repeated call then finds no places and stays silent.
    places_ = 0;
}
