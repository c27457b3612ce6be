// WebVTT subtitles: the header block becomes the codec configuration, each
// cue one packet in the form the plug-in takes (its NOTE blocks, the
// identifier line, the settings line, the text). A timing line that is not
// START --> END, and a cue that ends at or before its start, are left out
// with a warning naming the line, as a player leaves them out.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/parsers/text_line_reader.h"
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

// The cues as the lines come; the header is whole once the first cue is
// read, before the track's configuration is asked for.
class CWebvttCueParser : public ITextCueParser {
  public:
    CWebvttCueParser(IByteSource &source, const std::string &charset)
        : lines_(source, charset), parser_(lines_)
    {
    }

    bool next(CTextCue &cue) override
    {
        CWebvttFileCue read;
        if (parser_.next(read)) {
            cue = CTextCue{read.start_ms, read.end_ms, packet_of(read), read.line};
            return true;
        }
        warn_of_what_was_left_out(parser_.left_out());
        return false;
    }
    std::vector<uint8_t> config() const override
    {
        return std::vector<uint8_t>(parser_.header().begin(), parser_.header().end());
    }
    uint64_t bytes_read() const override { return lines_.bytes_read(); }

  private:
    static void warn_of_what_was_left_out(const CWebvttLeftOut &left_out)
    {
        warn_left_out(left_out.bad_timings, "cue",
                      "its timing line is not START --> END with times as [hh:]mm:ss.ttt");
        warn_left_out(left_out.reversed, "cue", "it ends at or before its start");
        warn_left_out(left_out.other_blocks, "block",
                      "it is neither a cue nor a NOTE block (STYLE and REGION blocks belong "
                      "before the first cue)");
        warn_left_out(left_out.last_comments, "NOTE block", "no cue follows it");
    }

    CTextLineReader lines_;
    CWebvttParser parser_;
};

} // namespace

std::unique_ptr<CInputTrack> open_webvtt_track(CSharedSource source, const std::string &charset)
{
    auto parser = std::make_unique<CWebvttCueParser>(*source, charset);
    return std::make_unique<CTextCueTrack>(std::move(source), std::move(parser), HOST_CODEC_WEBVTT,
                                           "WebVTT text", "no WebVTT cues found");
}
