#include "tools/mkvmux/inputs/parsers/webvtt_text.h"

#include <algorithm>
#include <cstring>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/media_time.h"

namespace {

const char kSignature[] = "WEBVTT";
const char kArrow[] = "-->";
constexpr size_t kTwoDigits = 2;
constexpr size_t kFractionDigits = 3;
constexpr size_t kMostHourDigits = 9;
constexpr int64_t kLargestMinuteOrSecond = 59;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
// A line quoted in a message is cut after this many bytes.
constexpr size_t kLongestQuotedLine = 40;

bool is_blank(const std::string &line)
{
    return trim(line).empty();
}

bool has_arrow(const std::string &line)
{
    return line.find(kArrow) != std::string::npos;
}

// A keyword alone on its line or followed by a space or a tab.
bool starts_block(const std::string &line, const char *keyword)
{
    const size_t length = std::strlen(keyword);
    return line.compare(0, length, keyword) == 0 &&
           (line.size() == length || line[length] == ' ' || line[length] == '\t');
}

bool is_signature(const std::string &line)
{
    return starts_block(line, kSignature);
}

// Digits at `position`: at least `fewest`, at most `most`, no more after.
bool read_digits(const std::string &text, size_t &position, size_t fewest, size_t most,
                 int64_t &value)
{
    value = 0;
    size_t digits = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        if (++digits > most) {
            return false;
        }
        value = value * 10 + (text[position] - '0');
        ++position;
    }
    return digits >= fewest;
}

bool read_char(const std::string &text, size_t &position, char c)
{
    if (position >= text.size() || text[position] != c) {
        return false;
    }
    ++position;
    return true;
}

std::string joined(const std::vector<std::string> &lines, size_t begin, size_t end)
{
    std::string text;
    for (size_t i = begin; i < end; ++i) {
        text += lines[i];
        text += '\n';
    }
    return text;
}

// The settings of a timing line, one space between two; a player ignores
// one with "-->" in it, which no cue may carry.
std::string settings_of(const std::string &text)
{
    std::string settings;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of(" \t", at), text.size());
        const std::string setting = text.substr(at, end - at);
        if (!has_arrow(setting)) {
            settings += (settings.empty() ? "" : " ") + setting;
        }
        at = end;
    }
    return settings;
}

// "START --> END [SETTINGS]"
bool parse_timing(const std::string &line, CWebvttFileCue &cue)
{
    const size_t arrow = line.find(kArrow);
    const std::string start = trim(line.substr(0, arrow));
    const std::string rest = trim(line.substr(arrow + sizeof kArrow - 1));
    const size_t end_length = rest.find_first_of(" \t");
    cue.settings = end_length == std::string::npos ? "" : settings_of(rest.substr(end_length));
    return parse_webvtt_timestamp(start, cue.start_ms) &&
           parse_webvtt_timestamp(rest.substr(0, end_length), cue.end_ms);
}

} // namespace

void CLeftOut::add(size_t line)
{
    if (count++ == 0) {
        first_line = line;
    }
}

