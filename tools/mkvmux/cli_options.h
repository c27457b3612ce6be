// The command line of mkvmux, parsed into a settings record.
#ifndef MATROSKAENC_TOOLS_MKVMUX_CLI_OPTIONS_H
#define MATROSKAENC_TOOLS_MKVMUX_CLI_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bitstream/colour_fields.h"
#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/display_size.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/split_plan.h"
#include "tools/mkvmux/track_selection.h"

enum class EOutputFormat { automatic, matroska, webm };
// --default: not given (the first track of each type is the default), yes, no.
enum class EDefaultChoice { automatic, yes, no };

// One input and the options that stood after it.
struct CInputSpec {
    std::string path;
    std::string language; // empty: not given
    std::string name;     // empty: not given
    bool has_frame_rate = false;
    CRational frame_rate;
    bool has_aspect = false;
    CAspect aspect;
    bool disabled = false;
    EDefaultChoice default_choice = EDefaultChoice::automatic;
    bool forced = false;
    int64_t sync_ms = 0; // --sync: added to every time of the input
    std::string kind;    // --input-format; empty: from the name or the content
    std::string charset; // --charset; empty: UTF-8
    CTrackChoice tracks; // --track, --no-video, --no-audio, --no-subtitles
    // --tag NAME=VALUE after the input, in their order (names upper case);
    // an empty value takes the input's tags of the name away.
    std::vector<CTrackTag> tags;
    bool attach_fonts = false; // --attach-fonts after the input
    // --colour-primaries, --transfer, --matrix, --range, --max-cll,
    // --max-fall, --mastering-display: the fields they set, and which
    // were given (for a message).
    CVideoColour colour;
    std::vector<std::string> colour_options;
};

// --attach FILE and the --attach-type that followed it.
struct CAttachOption {
    std::string path;
    std::string media_type; // empty: guessed from the file
};

struct CMuxSettings {
    std::string output;
    std::string dash_folder; // --dash DIR; empty: not given
    bool format_given = false;
    EOutputFormat format = EOutputFormat::automatic;
    std::string plugin_path; // empty: search beside the program and in the library folder
    std::vector<CInputSpec> inputs;
    std::vector<std::string> chapter_files;
    std::vector<CChapter> chapters; // from --chapter, in command-line order
    CSplitOption split;             // --split, --split-keep-times
    std::string title;              // --title; empty: none
    std::vector<CTrackTag> tags;    // --tag before the first input: the file's
    std::vector<CAttachOption> attachments;
    std::vector<std::string> fonts_dirs; // --fonts-dir, in their order
    bool attach_fonts = false;           // --attach-fonts before the first input: every input's
    bool quiet = false;
    bool demo = false;
    bool list = false; // --list: print the inputs' tracks, mux nothing
    bool help = false;
    bool version = false;
    int64_t fail_writes_after = 0; // test hook: the nth write of the output fails
};

// Parses argv; throws CUsageError with a message for wrong usage. --help
// and --version are returned as flags without further checks.
CMuxSettings parse_command_line(int argc, const char *const *argv);
// True when the output is WebM: --format webm, or automatic and OUTPUT
// ends in ".webm".
bool is_webm_output(const CMuxSettings &settings);
// The --help text.
std::string usage_text();

#endif
