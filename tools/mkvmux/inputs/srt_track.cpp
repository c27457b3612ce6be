// SRT subtitles: blocks of an optional index line, a "START --> END" line
// and the text lines, separated by blank lines.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/text_line_reader.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/inputs/text_cue_track.h"
#include "tools/mkvmux/report.h"

namespace {

const char kArrow[] = "-->";

// An empty string does not count as a number.
bool all_digits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Reads "START --> END" (anything after END, such as positions, is ignored).
bool parse_timing(const std::string &line, CTextCue &cue)
{
    const size_t arrow = line.find(kArrow);
    if (arrow == std::string::npos) {
        return false;
    }
    const std::string start = trim(line.substr(0, arrow));
    // sizeof counts the terminating zero too, so 1 is taken off to step over the three characters
    // of the arrow.
    std::string end = trim(line.substr(arrow + sizeof kArrow - 1));
    // The trim above has to come first, or the blank after the arrow would end the time at once.
    // "00:00:04,000 X1:40" is cut to "00:00:04,000"; without a blank, npos keeps the whole string.
    end = end.substr(0, end.find_first_of(" \t"));
    return parse_clock_time(start, cue.start_ms) && parse_clock_time(end, cue.end_ms);
}

// SRT blocks read from the lines as they come; one line of look-ahead
// tells a cue's index from its timing.
class CSrtParser : public ITextCueParser {
  public:
    CSrtParser(IByteSource &source, const std::string &charset) : lines_(source, charset) {}

    bool next(CTextCue &cue) override
    {
        std::string line;
        while (take(line)) {
            if (trim(line).empty()) {
                continue;
            }
            std::string following;
            // A cue's index comes first, unless it is the last line.
            if (all_digits(trim(line)) && take(following)) {
                line = following;
            }
            cue = CTextCue();
            cue.line = lines_.line_number();
            const bool timed = parse_timing(line, cue);
            std::string text;
            while (take(line) && !trim(line).empty()) {
                text += (text.empty() ? "" : "\n") + line;
            }
            if (!timed) {
                ++skipped_;
            } else if (!text.empty()) {
                cue.text = std::move(text);
                return true;
            }
        }
        if (skipped_ > 0) {
            report_warning("skipped " + std::to_string(skipped_) +
                           " SRT blocks without a valid timing");
            skipped_ = 0;
        }
        return false;
    }
    std::vector<uint8_t> config() const override { return {}; }
    uint64_t bytes_read() const override { return lines_.bytes_read(); }

  private:
    bool take(std::string &line) { return lines_.next(line); }

    CTextLineReader lines_;
    size_t skipped_ = 0;
};

} // namespace

std::unique_ptr<CInputTrack> open_srt_track(CSharedSource source, const std::string &charset)
{
    auto parser = std::make_unique<CSrtParser>(*source, charset);
    return std::make_unique<CTextCueTrack>(std::move(source), std::move(parser), HOST_CODEC_TEXT,
                                           "SRT text", "no SRT subtitle cues found");
}
