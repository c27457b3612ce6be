// SSA/ASS scripts: everything but the events' Dialogue and Comment lines is
// the configuration (the [Events] section's Format line included); each
// Dialogue line is one packet, timed by its Start and End fields.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/text_line_reader.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/inputs/text_cue_track.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

const char kDialogue[] = "Dialogue:";
const char kComment[] = "Comment:";
const char kEventsSection[] = "[events]";
const char kScriptInfoSection[] = "[script info]";
// Fields are counted from 0 after "Dialogue:", so Layer is 0.
constexpr size_t kStartField = 1;
constexpr size_t kEndField = 2;

// Reads Start and End of "Dialogue: Layer,Start,End,Style,...".
bool parse_dialogue(const std::string &line, CTextCue &cue)
{
    std::vector<std::string> fields;
    size_t begin = sizeof kDialogue - 1;
    // Cuts four fields, 0 to 3, each ended by a comma. "Dialogue:
    // 0,0:00:01.00,0:00:02.50,Default,..." gives "0", "0:00:01.00", "0:00:02.50" and "Default";
    // commas in the text further on are not looked at.
    for (size_t field = 0; field <= kEndField + 1; ++field) {
        const size_t comma = line.find(',', begin);
        if (comma == std::string::npos) {
            return false; // fewer than the three commas before Style
        }
        fields.push_back(trim(line.substr(begin, comma - begin)));
        begin = comma + 1;
    }
    return parse_clock_time(fields[kStartField], cue.start_ms) &&
           parse_clock_time(fields[kEndField], cue.end_ms);
}

// The script's lines as they come: everything before the first event line
// is the configuration; what would join it later (a section after the
// events) comes too late for a stream's header and is left out, with a
// warning at the end.
class CSsaParser : public ITextCueParser {
  public:
    CSsaParser(IByteSource &source, const std::string &charset) : lines_(source, charset) {}

    bool next(CTextCue &cue) override
    {
        std::string line;
        while (lines_.next(line)) {
            const std::string text = trim(line);
            if (!text.empty() && text[0] == '[') {
                section_ = text;
                has_script_info_ = has_script_info_ || starts_with_nocase(text, kScriptInfoSection);
            }
            const bool in_events = starts_with_nocase(section_, kEventsSection);
            if (in_events && starts_with_nocase(text, kDialogue)) {
                check_script_info();
                cue = CTextCue();
                cue.line = lines_.line_number();
                if (parse_dialogue(text, cue)) {
                    // Shown for no time: most likely its times are swapped.
                    if (cue.end_ms < cue.start_ms) {
                        report_warning("line " + std::to_string(cue.line) +
                                       ": the Dialogue ends (" + format_clock_time(cue.end_ms) +
                                       ") before it starts (" + format_clock_time(cue.start_ms) +
                                       "); it is shown for no time");
                    }
                    cue.text = text;
                    return true;
                }
                ++skipped_;
                continue;
            }
            if (in_events && starts_with_nocase(text, kComment)) {
                continue;
            }
            if (config_given_) {
                left_out_ += text.empty() ? 0 : 1;
                continue;
            }
            config_ += line;
            config_ += '\n';
        }
        check_script_info();
        if (skipped_ > 0) {
            report_warning("skipped " + std::to_string(skipped_) + " unreadable Dialogue lines");
            skipped_ = 0;
        }
        if (left_out_ > 0) {
            report_warning("left out " + std::to_string(left_out_) +
                           " lines of the script after its events began (the track's header "
                           "was written before they came)");
            left_out_ = 0;
        }
        return false;
    }
    std::vector<uint8_t> config() const override
    {
        config_given_ = true;
        return std::vector<uint8_t>(config_.begin(), config_.end());
    }
    uint64_t bytes_read() const override { return lines_.bytes_read(); }

  private:
    void check_script_info() const
    {
        if (!has_script_info_) {
            throw CInputError("not an SSA/ASS script (no [Script Info] section)");
        }
    }

    CTextLineReader lines_;
    std::string config_;
    std::string section_;
    bool has_script_info_ = false;
    mutable bool config_given_ = false;
    size_t skipped_ = 0;
    size_t left_out_ = 0;
};

} // namespace

std::unique_ptr<CInputTrack> open_ssa_track(CSharedSource source, const std::string &charset)
{
    auto parser = std::make_unique<CSsaParser>(*source, charset);
    return std::make_unique<CTextCueTrack>(std::move(source), std::move(parser), HOST_CODEC_SSA,
                                           "SSA/ASS text",
                                           "no Dialogue lines found in the [Events] section");
}
