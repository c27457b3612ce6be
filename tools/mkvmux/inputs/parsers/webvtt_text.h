// WebVTT text read line by line: first the header block (the signature
// line with the lines after it, and the STYLE, REGION and NOTE blocks
// before the first cue), then the cues one after the other, each with its
// identifier, settings, text and the NOTE blocks in front of it. What a
// WebVTT parser would leave out is counted, with the line of the first of
// each kind, for the reader's warnings.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_WEBVTT_TEXT_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_WEBVTT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/text_line_reader.h"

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

struct CWebvttLeftOut {
    CLeftOut bad_timings;   // timing lines that are not START --> END [SETTINGS]
    CLeftOut reversed;      // cues that end at or before their start
    CLeftOut other_blocks;  // blocks that are neither cues nor NOTE blocks
    CLeftOut last_comments; // NOTE blocks after the last cue
};

class CWebvttParser {
  public:
    // Reads the signature line; throws CInputError naming line 1 when the
    // text does not start with it.
    explicit CWebvttParser(CTextLineReader &lines);

    // The next cue in file order; false at the end of the text.
    bool next(CWebvttFileCue &cue);
    // Each line ending in LF, a blank line between two blocks; whole once
    // the first cue was read.
    const std::string &header() const { return header_; }
    // Complete at the end of the text.
    const CWebvttLeftOut &left_out() const { return left_out_; }

  private:
    struct CBlock {
        std::vector<std::string> lines;
        size_t first_line = 0;
    };
    bool take_line(std::string &line, size_t &number);
    bool read_block(CBlock &block);
    bool take_cue(const CBlock &block, size_t timing, CWebvttFileCue &cue);
    void take_comment(const CBlock &block);

    CTextLineReader &lines_;
    std::optional<std::pair<std::string, size_t>> unread_; // a line read ahead
    std::string header_;
    bool past_header_ = false; // a cue or a timing line came
    std::string comments_;     // NOTE blocks waiting for their cue
    CLeftOut waiting_comments_;
    CWebvttLeftOut left_out_;
};

// "mm:ss.ttt" or "hh:mm:ss.ttt" (two hour digits or more), minutes and
// seconds below 60, in milliseconds; false for anything else.
bool parse_webvtt_timestamp(const std::string &text, int64_t &milliseconds);

#endif
