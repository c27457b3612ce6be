// A track whose times are moved by a fixed offset (--sync). Packets that
// would be presented before 0 are left out (decode times before 0 are no
// reason), video ones up to the next key frame presented at or after 0,
// and a warning says how many and why.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_SHIFTED_TRACK_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_SHIFTED_TRACK_H

#include <memory>

#include "tools/mkvmux/inputs/input_track.h"

std::unique_ptr<CInputTrack> shift_track(std::unique_ptr<CInputTrack> track, int64_t offset_ms);

#endif
