// Opening an input: its kind as named by --input-format, else from its
// extension, else from its first bytes; then the reader of that kind.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_OPEN_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_OPEN_H

#include <string>

#include "tools/mkvmux/inputs/input_extras.h"
#include "tools/mkvmux/inputs/input_readers.h"

struct CInputOptions {
    bool has_frame_rate = false;
    CRational frame_rate = kDefaultFrameRate;
    std::string kind;    // --input-format: a kind's name; empty: not given
    std::string charset; // --charset of a text input; empty: UTF-8
};

// The tracks of the input; throws CInputError (without the path in the
// message) when it cannot be read or its kind is unknown, and
// CUsageError when an option does not fit the input's kind. What the input
// holds besides tracks (a Matroska file's chapters, tags, attachments)
// goes into extras when it is given.
CTrackList open_input(const std::string &path, const CInputOptions &options,
                      CInputExtras *extras = nullptr);
// The same for a source already open (its name gives the extension).
CTrackList open_input(CSharedSource source, const CInputOptions &options,
                      CInputExtras *extras = nullptr);
// "IVF (VP8), H.264 Annex-B, ..." for --help.
std::string supported_inputs();
// True when name names an input kind (any extension of the kind).
bool is_input_kind(const std::string &name);
// The kinds' names for messages: "ivf h264 aac ...".
std::string input_kind_names();

#endif
