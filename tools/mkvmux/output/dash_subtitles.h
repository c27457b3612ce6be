// The side-car WebVTT file of a DASH presentation's subtitle track: web
// players show subtitles from such a file, not from the media files.
#ifndef MKVMUX_DASH_SUBTITLES_H
#define MKVMUX_DASH_SUBTITLES_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

struct CSubtitleCue {
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    std::string text;
};

// The track's packets as cues; throws CInputError for a subtitle codec a
// WebVTT file cannot take as it is (SSA/ASS with its styles).
std::vector<CSubtitleCue> read_subtitle_cues(CInputTrack &track);

// A WebVTT file of the cues: "WEBVTT", then each cue's timing line and its
// text, in which a "-->" (the one sequence cue text cannot hold) is written
// "--&gt;".
std::string webvtt_file(const std::vector<CSubtitleCue> &cues);

// "HH:MM:SS.mmm"
std::string webvtt_time(int64_t ms);

#endif
