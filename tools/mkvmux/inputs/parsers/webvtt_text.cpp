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

// A block: its first line and the lines up to the next blank line, or up
// to a line with "-->" that must start a cue of its own (one after the
// first two lines, or after the first when that line has one already or
// opens a NOTE block).
size_t block_end(const std::vector<std::string> &lines, size_t begin)
{
    size_t end = begin + 1;
    const bool note = starts_block(lines[begin], "NOTE") && !has_arrow(lines[begin]);
    for (; end < lines.size() && !is_blank(lines[end]); ++end) {
        const bool may_time = end == begin + 1 && !note && !has_arrow(lines[begin]);
        if (has_arrow(lines[end]) && !may_time) {
            break;
        }
    }
    return end;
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

class CParser {
  public:
    explicit CParser(const std::vector<std::string> &lines) : lines_(lines) {}

    CWebvttText parse()
    {
        // The header's own lines end at a blank line; a timing line there
        // starts the first cue (which a player would miss).
        size_t i = 0;
        while (i < lines_.size() && !is_blank(lines_[i]) && (i == 0 || !has_arrow(lines_[i]))) {
            out_.header += lines_[i++] + '\n';
        }
        while (i < lines_.size()) {
            if (is_blank(lines_[i])) {
                ++i;
                continue;
            }
            const size_t end = block_end(lines_, i);
            take_block(i, end);
            i = end;
        }
        if (!comments_.empty()) {
            out_.last_comments = comments_left_;
        }
        return out_;
    }

  private:
    void take_block(size_t begin, size_t end)
    {
        const std::string &first = lines_[begin];
        const bool timed_first = has_arrow(first);
        const bool timed_second = end > begin + 1 && has_arrow(lines_[begin + 1]);
        // A first line with "-->" is a timing line, even after "NOTE".
        if (starts_block(first, "NOTE") && !timed_first) {
            take_comment(begin, end);
        } else if (timed_first || timed_second) {
            take_cue(begin, timed_first ? begin : begin + 1, end);
        } else if (out_.cues.empty() && out_.bad_timings.count == 0 &&
                   (starts_block(first, "STYLE") || starts_block(first, "REGION"))) {
            out_.header += '\n' + joined(lines_, begin, end);
        } else {
            out_.other_blocks.add(begin + 1);
        }
    }

    // Before the first cue a NOTE block belongs to the header; after it,
    // to the next cue.
    void take_comment(size_t begin, size_t end)
    {
        if (out_.cues.empty() && out_.bad_timings.count == 0) {
            out_.header += '\n' + joined(lines_, begin, end);
            return;
        }
        if (comments_.empty()) {
            comments_left_ = CLeftOut();
        }
        comments_ += joined(lines_, begin, end) + '\n';
        comments_left_.add(begin + 1);
    }

    void take_cue(size_t begin, size_t timing, size_t end)
    {
        CWebvttFileCue cue;
        cue.line = timing + 1;
        if (!parse_timing(lines_[timing], cue) || cue.end_ms > kMaxTimestampMs) {
            out_.bad_timings.add(timing + 1);
            return;
        }
        if (cue.end_ms <= cue.start_ms) {
            out_.reversed.add(timing + 1);
            return;
        }
        if (timing > begin) {
            cue.identifier = lines_[begin];
        }
        std::string text = joined(lines_, timing + 1, end);
        if (!text.empty()) {
            text.pop_back();
        }
        cue.text = std::move(text);
        cue.comments = std::move(comments_);
        comments_.clear();
        out_.cues.push_back(std::move(cue));
    }

    const std::vector<std::string> &lines_;
    CWebvttText out_;
    std::string comments_; // NOTE blocks waiting for their cue
    CLeftOut comments_left_;
};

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

CWebvttText parse_webvtt_text(const std::vector<std::string> &lines)
{
    if (lines.empty() || !is_signature(lines[0])) {
        std::string first = lines.empty() ? "" : lines[0];
        if (first.size() > kLongestQuotedLine) {
            first = first.substr(0, kLongestQuotedLine) + "...";
        }
        throw CInputError("line 1: a WebVTT file starts with the line \"WEBVTT\", not \"" + first +
                          "\"");
    }
    return CParser(lines).parse();
}
