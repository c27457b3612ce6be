/*
 * Turns a WebVTT cue packet into a block's payload and, where the cue has more than text, an
 * addition beside it. For each packet the caller runs prepare, takes the result from content, and
 * calls written once the block is out, which moves the stream's start time forward for the next
 * order check. The payload and addition are views, either of the split cue's bytes or of the
 * buffers text_ and addition_bytes_, which a later prepare may overwrite, so they must be used
 * before it.
 */
#include "codecs/webvtt_block.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/webvtt_config.h"

namespace {

// The lowest value there is, so a stream's first cue passes the order check whatever its start.
constexpr int64_t kNoPreviousStart = std::numeric_limits<int64_t>::min();
constexpr uint8_t kLineFeed = '\n';
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
// Hours of a timestamp that fit any arithmetic here.
constexpr size_t kMostHourDigits = 9;
constexpr size_t kTwoDigits = 2;
constexpr size_t kFractionDigits = 3;
constexpr int64_t kLargestMinuteOrSecond = 59;
// "hhhhhhhhh:mm:ss.ttt" at most.
constexpr size_t kLongestTimestamp = kMostHourDigits + 10;

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `at` (at least `fewest`, at most `most`).
bool read_number(const uint8_t *&at, const uint8_t *end, size_t fewest, size_t most, int64_t &value)
{
    size_t digits = 0;
    value = 0;
    while (at < end && is_digit(*at) && digits < most) {
        value = value * 10 + (*at - '0');
        ++at;
        ++digits;
    }
    // A digit still waiting means the run is longer than `most`: "123" read with a limit of 2
    // fails instead of giving 12.
    return digits >= fewest && (at == end || !is_digit(*at));
}

// A cue-text timestamp "mm:ss.ttt" or "hh:mm:ss.ttt" (two hour digits or
// more) running exactly from `begin` to `end`, in milliseconds.
bool read_timestamp(const uint8_t *begin, const uint8_t *end, int64_t &ms)
{
    const uint8_t *at = begin;
    int64_t first = 0;
    if (!read_number(at, end, kTwoDigits, kMostHourDigits, first) || at == end || *at != ':') {
        return false;
    }
    // Whether the first number is hours or minutes shows only at a second colon, so its digit
    // count is kept: minutes need exactly two digits, hours may have more.
    const size_t first_digits = static_cast<size_t>(at - begin);
    ++at;
    int64_t second = 0;
    if (!read_number(at, end, kTwoDigits, kTwoDigits, second) || at == end) {
        return false;
    }
    int64_t hours = 0;
    int64_t minutes = first;
    int64_t seconds = second;
    if (*at == ':') {
        ++at;
        hours = first;
        minutes = second;
        if (!read_number(at, end, kTwoDigits, kTwoDigits, seconds) || at == end) {
            return false;
        }
    } else if (first_digits != kTwoDigits) {
        return false;
    }
    int64_t fraction = 0;
    // Nothing may follow the fraction, and the limit of 59 holds in the short form too, so
    // "75:00.000" is refused.
    if (*at != '.' || !read_number(++at, end, kFractionDigits, kFractionDigits, fraction) ||
        at != end || minutes > kLargestMinuteOrSecond || seconds > kLargestMinuteOrSecond) {
        return false;
    }
    // "01:02:03.004" gives 3600000 + 120000 + 3000 + 4 = 3723004. The result is set only on
    // success.
    ms = hours * kMsPerHour + minutes * kMsPerMinute + seconds * kMsPerSecond + fraction;
    return true;
}

// Pads with zeros on the left but cuts nothing off: 7 at width 3 becomes "007", and 123 hours at
// width 2 stay "123". The value must not be negative.
void put_digits(std::vector<uint8_t> &out, int64_t value, int width)
{
    char digits[kLongestTimestamp];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (auto length = result.ptr - digits; length < width; ++length) {
        out.push_back('0');
    }
    out.insert(out.end(), digits, result.ptr);
}

// "mm:ss.ttt" below an hour, "hh:mm:ss.ttt" from then on.
void put_timestamp(std::vector<uint8_t> &out, int64_t ms)
{
    if (ms >= kMsPerHour) {
        put_digits(out, ms / kMsPerHour, static_cast<int>(kTwoDigits));
        out.push_back(':');
    }
    put_digits(out, ms / kMsPerMinute % 60, static_cast<int>(kTwoDigits));
    out.push_back(':');
    put_digits(out, ms / kMsPerSecond % 60, static_cast<int>(kTwoDigits));
    out.push_back('.');
    put_digits(out, ms % kMsPerSecond, static_cast<int>(kFractionDigits));
}

void append(std::vector<uint8_t> &out, const uint8_t *begin, const uint8_t *end)
{
    out.insert(out.end(), begin, end);
}

void append(std::vector<uint8_t> &out, const CByteSpan &span)
{
    append(out, span.data, span.data + span.size);
}

// The first tag "<...>" from `at` on that is a timestamp; nullptr when none.
const uint8_t *next_timestamp_tag(const uint8_t *at, const uint8_t *end, const uint8_t *&tag_end,
                                  int64_t &ms)
{
    while (at < end) {
        at = static_cast<const uint8_t *>(std::memchr(at, '<', static_cast<size_t>(end - at)));
        if (at == nullptr) {
            return nullptr;
        }
        const auto *close =
            static_cast<const uint8_t *>(std::memchr(at, '>', static_cast<size_t>(end - at)));
        // With no '>' after this '<' there is none after a later one either, so the search can
        // end.
        if (close == nullptr) {
            return nullptr;
        }
        if (read_timestamp(at + 1, close, ms)) {
            tag_end = close + 1;
            return at;
        }
        // Goes on just past this '<', not past the '>', so that in "<b<00:05.000>" the inner
        // timestamp is still found.
        ++at;
    }
    return nullptr;
}

} // namespace

