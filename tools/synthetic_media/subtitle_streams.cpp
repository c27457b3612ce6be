/*
 * Turns a list of cues into subtitle packets in three forms: bare text, ASS dialogue lines and
 * WebVTT cues. Each form builds its own payload string and passes it to one shared helper that
 * sets the timing, so the three streams have identical times for the same cues. The ASS and WebVTT
 * forms also store a fixed header as the stream's configuration; plain text leaves it empty. An
 * empty list gives a stream without packets.
 */
#include "tools/synthetic_media/subtitle_streams.h"

#include <cstdio>
#include <string>

namespace synthetic_media {
namespace {

constexpr const char *ass_header = "[Script Info]\n"
                                   "ScriptType: v4.00+\n"
                                   "PlayResX: 320\n"
                                   "PlayResY: 240\n"
                                   "\n"
                                   "[V4+ Styles]\n"
                                   "Format: Name, Fontname, Fontsize, PrimaryColour, "
                                   "SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
                                   "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                                   "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
                                   "MarginV, Encoding\n"
                                   "Style: Default,Sans,20,&H00FFFFFF,&H000000FF,&H00000000,"
                                   "&H80000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n"
                                   "\n"
                                   "[Events]\n"
                                   "Format: Layer, Start, End, Style, Name, MarginL, MarginR, "
                                   "MarginV, Effect, Text\n";

constexpr const char *webvtt_header = "WEBVTT\n"
                                      "\n"
                                      "STYLE\n"
                                      "::cue { color: yellow }\n";

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// H:MM:SS.cc, the time form of dialogue lines.
std::string ass_time(int64_t ms)
{
    char text[32];
    // Each unit is divided out and then reduced by the next larger one: 3723450 ms becomes
    // 1:02:03.45. Milliseconds are cut, not rounded, so 1999 ms reads 0:00:01.99.
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms / 10 % 100));
    return text;
}

CEncodedPacket cue_packet(const CCue &cue, const std::string &payload)
{
    CEncodedPacket packet;
    packet.pts_ms = cue.start_ms;
    // Cues are expected to end no earlier than they start; otherwise the duration turns negative.
    packet.duration_ms = static_cast<int32_t>(cue.end_ms - cue.start_ms);
    packet.key = true;
    packet.data = bytes_of(payload);
    return packet;
}

} // namespace

CEncodedStream text_subtitles(const std::vector<CCue> &cues)
{
    CEncodedStream out;
    for (const CCue &cue : cues) {
        out.packets.push_back(cue_packet(cue, cue.text));
    }
    return out;
}

CEncodedStream ass_subtitles(const std::vector<CCue> &cues)
{
    CEncodedStream out;
    out.config = bytes_of(ass_header);
    for (const CCue &cue : cues) {
        // The fields follow the Format line of the header, and Default must match its style name.
        // The text comes last, so commas in it do not start a new field.
        const std::string line = "Dialogue: 0," + ass_time(cue.start_ms) + "," +
                                 ass_time(cue.end_ms) + ",Default,,0,0,0,," + cue.text;
        out.packets.push_back(cue_packet(cue, line));
    }
    return out;
}

CEncodedStream webvtt_subtitles(const std::vector<CCue> &cues)
{
    CEncodedStream out;
    out.config = bytes_of(webvtt_header);
    for (size_t i = 0; i < cues.size(); ++i) {
        const bool described = i % 2 == 0;
        // The blank line ends the note block; without it the identifier would run into the note.
        const std::string note = i == 0 ? "NOTE the first cue\n\n" : "";
        const std::string identifier = described ? "cue-" + std::to_string(i + 1) : "";
        const std::string settings = described ? "line:0 align:start" : "";
        // The identifier and settings lines are written even when empty, so the text keeps its
        // place. The first cue gives the note, "cue-1", "line:0 align:start" and the text; the
        // second gives two empty lines and the text.
        out.packets.push_back(
            cue_packet(cues[i], note + identifier + "\n" + settings + "\n" + cues[i].text));
    }
    return out;
}

} // namespace synthetic_media
