// SSA/ASS packets taken apart into the dialogue lines that become blocks:
// per line, the "<read order>,<layer>," prefix, the text after the line's
// timing, and the line's duration.
#ifndef MATROSKAENC_CODECS_SSA_LINES_H
#define MATROSKAENC_CODECS_SSA_LINES_H

#include <cstddef>
#include <cstdint>

// "<read order>,<layer>,": the longest signed 64-bit and 32-bit decimals,
// two commas.
constexpr size_t kSsaPrefixCapacity = 20 + 11 + 2;

struct CSsaLine {
    uint8_t prefix[kSsaPrefixCapacity];
    size_t prefix_size = 0;
    const uint8_t *text = nullptr; // the bytes after the third comma, up to the line end
    size_t text_size = 0;
    int32_t duration = 0; // End minus Start in milliseconds, as the line gives it
};

class CSsaLineReader {
  public:
    // Reads the packet's size bytes; every line taken gets the value of
    // `read_order` (the stream's frame counter), which then goes up by one.
    CSsaLineReader(const uint8_t *data, int32_t size, int64_t &read_order);

    // The next line to write; false when the packet has no more (also at a
    // line with fewer than three commas, which ends the packet).
    bool next(CSsaLine &line);
    // The largest duration of the lines read so far, 0 when none.
    int32_t largest_duration() const { return largest_duration_; }

  private:
    const uint8_t *position_;
    size_t remaining_;
    int64_t &read_order_;
    int32_t layer_ = 0;
    int32_t largest_duration_ = 0;
};

#endif
