// `mkvmux --dash DIR`: a DASH presentation in a folder. Every audio and
// video track becomes a WebM file of its own (clusters that start at key
// frames, one cue point per cluster, the Cues in front), every subtitle
// track a side-car WebVTT file, and DIR/manifest.mpd lists them with the
// byte ranges read back from the written files. All files share one
// DateUTC. The files are made in a staging folder inside DIR and moved to
// their names only when every one of them is complete; other files in DIR
// are left alone, and a file of one of our names is replaced.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_PRESENTATION_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_PRESENTATION_H

#include <string>
#include <vector>

#include "matroskaenc/muxer.h"
#include "tools/mkvmux/mux_session.h"

// The manifest's name in DIR.
extern const char kDashManifestName[];

struct CDashJob {
    std::string folder; // DIR as given
    const MuxerDescriptor *webm = nullptr;
    std::vector<CMuxTrack> tracks;
    std::vector<std::string> input_paths; // every file the mux reads
    bool show_progress = false;
    bool quiet = false;
    std::string title;           // every file's title; empty: none
    std::vector<CTrackTag> tags; // every file's tags of the whole file
};

// Writes the presentation and prints a line per file (unless quiet);
// throws CInputError (or CUsageError) naming the file or step, with DIR as
// it was before.
void run_dash(const CDashJob &job);

#endif
