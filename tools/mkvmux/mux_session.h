// One mux through the plug-in: the host records filled from the tracks, a
// dry run against a discarding output (so that what the format cannot carry
// fails before any file is created; for a file, of the whole mux, which
// counts the cue points the file gets: cue_space.h), then the real run
// into a temporary file that becomes the output when every step succeeded.
#ifndef MATROSKAENC_TOOLS_MKVMUX_MUX_SESSION_H
#define MATROSKAENC_TOOLS_MKVMUX_MUX_SESSION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "matroskaenc/muxer.h"
#include "tools/mkvmux/attachment_list.h"
#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/output/output_target.h"
#include "tools/mkvmux/split_plan.h"

// Opens an input once more from its start, its tracks as the mux got them,
// for the dry run that reads them before the mux does.
using CReopenInput = std::function<CTrackList()>;

struct CMuxTrack {
    CInputTrack *input = nullptr;
    std::string input_name;  // for messages
    size_t input_tracks = 1; // the tracks its input has (index_in_input: this one's)
    std::string language;    // empty: none given
    std::string name;        // empty: none given
    bool disabled = false;
    bool default_track = true; // FlagDefault
    bool forced = false;       // FlagForced
    int32_t aspect_num = 0;    // 0: none
    int32_t aspect_den = 0;
    std::vector<CTrackTag> tags; // the track's tags, in their order
    // The colour the stream states outside its configuration, with the
    // command line's over it: handed over as colour metadata keys.
    CVideoColour colour;
    // The input's tracks again, this one being reopen()[index_in_input];
    // none for an input that cannot be read twice.
    std::shared_ptr<const CReopenInput> reopen;
    size_t index_in_input = 0;
};

// The format-level options of the output besides the room for the Cues.
struct CFormatSettings {
    std::optional<int64_t> date_utc; // seconds since 1970; none: the clock's
    bool cue_point_per_cluster = false;
    std::string title;           // the file's title; empty: none
    std::vector<CTrackTag> tags; // the file's tags
};

struct CMuxJob {
    const MuxerDescriptor *descriptor = nullptr;
    COutputTarget output;
    std::vector<CMuxTrack> tracks;
    std::vector<CChapter> chapters;
    CFormatSettings format;
    std::vector<CAttachmentFile> attachments; // streams after the tracks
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
    int64_t cue_points = -1;        // counted by the dry run; -1: not counted
    int64_t reserved_space = 0;     // asked of the plug-in; 0: its default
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
// The plug-in's header alone against a discarding output: throws as run_mux
// does when the plug-in refuses the tracks.
void check_mux_header(const CMuxJob &job);

#endif
