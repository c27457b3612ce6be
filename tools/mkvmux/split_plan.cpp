/*
 * Turns the text of a split option into a mode and a limit, names the parts, and decides at which
 * packets a new part begins. CSplitter is fed the packets in order: cuts_before answers for each
 * packet, and chapters_from is then called for the first packet of a part. The two share
 * next_chapter_ and next_cut_, so the order of the calls matters. find_cuts runs the same splitter
 * over a list of packets, and its result can be given to another splitter through use_cuts.
 */
#include "tools/mkvmux/split_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tools/mkvmux/media_time.h"

namespace {

// These prefixes are arrays, not pointers, because parse_split_option takes their length with
// sizeof.
const char kDuration[] = "duration=";
const char kSize[] = "size=";
const char kChapters[] = "chapters";
constexpr size_t kPartDigits = 3;
// Bytes a block adds to its frame in the file (its head, the cluster's
// share), for the size the parts will have.
constexpr int64_t kBlockOverhead = 16;

bool starts_with(const std::string &text, const char *prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Accepts digits only. The check comes first because strtoll would also take leading spaces and a
// sign, and would stop quietly at trailing text.
bool parse_count(const std::string &text, int64_t &value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool parse_duration(std::string text, int64_t &milliseconds)
{
    struct CUnit {
        const char *suffix;
        int64_t ms;
    };
    // "ms" must come before "s" and "m": "500ms" also ends in "s", and would then leave "500m",
    // which is no count.
    const CUnit units[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}};
    for (const CUnit &unit : units) {
        const std::string suffix = unit.suffix;
        if (text.size() > suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            int64_t count = 0;
            // Dividing the limit instead of multiplying the count keeps the product from
            // overflowing.
            if (!parse_count(text.substr(0, text.size() - suffix.size()), count) ||
                count > kMaxTimestampMs / unit.ms) {
                return false;
            }
            milliseconds = count * unit.ms;
            return milliseconds > 0;
        }
    }
    return parse_clock_time(text, milliseconds) && milliseconds > 0;
}

// A suffix is a binary shift: "100M" gives 100 * 2^20 = 104857600. Zero is refused, and so is a
// count whose product would exceed INT64_MAX.
bool parse_size(const std::string &text, int64_t &bytes)
{
    int64_t scale = 1;
    std::string digits = text;
    if (!text.empty()) {
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
        const int shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        if (shift > 0) {
            scale = int64_t{1} << shift;
            digits.pop_back();
        }
    }
    int64_t count = 0;
    if (!parse_count(digits, count) || count <= 0 || count > INT64_MAX / scale) {
        return false;
    }
    bytes = count * scale;
    return true;
}

} // namespace

// The mode is set before the value is parsed, so after false the option may be half changed.
bool parse_split_option(const std::string &text, CSplitOption &option)
{
    if (text == kChapters) {
        option.mode = ESplitMode::chapters;
        return true;
    }
    if (starts_with(text, kDuration)) {
        option.mode = ESplitMode::duration;
        // sizeof counts the closing null, hence the - 1.
        return parse_duration(text.substr(sizeof kDuration - 1), option.duration_ms);
    }
    if (starts_with(text, kSize)) {
        option.mode = ESplitMode::size;
        return parse_size(text.substr(sizeof kSize - 1), option.size_bytes);
    }
    return false;
}

// "a/b.mkv" with part 1 gives "a/b-001.mkv". Part 1000 simply takes four digits.
std::string part_name(const std::string &output, size_t part)
{
    std::string number = std::to_string(part);
    if (number.size() < kPartDigits) {
        number.insert(0, kPartDigits - number.size(), '0');
    }
    const size_t slash = output.find_last_of('/');
    const size_t dot = output.find_last_of('.');
    // A dot in a directory name ("v1.2/out") or at the start of the file name ("dir/.out") begins
    // no extension.
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!has_extension) {
        return output + "-" + number;
    }
    return output.substr(0, dot) + "-" + number + output.substr(dot);
}

CSplitter::CSplitter(const CSplitOption &option, const std::vector<CChapter> &chapters)
    : option_(option), chapters_(chapters)
{
}

