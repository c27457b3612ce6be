/*
 * Turns a subtitle track into the text of a WebVTT file in two steps. read_subtitles pulls the
 * track's packets until there are no more and makes a cue of each, by srt_cue_text for SRT and by
 * webvtt_cue for WebVTT; webvtt_file then joins the header and the cues. The two steps share a
 * rule on line ends: the first strips them from the end of the header and of each text, and the
 * second puts back exactly those the format needs.
 */
#include "tools/mkvmux/output/dash_subtitles.h"

#include <cstdio>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/input_error.h"

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
const char kNote[] = "NOTE";

// SRT cue text without an empty line (which would end the cue) and
// without "-->".
std::string srt_cue_text(const std::string &text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        // "-->" becomes "--&gt;"; the step of 2 and the loop's own step pass its three characters.
        if (text.compare(at, 3, "-->") == 0) {
            out += "--&gt;";
            at += 2;
        } else if (text[at] == '\r') {
            continue;
        } else if (text[at] == '\n' && (out.empty() || out.back() == '\n')) {
            // A line feed at the start or right after another would make an empty line. As each CR
            // is dropped before this test, "a", CR LF, CR LF, "b" comes out as two lines, "a" and
            // "b".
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

bool starts_note(const std::string &data, size_t at)
{
    // The word has to stand alone: "NOTES" is taken for an identifier, not for a note. At the
    // data's end the comparison fails, which ends the caller's loop.
    const size_t length = sizeof kNote - 1;
    return data.compare(at, length, kNote) == 0 &&
           (at + length == data.size() || data[at + length] == ' ' || data[at + length] == '\t' ||
            data[at + length] == '\n');
}

// The line from `at` to its LF; `at` moves past it. False at the data's end.
bool take_line(const std::string &data, size_t &at, std::string &line)
{
    if (at >= data.size()) {
        return false;
    }
    const size_t end = data.find('\n', at);
    line = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A last line without a line feed is still a line; an empty line gives true and an empty
    // string.
    at = end == std::string::npos ? data.size() : end + 1;
    return true;
}

// A WebVTT packet as the host gives it: NOTE blocks each ending in a blank
// line, the identifier line, the settings line, the text.
CSubtitleCue webvtt_cue(const std::string &data, const std::string &track)
{
    CSubtitleCue cue;
    size_t at = 0;
    // Notes keep their blank line, so webvtt_file can write them in front of the cue as they are.
    while (starts_note(data, at)) {
        const size_t end = data.find("\n\n", at);
        if (end == std::string::npos) {
            throw CInputError(track + ": a WebVTT cue's NOTE block does not end in a blank line");
        }
        cue.notes += data.substr(at, end + 2 - at);
        at = end + 2;
    }
    // Both lines must be there, though each may be empty: two line feeds and "Hi" make a cue with
    // only the text "Hi".
    if (!take_line(data, at, cue.identifier) || !take_line(data, at, cue.settings)) {
        throw CInputError(track + ": a WebVTT cue without its identifier and settings lines");
    }
    cue.text = data.substr(at);
    while (!cue.text.empty() && cue.text.back() == '\n') {
        cue.text.pop_back();
    }
    return cue;
}

} // namespace

std::string webvtt_time(int64_t ms)
{
    // 3723004 ms are 3723 s and 4 ms, written "01:02:03.004". Hours beyond 99 take more digits. A
    // negative time has no form here; read_subtitles drops cues that start before 0.
    const int64_t seconds = ms / kMsPerSecond;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(seconds / (kSecondsPerMinute * kMinutesPerHour)),
                  static_cast<long long>(seconds / kSecondsPerMinute % kMinutesPerHour),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(ms % kMsPerSecond));
    return text;
}

bool becomes_webvtt(uint32_t codec_id)
{
    return codec_id == HOST_CODEC_TEXT || codec_id == HOST_CODEC_WEBVTT;
}

CSubtitles read_subtitles(CInputTrack &track)
{
    const uint32_t codec = track.codec().codec_id;
    if (!becomes_webvtt(codec)) {
        throw CInputError("its subtitles (" + track.description() +
                          ") cannot become a WebVTT file; SRT and WebVTT subtitles can");
    }
    CSubtitles subtitles;
    const HostCodecContext &context = track.codec();
    // The track's own header replaces the default "WEBVTT", which stays for SRT and for a track
    // without one.
    if (codec == HOST_CODEC_WEBVTT && context.codec_config != nullptr &&
        context.codec_config_size > 0) {
        subtitles.header.assign(reinterpret_cast<const char *>(context.codec_config),
                                static_cast<size_t>(context.codec_config_size));
        while (!subtitles.header.empty() && subtitles.header.back() == '\n') {
            subtitles.header.pop_back();
        }
    }
    CInputPacket packet;
    while (track.next_packet(packet)) {
        const std::string data(reinterpret_cast<const char *>(packet.data),
                               static_cast<size_t>(packet.size));
        CSubtitleCue cue;
        if (codec == HOST_CODEC_WEBVTT) {
            cue = webvtt_cue(data, track.description());
        } else {
            cue.text = srt_cue_text(data);
        }
        cue.start_ms = packet.pts_ms;
        cue.end_ms = packet.pts_ms + packet.duration_ms;
        // Checked after the text is cleaned, so a cue of nothing but line ends goes too, along
        // with its notes.
        if (!cue.text.empty() && cue.start_ms >= 0) {
            subtitles.cues.push_back(std::move(cue));
        }
    }
    return subtitles;
}

std::string webvtt_file(const CSubtitles &subtitles)
{
    std::string out = subtitles.header + "\n";
    for (const CSubtitleCue &cue : subtitles.cues) {
        // The line feed in front makes the blank line that parts a cue from the header or from the
        // cue before it.
        out += "\n" + cue.notes;
        if (!cue.identifier.empty()) {
            out += cue.identifier + "\n";
        }
        // In the packet the settings have a line of their own; in the file they follow the times
        // on the same line.
        out += webvtt_time(cue.start_ms) + " --> " + webvtt_time(cue.end_ms);
        if (!cue.settings.empty()) {
            out += " " + cue.settings;
        }
        out += "\n" + cue.text + "\n";
    }
    return out;
}
