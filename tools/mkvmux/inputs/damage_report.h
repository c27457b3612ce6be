// The damaged places of one input, told in one warning when the input
// ends: where the first one is, how many there are, what the reader did
// about them and how much time was lost.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_DAMAGE_REPORT_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_DAMAGE_REPORT_H

#include <cstdint>
#include <string>

// Lost time of a damaged place that cannot be told.
constexpr int64_t kUnknownLoss = -1;

// "0.522 s": the time lost, as the warnings tell it.
std::string lost_time_text(int64_t milliseconds);

class CDamageReport {
  public:
    // action says what the reader does at a damaged place, e.g. "resumed
    // at the next valid FLAC frame".
    explicit CDamageReport(std::string action) : action_(std::move(action)) {}

    // A damaged place at byte offset, lost_ms of the stream's time gone.
    void note(uint64_t offset, int64_t lost_ms);
    bool any() const { return places_ > 0; }
    // Warns once (if there was damage): "damaged data at byte 102400:
    // resumed at the next valid FLAC frame; 0.522 s lost".
    void finish();

  private:
    std::string action_;
    uint64_t first_offset_ = 0;
    int64_t places_ = 0;
    int64_t lost_ms_ = 0;
    bool loss_known_ = true;
};

#endif
