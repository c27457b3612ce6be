// The progress line on standard error (when it is a terminal): percent of
// the input read (the bytes read, while an input's length is not known),
// bytes written and the write rate. It is the status line of
// report.h, so warnings print above it.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_PROGRESS_LINE_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_PROGRESS_LINE_H

#include <chrono>
#include <cstdint>
#include <string>

class CProgressLine {
  public:
    explicit CProgressLine(bool enabled);
    ~CProgressLine() { finish(); }
    CProgressLine(const CProgressLine &) = delete;
    CProgressLine &operator=(const CProgressLine &) = delete;
    // Redraws the line at most a few times a second.
    void update(uint64_t read, uint64_t total, int64_t written);
    // Clears the line.
    void finish();
    double elapsed_seconds() const;

  private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// "1.5 MiB", "812 KiB", "96 B"
std::string format_size(int64_t bytes);

#endif