CWebvttBlocks::CWebvttBlocks(size_t stream_count) : previous_starts_(stream_count, kNoPreviousStart)
{
}

void CWebvttBlocks::prepare(const HostPacket &packet, EPayloadForm form)
{
    CWebvttCue cue;
    const char *problem = nullptr;
    if (!split_webvtt_cue(packet.data, static_cast<size_t>(packet.size), cue, problem)) {
        refuse_codec_bytes(problem);
    }
    // The packet's stream index must be below the stream count given to the constructor, as the
    // lookup does not check it.
    const int64_t previous = previous_starts_[static_cast<size_t>(packet.stream_index)];
    // Cues that start at the same time pass; only an earlier start is refused.
    if (packet.pts < previous) {
        refuse_codec_bytes("WebVTT cue at " + std::to_string(packet.pts) +
                           " ms starts before the stream's previous cue (" +
                           std::to_string(previous) + " ms); cues come in start order.");
    }
    // Cleared for each cue, or one without an addition would carry that of the cue before.
    addition_ = CByteSpan{};
    // This form takes the cue block as it was split, with its timestamps still absolute and no
    // addition.
    if (form == EPayloadForm::webvtt_block) {
        payload_ = cue.block;
        return;
    }
    relative_text(cue.text, packet.pts);
    if (!cue.settings.empty() || !cue.identifier.empty() || !cue.comments.empty()) {
        build_addition(cue);
    }
}

CCueBlockContent CWebvttBlocks::content() const
{
    return {payload_, addition_, kWebvttBlockAddId};
}

// Kept apart from prepare, so a packet that was prepared but not written does not move the order
// check.
void CWebvttBlocks::written(const HostPacket &packet)
{
    previous_starts_[static_cast<size_t>(packet.stream_index)] = packet.pts;
}

// The text as it is when it holds no timestamp; otherwise a copy with each
// timestamp less the block's time (none before 0).
void CWebvttBlocks::relative_text(const CByteSpan &text, int64_t block_time)
{
    payload_ = text;
    const uint8_t *const end = text.data + text.size;
    const uint8_t *tag_end = nullptr;
    int64_t ms = 0;
    const uint8_t *tag = next_timestamp_tag(text.data, end, tag_end, ms);
    if (tag == nullptr) {
        return;
    }
    text_.clear();
    const uint8_t *copied = text.data;
    for (; tag != nullptr; tag = next_timestamp_tag(tag_end, end, tag_end, ms)) {
        // Copies up to and including the '<'; the '>' is added by hand below because tag_end lies
        // behind the original one. With a block time of 60000, "a<01:02.500>b" becomes
        // "a<00:02.500>b".
        append(text_, copied, tag + 1);
        put_timestamp(text_, ms > block_time ? ms - block_time : 0);
        text_.push_back('>');
        copied = tag_end;
    }
    append(text_, copied, end);
    // Taken after the last append, since a growing vector may move its bytes and leave an earlier
    // pointer dangling.
    payload_ = CByteSpan{text_.data(), text_.size()};
}

void CWebvttBlocks::build_addition(const CWebvttCue &cue)
{
    // Both line feeds are written even around empty parts, so each part is known by its position:
    // settings "line:0" alone give "line:0" and two line feeds.
    addition_bytes_.clear();
    append(addition_bytes_, cue.settings);
    addition_bytes_.push_back(kLineFeed);
    append(addition_bytes_, cue.identifier);
    addition_bytes_.push_back(kLineFeed);
    append(addition_bytes_, cue.comments);
    addition_ = CByteSpan{addition_bytes_.data(), addition_bytes_.size()};
}
