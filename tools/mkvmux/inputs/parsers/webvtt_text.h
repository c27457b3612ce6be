// WebVTT files taken apart: the header block (the signature line with the
// lines after it, and the STYLE, REGION and NOTE blocks before the first
// cue) and the cues, each with its identifier, settings, text and the NOTE
// blocks in front of it. What a WebVTT parser would leave out is counted,
// with the line of the first of each kind, for the reader's warnings.
#ifndef MKVMUX_WEBVTT_TEXT_H
#define MKVMUX_WEBVTT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CWebvttFileCue {
    size_t line = 0; // of its timing line, from 1
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    std::string identifier;
    std::string settings;
    std::string text;     // its lines joined by LF
    std::string comments; // the NOTE blocks before it, each followed by a blank line
};

// Blocks of one kind left out: how many, and the line the first starts at.
struct CLeftOut {
    size_t count = 0;
    size_t first_line = 0;

    void add(size_t line);
};

struct CWebvttText {
    std::string header; // each line ending in LF, a blank line between blocks
    std::vector<CWebvttFileCue> cues;
    CLeftOut bad_timings;   // timing lines that are not START --> END [SETTINGS]
    CLeftOut reversed;      // cues that end at or before their start
    CLeftOut other_blocks;  // blocks that are neither cues nor NOTE blocks
    CLeftOut last_comments; // NOTE blocks after the last cue
};

// The lines of a WebVTT file (line ends and byte order mark removed).
// Throws CInputError naming line 1 when they do not start with the
// signature.
CWebvttText parse_webvtt_text(const std::vector<std::string> &lines);

// "mm:ss.ttt" or "hh:mm:ss.ttt" (two hour digits or more), minutes and
// seconds below 60, in milliseconds; false for anything else.
bool parse_webvtt_timestamp(const std::string &text, int64_t &milliseconds);

#endif
