/*
 * Formats byte counts and drives a throttled status line for a running mux. update() returns early
 * when disabled or when the last redraw is too recent; otherwise it builds the text and passes it
 * to show_status_line(). finish() clears the line only if one was drawn, so the destructor can
 * call it again without effect.
 */
#include "tools/mkvmux/output/progress_line.h"

#include <cstdio>

#include "tools/mkvmux/report.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr double kKibi = 1024.0;
constexpr int kPercent = 100;
constexpr size_t kLineSize = 80;

} // namespace

// 1023 gives "1023 B" and 1536 gives "1.5 KiB".
std::string format_size(int64_t bytes)
{
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / kKibi);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (kKibi * kKibi));
    }
    return text;
}

CProgressLine::CProgressLine(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()), last_(start_)
{
}

double CProgressLine::elapsed_seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void CProgressLine::update(uint64_t read, uint64_t total, int64_t written)
{
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // last_ starts equal to start_, so nothing is drawn in the first 200 ms.
    if (now - last_ < kRedrawInterval) {
        return;
    }
    last_ = now;
    const double seconds = elapsed_seconds();
    // An average since construction, not the current speed: 3 MiB written after 2 s shows 1.5
    // MiB/s. With no time elapsed the rate is 0, which avoids dividing by zero.
    const int64_t rate =
        seconds > 0 ? static_cast<int64_t>(static_cast<double>(written) / seconds) : 0;
    char text[kLineSize];
    if (total > 0) {
        std::snprintf(text, sizeof text, "%3d%% read, %s written, %s/s",
                      static_cast<int>(read * kPercent / total), format_size(written).c_str(),
                      format_size(rate).c_str());
    } else {
        // A stream's length is known only at its end.
        std::snprintf(text, sizeof text, "%s read, %s written, %s/s",
                      format_size(static_cast<int64_t>(read)).c_str(), format_size(written).c_str(),
                      format_size(rate).c_str());
    }
    show_status_line(text);
    drawn_ = true;
}

void CProgressLine::finish()
{
    if (drawn_) {
        clear_status_line();
        drawn_ = false;
    }
}
