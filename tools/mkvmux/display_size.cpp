/*
 * Reads an aspect ratio as a fraction and turns it into a display width or into the pixel aspect
 * for the plug-in. Zero results mark unusable sizes.
 */
#include "tools/mkvmux/display_size.h"

#include <cstdint>
#include <string>

namespace {

// Keeps 2 x width + 1, the numerator built in plugin_pixel_aspect(), within a signed 32-bit
// number.
constexpr int64_t kMaxDisplayWidth = INT32_MAX / 2 - 1;

} // namespace

bool parse_aspect(const std::string &text, CAspect &aspect)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        aspect.display = false;
        return parse_rational(text, aspect.ratio);
    }
    CRational width;
    CRational height;
    if (!parse_rational(text.substr(0, colon), width) ||
        !parse_rational(text.substr(colon + 1), height)) {
        return false;
    }
    // Dividing the two fractions cross-multiplies them: 235/100 to 1/1 gives 235/100. The products
    // need 128 bits before the range check.
    const __int128 num = static_cast<__int128>(width.num) * height.den;
    const __int128 den = static_cast<__int128>(width.den) * height.num;
    if (num > INT64_MAX || den > INT64_MAX) {
        return false;
    }
    aspect.display = true;
    aspect.ratio = CRational{static_cast<int64_t>(num), static_cast<int64_t>(den)};
    return true;
}

int64_t display_width(int32_t width, int32_t height, const CAspect &aspect)
{
    if (width <= 0 || height <= 0 || aspect.ratio.num <= 0 || aspect.ratio.den <= 0) {
        return 0;
    }
    const int64_t base = aspect.display ? height : width;
    // Doubling, adding one and halving rounds to nearest without floating point: height 480 at
    // 16:9 gives 1706, then 853.
    const __int128 twice = static_cast<__int128>(base) * aspect.ratio.num * 2 / aspect.ratio.den;
    const __int128 rounded = (twice + 1) / 2;
    return rounded > 0 && rounded <= kMaxDisplayWidth ? static_cast<int64_t>(rounded) : 0;
}

CRational plugin_pixel_aspect(int32_t width, int32_t height, const CAspect &aspect)
{
    const int64_t wanted = display_width(width, height, aspect);
    if (wanted == 0) {
        return CRational{0, 0};
    }
    // For width 720 and 853 wanted this is 1707/1440, which times 720 is 853.5 and truncates to
    // 853.
    return CRational{2 * wanted + 1, int64_t{2} * width};
}