bool parse_webvtt_timestamp(const std::string &text, int64_t &milliseconds)
{
    size_t position = 0;
    int64_t first = 0;
    int64_t second = 0;
    if (!read_digits(text, position, kTwoDigits, kMostHourDigits, first) ||
        !read_char(text, position, ':') ||
        !read_digits(text, position, kTwoDigits, kTwoDigits, second)) {
        return false;
    }
    int64_t hours = 0;
    int64_t minutes = first;
    int64_t seconds = second;
    if (read_char(text, position, ':')) {
        hours = first;
        minutes = second;
        if (!read_digits(text, position, kTwoDigits, kTwoDigits, seconds)) {
            return false;
        }
    } else if (position != kTwoDigits * 2 + 1) {
        return false; // minutes without hours have two digits
    }
    int64_t fraction = 0;
    if (!read_char(text, position, '.') ||
        !read_digits(text, position, kFractionDigits, kFractionDigits, fraction) ||
        position != text.size() || minutes > kLargestMinuteOrSecond ||
        seconds > kLargestMinuteOrSecond) {
        return false;
    }
    milliseconds =
        ((hours * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds) * kMsPerSecond +
        fraction;
    return true;
}

CWebvttParser::CWebvttParser(CTextLineReader &lines) : lines_(lines)
{
    std::string first;
    size_t number = 0;
    if (!take_line(first, number) || !is_signature(first)) {
        if (first.size() > kLongestQuotedLine) {
            first = first.substr(0, kLongestQuotedLine) + "...";
        }
        throw CInputError("line 1: a WebVTT file starts with the line \"WEBVTT\", not \"" + first +
                          "\"");
    }
    header_ = first + '\n';
    // The header's own lines end at a blank line; a timing line there
    // starts the first cue (which a player would miss).
    std::string line;
    while (take_line(line, number) && !is_blank(line)) {
        if (has_arrow(line)) {
            unread_.emplace(std::move(line), number);
            break;
        }
        header_ += line + '\n';
    }
}

bool CWebvttParser::take_line(std::string &line, size_t &number)
{
    if (unread_) {
        line = std::move(unread_->first);
        number = unread_->second;
        unread_.reset();
        return true;
    }
    if (!lines_.next(line)) {
        return false;
    }
    number = lines_.line_number();
    return true;
}

// A block: its first line and the lines up to the next blank line, or up
// to a line with "-->" that must start a cue of its own (one after the
// first two lines, or after the first when that line has one already or
// opens a NOTE block), which is kept for the next block.
bool CWebvttParser::read_block(CBlock &block)
{
    block.lines.clear();
    std::string line;
    size_t number = 0;
    do {
        if (!take_line(line, number)) {
            return false;
        }
    } while (is_blank(line));
    block.first_line = number;
    block.lines.push_back(std::move(line));
    const std::string &first = block.lines[0];
    const bool note = starts_block(first, "NOTE") && !has_arrow(first);
    while (take_line(line, number) && !is_blank(line)) {
        const bool may_time = block.lines.size() == 1 && !note && !has_arrow(first);
        if (has_arrow(line) && !may_time) {
            unread_.emplace(std::move(line), number);
            break;
        }
        block.lines.push_back(std::move(line));
    }
    return true;
}

bool CWebvttParser::next(CWebvttFileCue &cue)
{
    CBlock block;
    while (read_block(block)) {
        const std::string &first = block.lines[0];
        const bool timed_first = has_arrow(first);
        const bool timed_second = block.lines.size() > 1 && has_arrow(block.lines[1]);
        // A first line with "-->" is a timing line, even after "NOTE".
        if (starts_block(first, "NOTE") && !timed_first) {
            take_comment(block);
        } else if (timed_first || timed_second) {
            past_header_ = true;
            if (take_cue(block, timed_first ? 0 : 1, cue)) {
                return true;
            }
        } else if (!past_header_ &&
                   (starts_block(first, "STYLE") || starts_block(first, "REGION"))) {
            header_ += '\n' + joined(block.lines, 0, block.lines.size());
        } else {
            left_out_.other_blocks.add(block.first_line);
        }
    }
    if (!comments_.empty()) {
        left_out_.last_comments = waiting_comments_;
        comments_.clear();
    }
    return false;
}

// Before the first cue a NOTE block belongs to the header; after it, to
// the next cue.
void CWebvttParser::take_comment(const CBlock &block)
{
    if (!past_header_) {
        header_ += '\n' + joined(block.lines, 0, block.lines.size());
        return;
    }
    if (comments_.empty()) {
        waiting_comments_ = CLeftOut();
    }
    comments_ += joined(block.lines, 0, block.lines.size()) + '\n';
    waiting_comments_.add(block.first_line);
}

bool CWebvttParser::take_cue(const CBlock &block, size_t timing, CWebvttFileCue &cue)
{
    cue = CWebvttFileCue();
    cue.line = block.first_line + timing;
    if (!parse_timing(block.lines[timing], cue) || cue.end_ms > kMaxTimestampMs) {
        left_out_.bad_timings.add(cue.line);
        return false;
    }
    if (cue.end_ms <= cue.start_ms) {
        left_out_.reversed.add(cue.line);
        return false;
    }
    if (timing > 0) {
        cue.identifier = block.lines[0];
    }
    cue.text = joined(block.lines, timing + 1, block.lines.size());
    if (!cue.text.empty()) {
        cue.text.pop_back();
    }
    cue.comments = std::move(comments_);
    comments_.clear();
    return true;
}
