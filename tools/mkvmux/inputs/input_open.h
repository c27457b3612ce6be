// Opening an input file: its kind from its extension (or, for an unknown
// extension, from its first bytes), then the reader of that kind.
#ifndef MKVMUX_INPUT_OPEN_H
#define MKVMUX_INPUT_OPEN_H

#include <string>

#include "tools/mkvmux/inputs/input_readers.h"

struct CInputOptions {
    bool has_frame_rate = false;
    CRational frame_rate = kDefaultFrameRate;
};

// The tracks of the input; throws CInputError (without the path in the
// message) when it cannot be read or its kind is unknown, and
// CUsageError when an option does not fit the input's kind.
CTrackList open_input(const std::string &path, const CInputOptions &options);
// "IVF (VP8), H.264 Annex-B, ..." for --help.
std::string supported_inputs();

#endif
