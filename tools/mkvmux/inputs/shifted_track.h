// A track whose times are moved by a fixed offset (--sync). Packets that
// would start before 0 are left out, video ones up to the next key frame,
// and a warning says how many.
#ifndef MKVMUX_SHIFTED_TRACK_H
#define MKVMUX_SHIFTED_TRACK_H

#include <memory>

#include "tools/mkvmux/inputs/input_track.h"

std::unique_ptr<CInputTrack> shift_track(std::unique_ptr<CInputTrack> track, int64_t offset_ms);

#endif
