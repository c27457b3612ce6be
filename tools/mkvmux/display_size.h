// The display size of a video track. Given as a pixel aspect ratio (N/D,
// or what the stream says) or as a display aspect ratio (N:D), it is
// handed to the plug-in as the pixel aspect that makes the display width
// the nearest whole number.
#ifndef MATROSKAENC_TOOLS_MKVMUX_DISPLAY_SIZE_H
#define MATROSKAENC_TOOLS_MKVMUX_DISPLAY_SIZE_H

#include <cstdint>

#include "tools/mkvmux/media_time.h"

struct CAspect {
    CRational ratio;
    bool display = false; // a display aspect ratio (width : height), else a pixel one
};

// Reads "N/D" or a decimal as a pixel aspect ratio, "W:H" (each a number,
// "2.35:1") as a display one; false for anything else.
bool parse_aspect(const std::string &text, CAspect &aspect);

// The display width, rounded to nearest: width x pixel aspect, or
// height x display aspect. 0 when it is not a positive 32-bit number.
int64_t display_width(int32_t width, int32_t height, const CAspect &aspect);

// The pixel aspect to hand the plug-in, which takes its display width as
// pixel aspect x width truncated: (2 x display width + 1) / (2 x width) lies
// half a pixel above the wanted width, safe from the rounding of doubles.
// {0, 0} when no display size follows.
CRational plugin_pixel_aspect(int32_t width, int32_t height, const CAspect &aspect);

#endif
