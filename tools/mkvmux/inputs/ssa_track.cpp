// SSA/ASS scripts: everything but the events' Dialogue and Comment lines is
// the configuration (the [Events] section's Format line included); each
// Dialogue line is one packet, timed by its Start and End fields.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/inputs/text_cue_track.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

const char kDialogue[] = "Dialogue:";
const char kComment[] = "Comment:";
const char kEventsSection[] = "[events]";
const char kScriptInfoSection[] = "[script info]";
constexpr size_t kStartField = 1;
constexpr size_t kEndField = 2;

// Reads Start and End of "Dialogue: Layer,Start,End,Style,...".
bool parse_dialogue(const std::string &line, CTextCue &cue)
{
    std::vector<std::string> fields;
    size_t begin = sizeof kDialogue - 1;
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

} // namespace

std::unique_ptr<CInputTrack> open_ssa_track(CSharedFile file)
{
    const std::vector<std::string> lines = split_text_lines(file->view());
    std::string config;
    std::string section;
    bool has_script_info = false;
    std::vector<CTextCue> cues;
    size_t skipped = 0;
    for (size_t number = 1; number <= lines.size(); ++number) {
        const std::string &line = lines[number - 1];
        const std::string text = trim(line);
        if (!text.empty() && text[0] == '[') {
            section = text;
            has_script_info = has_script_info || starts_with_nocase(text, kScriptInfoSection);
        }
        const bool in_events = starts_with_nocase(section, kEventsSection);
        if (in_events && starts_with_nocase(text, kDialogue)) {
            CTextCue cue;
            if (parse_dialogue(text, cue)) {
                // Shown for no time: most likely its times are swapped.
                if (cue.end_ms < cue.start_ms) {
                    report_warning("line " + std::to_string(number) + ": the Dialogue ends (" +
                                   format_clock_time(cue.end_ms) + ") before it starts (" +
                                   format_clock_time(cue.start_ms) + "); it is shown for no time");
                }
                cue.text = text;
                cues.push_back(std::move(cue));
            } else {
                ++skipped;
            }
            continue;
        }
        if (in_events && starts_with_nocase(text, kComment)) {
            continue;
        }
        config += line;
        config += '\n';
    }
    if (!has_script_info) {
        throw CInputError("not an SSA/ASS script (no [Script Info] section)");
    }
    if (cues.empty()) {
        throw CInputError("no Dialogue lines found in the [Events] section");
    }
    if (skipped > 0) {
        report_warning("skipped " + std::to_string(skipped) + " unreadable Dialogue lines");
    }
    return std::make_unique<CTextCueTrack>(file, HOST_CODEC_SSA, std::move(cues),
                                           std::vector<uint8_t>(config.begin(), config.end()),
                                           "SSA/ASS text");
}
