#include "tools/mkvmux/output/dash_subtitles.h"

#include <cstdio>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/input_error.h"

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;

// Cue text without an empty line (which would end the cue) and without
// "-->".
std::string cue_text(const std::string &text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 3, "-->") == 0) {
            out += "--&gt;";
            at += 2;
        } else if (text[at] == '\r') {
            continue;
        } else if (text[at] == '\n' && (out.empty() || out.back() == '\n')) {
            continue;
        } else {
            out += text[at];
        }
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

} // namespace

std::string webvtt_time(int64_t ms)
{
    const int64_t seconds = ms / kMsPerSecond;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(seconds / (kSecondsPerMinute * kMinutesPerHour)),
                  static_cast<long long>(seconds / kSecondsPerMinute % kMinutesPerHour),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(ms % kMsPerSecond));
    return text;
}

std::vector<CSubtitleCue> read_subtitle_cues(CInputTrack &track)
{
    if (track.codec().codec_id != HOST_CODEC_TEXT) {
        throw CInputError("its subtitles (" + track.description() +
                          ") cannot become a WebVTT file; SRT subtitles can");
    }
    std::vector<CSubtitleCue> cues;
    CInputPacket packet;
    while (track.next_packet(packet)) {
        CSubtitleCue cue;
        cue.start_ms = packet.pts_ms;
        cue.end_ms = packet.pts_ms + packet.duration_ms;
        cue.text = cue_text(std::string(reinterpret_cast<const char *>(packet.data),
                                        static_cast<size_t>(packet.size)));
        if (!cue.text.empty() && cue.start_ms >= 0) {
            cues.push_back(std::move(cue));
        }
    }
    return cues;
}

std::string webvtt_file(const std::vector<CSubtitleCue> &cues)
{
    std::string out = "WEBVTT\n";
    for (const CSubtitleCue &cue : cues) {
        out += "\n" + webvtt_time(cue.start_ms) + " --> " + webvtt_time(cue.end_ms) + "\n" +
               cue.text + "\n";
    }
    return out;
}
