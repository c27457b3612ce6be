// Frame rates of video streams that carry no timestamps (H.264 and HEVC
// Annex-B, AV1 OBU streams): the rate the stream states, or the one the
// command line gives, or a default with a warning.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_FRAME_RATE_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_FRAME_RATE_H

#include <cstdint>
#include <string>

#include "tools/mkvmux/media_time.h"

// Assumed when neither the stream nor the command line gives a rate.
constexpr CRational kDefaultFrameRate{25, 1};
// The rates mkvmux accepts, stated or given.
constexpr CRational kMinFrameRate{1, 1001};
constexpr CRational kMaxFrameRate{1000, 1};

// --fps of an input, when given.
struct CFrameRateOption {
    bool given = false;
    CRational rate = kDefaultFrameRate;
};

// A rate the stream states (VUI timing, an AV1 timing info). A stream that
// does not promise a fixed rate (libx264 by default) still states its
// nominal one, which is what it is timed at.
struct CStatedFrameRate {
    bool present = false;
    CRational rate;
};

bool frame_rate_in_range(CRational rate);
// "25", "30000/1001"
std::string rate_text(CRational rate);
// The rate of frames that last `ticks` of `time_scale` per second, reduced;
// absent when either is 0 or the rate lies outside the accepted range.
CStatedFrameRate rate_from_ticks(uint64_t time_scale, uint64_t ticks);
// The rate to time the stream at: --fps when given, else the stated rate,
// else kDefaultFrameRate with a warning.
CRational choose_frame_rate(const CStatedFrameRate &stated, const CFrameRateOption &option);

#endif
