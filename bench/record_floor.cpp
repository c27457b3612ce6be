#include "bench/record_floor.h"

#include <cstring>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/packet_plans.h"

namespace bench {

namespace {

// Small enough for the second-level cache of any machine the bench runs on,
// large enough that the records do not sit on the same few lines.
constexpr size_t kWindowBytes = 64 * 1024;
constexpr uint8_t kSimpleBlockId = 0xA3;
constexpr uint8_t kTwoByteSizeMarker = 0x40;
constexpr uint8_t kTrackOne = 0x81;
constexpr uint8_t kKeyFrameFlag = 0x80;
constexpr int kBitsPerByte = 8;

// A SimpleBlock's head as the plug-in writes it (ID, two-byte size, track,
// timecode, flags), and a byte of padding to make the record 8-byte aligned.
uint64_t record_head(size_t payload_size, int64_t pts)
{
    const size_t data_size = payload_size + 4;
    const auto timecode = static_cast<uint16_t>(pts);
    const uint8_t bytes[kRecordHeadBytes] = {
        kSimpleBlockId,
        static_cast<uint8_t>(kTwoByteSizeMarker | (data_size >> kBitsPerByte)),
        static_cast<uint8_t>(data_size),
        kTrackOne,
        static_cast<uint8_t>(timecode >> kBitsPerByte),
        static_cast<uint8_t>(timecode),
        kKeyFrameFlag,
        0};
    uint64_t head = 0;
    std::memcpy(&head, bytes, sizeof(head));
    return head;
}

} // namespace

double record_floor_seconds(const std::vector<uint8_t> &payload, int64_t packets,
                            ERecordWindow where)
{
    const size_t record_size = kRecordHeadBytes + payload.size();
    const size_t window_size = where == ERecordWindow::cache_resident
                                   ? kWindowBytes
                                   : record_size * static_cast<size_t>(packets);
    if (record_size > window_size) {
        throw std::runtime_error("a record is larger than the floor's window");
    }
    // Written before the timing starts: every page is in memory.
    std::vector<uint8_t> window(window_size);
    size_t at = 0;
    uint64_t heads = 0; // what was written, so that nothing is left out
    const double start = seconds_now();
    for (int64_t i = 0; i < packets; ++i) {
        if (at + record_size > window.size()) {
            at = 0;
        }
        const uint64_t head = record_head(payload.size(), small_packet_pts(i));
        std::memcpy(window.data() + at, &head, sizeof(head));
        std::memcpy(window.data() + at + kRecordHeadBytes, payload.data(), payload.size());
        heads += head;
        at += record_size;
    }
    const double seconds = seconds_now() - start;
    // The window is read once, untimed, so that its writes are not dropped.
    uint64_t sum = heads;
    for (const uint8_t byte : window) {
        sum += byte;
    }
    if (sum == 0) {
        throw std::runtime_error("the record floor wrote nothing");
    }
    return seconds;
}

} // namespace bench
