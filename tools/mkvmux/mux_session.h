// One mux through the plug-in: the host records filled from the tracks, a
// dry run of the header against a discarding output (so that what the
// format cannot carry fails before any file is created), then the real run
// into a temporary file that becomes the output when every step succeeded.
#ifndef MKVMUX_MUX_SESSION_H
#define MKVMUX_MUX_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "matroskaenc/muxer.h"
#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/output/output_target.h"
#include "tools/mkvmux/split_plan.h"

struct CMuxTrack {
    CInputTrack *input = nullptr;
    std::string input_name;  // for messages
    size_t input_track = 0;  // its place among the tracks of its input
    size_t input_tracks = 1; // the tracks its input has
    std::string language;    // empty: none given
    std::string name;        // empty: none given
    bool disabled = false;
    bool default_track = true; // FlagDefault
    bool forced = false;       // FlagForced
    int32_t aspect_num = 0;    // 0: none
    int32_t aspect_den = 0;
};

struct CMuxJob {
    const MuxerDescriptor *descriptor = nullptr;
    COutputTarget output;
    std::vector<CMuxTrack> tracks;
    std::vector<CChapter> chapters;
    bool show_progress = false;
    // What to do instead when WebM refuses a stream, for the message.
    std::string webm_advice;
    int64_t fail_writes_after = 0; // > 0: fault injection into the output
    // --split: output.name is NAME.EXT of the parts NAME-001.EXT, ...
    CSplitOption split;
    bool has_cuts = false; // the cuts were found before the mux
    std::vector<CSplitCut> cuts;
    std::vector<std::string> input_paths; // none of them may be a part
};

struct CMuxSummary {
    int64_t duration_ms = 0;
    int64_t bytes = 0;
    int64_t packets = 0;
    std::vector<std::string> parts; // the files written, when split
};

// The packets' times and sizes as a split mux sees them, read from the
// tracks (to their end) without muxing: for find_cuts.
std::vector<CSplitPacket> read_split_packets(const std::vector<CInputTrack *> &tracks,
                                             const std::vector<std::string> &names);

// Runs the mux; throws CInputError with a one-line message naming the step
// (and, when the plug-in reported, its code and message). A file output is
// created only on success (each part of a split one when it is complete);
// standard output's file is cut back to its size before when a run fails;
// a stream output gets the bytes as they come.
CMuxSummary run_mux(const CMuxJob &job);

#endif
