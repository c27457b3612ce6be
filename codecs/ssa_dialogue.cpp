// Duration of one SSA/ASS dialogue line from its Start and End fields.
//
// The line is read as the scan pattern "%*[^,],%d:%d:%d%*c%d,%d:%d:%d%*c%d"
// reads a C string, by a bounded scanner: the packet is not zero-terminated,
// so the text ends at the packet end or at a zero byte, whichever is first.
#include "codecs/subtitle_packets.h"

#include "codecs/bounded_scanner.h"

#include <cstring>

namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kHundredthsPerSecond = 100;
constexpr int64_t kMillisecondsPerHundredth = 10;

// A point in time as a dialogue line writes it: h:mm:ss.ff
struct CDialogueTime {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t fraction = 0;
};

// "%d:%d:%d%*c%d"
bool read_time(CBoundedScanner &scanner, CDialogueTime &time)
{
    return scanner.integer(time.hours) && scanner.literal(':') && scanner.integer(time.minutes) &&
           scanner.literal(':') && scanner.integer(time.seconds) && scanner.skip_one() &&
           scanner.integer(time.fraction);
}

// The difference in milliseconds, wrapped to 32 bits as 32-bit arithmetic
// would give it.
int32_t milliseconds_between(const CDialogueTime &start, const CDialogueTime &end)
{
    const int64_t hours = static_cast<int64_t>(end.hours) - start.hours;
    const int64_t minutes =
        hours * kMinutesPerHour + (static_cast<int64_t>(end.minutes) - start.minutes);
    const int64_t seconds =
        minutes * kSecondsPerMinute + (static_cast<int64_t>(end.seconds) - start.seconds);
    const int64_t hundredths =
        seconds * kHundredthsPerSecond + (static_cast<int64_t>(end.fraction) - start.fraction);
    const int64_t milliseconds = hundredths * kMillisecondsPerHundredth;
    return static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
}

} // namespace

int32_t ssa_dialogue_duration(const uint8_t *line, size_t size)
{
    if (line == nullptr || size == 0) {
        return 0;
    }
    const void *terminator = std::memchr(line, 0, size);
    const uint8_t *end =
        terminator != nullptr ? static_cast<const uint8_t *>(terminator) : line + size;

    CBoundedScanner scanner(line, end);
    CDialogueTime start;
    CDialogueTime stop;
    const bool readable = scanner.skip_non_commas() && scanner.literal(',') &&
                          read_time(scanner, start) && scanner.literal(',') &&
                          read_time(scanner, stop);
    return readable ? milliseconds_between(start, stop) : 0;
}
