/*
 * Draws the numbered test picture into 4:2:0 planes. The colour of each pixel is computed from its
 * position and the frame code alone, then converted to YUV, so no state passes between frames.
 * Pictures of higher bit depth are drawn in 8 bits into temporary planes first and then widened,
 * which keeps both kinds identical in content.
 */
#include "tools/synthetic_media/synthetic_picture.h"

#include <algorithm>
#include <vector>

namespace synthetic_media {
namespace {

struct CYuv {
    uint8_t y, u, v;
};

// Studio-range BT.601, what a reader assumes for video without colour tags.
CYuv to_yuv(CRgb c)
{
    // Adding 0.5 before the cast rounds to nearest: grey 90 gives a luma of 93.29, stored as 93,
    // and white gives 235.
    auto clamp = [](double x) { return static_cast<uint8_t>(std::clamp(x + 0.5, 0.0, 255.0)); };
    return {clamp(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255),
            clamp(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255),
            clamp(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255)};
}

constexpr CRgb strip_background{90, 90, 90};
constexpr CRgb moving_square{250, 200, 0};
constexpr CRgb cell_set{235, 235, 235};
constexpr CRgb cell_clear{16, 16, 16};

// The colour of pixel (x, y) of frame `code`.
CRgb pixel_colour(const CPlanarPicture &p, uint32_t code, int x, int y)
{
    if (y < picture_bars_end(p.height)) {
        return picture_bar_colours[static_cast<size_t>(x * 4 / p.width)];
    }
    if (y < picture_code_begin(p.height)) {
        const int side = picture_code_begin(p.height) - picture_bars_end(p.height);
        // The square moves 4 pixels per frame and starts over at the left edge. At 320x240 it is
        // 60 pixels wide, and code 100 puts it at 400 % 320 = 80. Near the right edge it is cut
        // off, not wrapped.
        const int left = static_cast<int>(code * 4 % static_cast<uint32_t>(p.width));
        const bool inside = x >= left && x < left + side;
        return inside ? moving_square : strip_background;
    }
    // At width 320 a cell is 20 pixels wide, and code 5 lights cells 13 and 15. Only the low 16
    // bits show, so the band repeats after 65536 frames.
    const int cell = x * picture_code_bits / p.width;
    const bool set = ((code >> (picture_code_bits - 1 - cell)) & 1u) != 0;
    return set ? cell_set : cell_clear;
}

} // namespace

void draw_picture(const CPlanarPicture &p, uint32_t code)
{
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const CYuv c = to_yuv(pixel_colour(p, code, x, y));
            p.planes[0][y * p.strides[0] + x] = c.y;
            // Chroma is taken from the top left pixel of each 2x2 group, not averaged.
            if ((x & 1) == 0 && (y & 1) == 0) {
                p.planes[1][(y / 2) * p.strides[1] + x / 2] = c.u;
                p.planes[2][(y / 2) * p.strides[2] + x / 2] = c.v;
            }
        }
    }
}

void draw_wide_picture(const CWidePlanarPicture &p, uint32_t code)
{
    // Rounded up, so an odd last column or row still has a chroma sample.
    const int chroma_width = (p.width + 1) / 2;
    const int chroma_height = (p.height + 1) / 2;
    std::vector<uint8_t> planes[3] = {
        std::vector<uint8_t>(static_cast<size_t>(p.width * p.height)),
        std::vector<uint8_t>(static_cast<size_t>(chroma_width * chroma_height)),
        std::vector<uint8_t>(static_cast<size_t>(chroma_width * chroma_height))};
    const CPlanarPicture narrow{{planes[0].data(), planes[1].data(), planes[2].data()},
                                {p.width, chroma_width, chroma_width},
                                p.width,
                                p.height};
    draw_picture(narrow, code);
    // The depth must be at least 8. For 10 bits the shift is 2, and luma 235 becomes 940.
    const int shift = p.bit_depth - 8;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? p.width : chroma_width;
        const int height = plane == 0 ? p.height : chroma_height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                p.planes[plane][y * p.strides[plane] + x] =
                    static_cast<uint16_t>(planes[plane][y * width + x] << shift);
            }
        }
    }
}

} // namespace synthetic_media
