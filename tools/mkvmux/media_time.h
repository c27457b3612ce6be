// Time arithmetic and time texts shared by the readers and the command line.
#ifndef MATROSKAENC_TOOLS_MKVMUX_MEDIA_TIME_H
#define MATROSKAENC_TOOLS_MKVMUX_MEDIA_TIME_H

#include <cstdint>
#include <string>

// A positive rational number: frame rates, aspect ratios.
struct CRational {
    int64_t num = 0;
    int64_t den = 1;
};

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// Largest packet time mkvmux hands over (about 139 years): beyond any real
// media and far from overflowing time + duration in 64 bits.
constexpr int64_t kMaxTimestampMs = int64_t{1} << 42;

// value * num / den rounded to nearest, exact for the values media uses
// (computed in 128 bits). den must be positive.
int64_t scale_rounded(int64_t value, int64_t num, int64_t den);
// Start of sample number `samples` at `rate` samples per second, in ms.
inline int64_t samples_to_ms(int64_t samples, int64_t rate)
{
    return scale_rounded(samples, kMillisecondsPerSecond, rate);
}
// Nanoseconds that `samples` take at `rate` per second, rounded to nearest:
// the duration of a frame of a constant-rate stream.
inline int64_t samples_to_ns(int64_t samples, int64_t rate)
{
    return scale_rounded(samples, kNanosecondsPerSecond, rate);
}

// Milliseconds that a packet of `samples` starting at sample `start` plays
// when its end is trimmed to `played` of them (padding an encoder added):
// its trimmed end rounded to nearest, less its start, but never more than
// the whole packet's decoded length, so that the plug-in can tell it is
// trimmed. Without a trim (played >= samples), the packet's duration.
int64_t trimmed_duration_ms(int64_t start, int64_t played, int64_t samples, int64_t rate);

// Times of the frames of a stream at a constant frame rate: each time is
// rounded from the exact one, so rounding never accumulates.
class CFrameClock {
  public:
    explicit CFrameClock(CRational rate) : rate_(rate) {}
    CRational rate() const { return rate_; }
    // Start of frame number `frame`, ms.
    int64_t time_ms(int64_t frame) const
    {
        return scale_rounded(frame, rate_.den * kMillisecondsPerSecond, rate_.num);
    }
    // One frame's duration, ns (30000/1001: 33366667).
    int64_t frame_ns() const { return samples_to_ns(rate_.den, rate_.num); }

  private:
    CRational rate_;
};

// Parses "N", "N/D" or a decimal "29.97" into a positive rational; false
// when the text is none of these.
bool parse_rational(const std::string &text, CRational &value);
// Parses "[[H:]M:]S[.fraction]" (a comma also separates the fraction) into
// milliseconds; false for anything else or a negative time.
bool parse_clock_time(const std::string &text, int64_t &milliseconds);
// "H:MM:SS.mmm"
std::string format_clock_time(int64_t milliseconds);

#endif
