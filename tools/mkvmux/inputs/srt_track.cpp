// SRT subtitles: blocks of an optional index line, a "START --> END" line
// and the text lines, separated by blank lines.
#include <string>

#include "matroskaenc/host_constants.h"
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

} // namespace

std::unique_ptr<CInputTrack> open_srt_track(CSharedFile file)
{
    const std::vector<std::string> lines = split_text_lines(file->view());
    std::vector<CTextCue> cues;
    size_t skipped = 0;
    size_t i = 0;
    while (i < lines.size()) {
        if (trim(lines[i]).empty()) {
            ++i;
            continue;
        }
        // The index is skipped only when a line follows it, so lines[i] below stays in range even
        // if the file ends with a lone number.
        if (all_digits(trim(lines[i])) && i + 1 < lines.size()) {
            ++i; // the cue's index
        }
        CTextCue cue;
        const bool timed = parse_timing(lines[i], cue);
        ++i;
        std::string text;
        // The text is collected for a block with a bad timing line too, so that the loop goes on
        // at the next block and counts this one once. Lines are joined untrimmed, with a newline
        // between them and none at the end.
        while (i < lines.size() && !trim(lines[i]).empty()) {
            text += (text.empty() ? "" : "\n") + lines[i];
            ++i;
        }
        if (!timed) {
            ++skipped;
        } else if (!text.empty()) {
            // A block with a valid timing but no text is dropped without being counted as skipped.
            cue.text = std::move(text);
            cues.push_back(std::move(cue));
        }
    }
    if (cues.empty()) {
        throw CInputError("no SRT subtitle cues found");
    }
    if (skipped > 0) {
        report_warning("skipped " + std::to_string(skipped) + " SRT blocks without a valid timing");
    }
    // The cues hold their own text; the track uses the file for its size, from which progress is
    // worked out.
    return std::make_unique<CTextCueTrack>(file, HOST_CODEC_TEXT, std::move(cues),
                                           std::vector<uint8_t>(), "SRT text");
}
