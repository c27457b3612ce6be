// The side-car WebVTT file of a DASH presentation's subtitle track: web
// players show subtitles from such a file, not from the media files.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_SUBTITLES_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_SUBTITLES_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

struct CSubtitleCue {
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    std::string notes;      // NOTE blocks before the cue, each ending in a blank line
    std::string identifier; // empty: none
    std::string settings;   // empty: none
    std::string text;
};

struct CSubtitles {
    std::string header = "WEBVTT"; // through its STYLE, REGION and NOTE blocks
    std::vector<CSubtitleCue> cues;
};

// True for the subtitle codecs a WebVTT file takes: SRT's text and WebVTT.
bool becomes_webvtt(uint32_t codec_id);
// The track's header and packets as cues; throws CInputError for another
// subtitle codec (SSA/ASS with its styles) or a WebVTT packet of another
// form than the host's.
CSubtitles read_subtitles(CInputTrack &track);

// A WebVTT file: the header, then each cue (its notes, identifier, timing
// line with its settings, and text). In text from SRT, a "-->" (the one
// sequence cue text cannot hold) is written "--&gt;".
std::string webvtt_file(const CSubtitles &subtitles);

// "HH:MM:SS.mmm"
std::string webvtt_time(int64_t ms);

#endif