void CSplitter::use_cuts(std::vector<CSplitCut> cuts)
{
    cuts_ = std::move(cuts);
    has_cuts_ = true;
}

// Call it once per packet, in order, since each call may advance the state. The very first packet
// opens part one and is never a cut.
bool CSplitter::cuts_before(const CSplitPacket &packet, int64_t index, int64_t written)
{
    if (first_packet_) {
        first_packet_ = false;
        part_start_ms_ = packet.pts_ms;
        return false;
    }
    bool cut = false;
    if (has_cuts_) {
        // Only the next cut is compared, so the cuts must be in ascending order and no index may
        // be passed over.
        cut = next_cut_ < cuts_.size() && cuts_[next_cut_].index == index;
        next_cut_ += cut ? 1 : 0;
    } else if (packet.cut_point) {
        switch (option_.mode) {
        case ESplitMode::duration:
            // Time runs from the part's real first packet: with a limit of 10000 ms and key frames
            // every 4000 ms, cuts fall at 12000 and 24000.
            cut = packet.pts_ms - part_start_ms_ >= option_.duration_ms;
            break;
        case ESplitMode::size:
            cut = written >= option_.size_bytes;
            break;
        case ESplitMode::chapters:
            // next_chapter_ moves only in chapters_from. Without that call after a cut, the next
            // cut point would cut again for the same chapter.
            cut = next_chapter_ < chapters_.size() &&
                  packet.pts_ms >= chapters_[next_chapter_].start_ms;
            break;
        case ESplitMode::none:
            break;
        }
    }
    if (cut) {
        part_start_ms_ = packet.pts_ms;
    }
    return cut;
}

std::vector<CChapter> CSplitter::chapters_from(int64_t start_ms, int64_t offset_ms)
{
    // Where the part ends: its next cut, else its nominal end.
    int64_t end_ms = INT64_MAX;
    if (option_.mode == ESplitMode::chapters) {
        // The part's own chapters: up to the next one that starts after
        // the part's first packet.
        size_t next = next_chapter_;
        // With chapters at 60000 and 120000 and a part starting at 60040, the first is skipped
        // here and the part ends at 120000.
        while (next < chapters_.size() && chapters_[next].start_ms <= start_ms) {
            ++next;
        }
        end_ms = next < chapters_.size() ? chapters_[next].start_ms : INT64_MAX;
    } else if (has_cuts_) {
        // The next part's first packet (this one's cut is taken already).
        end_ms = next_cut_ < cuts_.size() ? cuts_[next_cut_].pts_ms : INT64_MAX;
    } else if (option_.mode == ESplitMode::duration) {
        end_ms = start_ms + option_.duration_ms;
    }
    std::vector<CChapter> part;
    // Chapters are consumed as they are given out, so none appears in two parts.
    while (next_chapter_ < chapters_.size() && chapters_[next_chapter_].start_ms < end_ms) {
        CChapter chapter = chapters_[next_chapter_++];
        if (!option_.keep_times) {
            // A chapter at 60000 in a part with offset 60040 would become negative, so it is moved
            // to 0.
            chapter.start_ms = std::max<int64_t>(0, chapter.start_ms - offset_ms);
        }
        part.push_back(chapter);
    }
    return part;
}

std::vector<CSplitCut> find_cuts(const CSplitOption &option, const std::vector<CChapter> &chapters,
                                 const std::vector<CSplitPacket> &packets)
{
    CSplitter splitter(option, chapters);
    std::vector<CSplitCut> cuts;
    int64_t written = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const bool cut = splitter.cuts_before(packets[i], static_cast<int64_t>(i), written);
        if (cut) {
            cuts.push_back(CSplitCut{static_cast<int64_t>(i), packets[i].pts_ms});
            written = 0;
        }
        if (cut || i == 0) {
            splitter.chapters_from(packets[i].pts_ms, 0); // as a part's header takes them
        }
        // Added after the reset above, so the packet that causes a cut counts towards the new
        // part.
        written += packets[i].size + kBlockOverhead;
    }
    return cuts;
}
