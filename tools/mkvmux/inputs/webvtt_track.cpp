// WebVTT subtitles: the header block becomes the codec configuration, each
// cue one packet in the form the plug-in takes (its NOTE blocks, the
// identifier line, the settings line, the text). A timing line that is not
// START --> END, and a cue that ends at or before its start, are left out
// with a warning naming the line, as a player leaves them out.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/inputs/parsers/webvtt_text.h"
#include "tools/mkvmux/inputs/text_cue_track.h"
#include "tools/mkvmux/report.h"

namespace {

// "left out the cue at line 12 and 2 more like it: why"
void warn_left_out(const CLeftOut &left_out, const std::string &what, const std::string &why)
{
    if (left_out.count == 0) {
        return;
    }
    const std::string more =
        left_out.count > 1 ? " and " + std::to_string(left_out.count - 1) + " more like it" : "";
    report_warning("left out the " + what + " at line " + std::to_string(left_out.first_line) +
                   more + ": " + why);
}

std::string packet_of(const CWebvttFileCue &cue)
{
    return cue.comments + cue.identifier + '\n' + cue.settings + '\n' + cue.text;
}

} // namespace

std::unique_ptr<CInputTrack> open_webvtt_track(CSharedFile file)
{
    const CWebvttText text = parse_webvtt_text(split_text_lines(file->view()));
    warn_left_out(text.bad_timings, "cue",
                  "its timing line is not START --> END with times as [hh:]mm:ss.ttt");
    warn_left_out(text.reversed, "cue", "it ends at or before its start");
    warn_left_out(text.other_blocks, "block",
                  "it is neither a cue nor a NOTE block (STYLE and REGION blocks belong before "
                  "the first cue)");
    warn_left_out(text.last_comments, "NOTE block", "no cue follows it");
    if (text.cues.empty()) {
        throw CInputError("no WebVTT cues found");
    }
    std::vector<CTextCue> cues;
    cues.reserve(text.cues.size());
    for (const CWebvttFileCue &cue : text.cues) {
        cues.push_back(CTextCue{cue.start_ms, cue.end_ms, packet_of(cue)});
    }
    return std::make_unique<CTextCueTrack>(
        file, HOST_CODEC_WEBVTT, std::move(cues),
        std::vector<uint8_t>(text.header.begin(), text.header.end()), "WebVTT text");
}
