// The picture every synthetic video shows: colour bars on top, a
// square that moves from frame to frame in the middle, and a band of black
// and white cells at the bottom that spells the frame's number on the
// time line, so a reader's decoded frame can be checked for what it shows.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SYNTHETIC_PICTURE_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SYNTHETIC_PICTURE_H

#include <array>
#include <cstdint>

namespace synthetic_media {

struct CRgb {
    uint8_t r, g, b;
};

// Bars from left to right across the top half.
constexpr std::array<CRgb, 4> picture_bar_colours{
    {{200, 40, 40}, {40, 180, 60}, {50, 70, 200}, {220, 220, 220}}};
// Cells of the frame-number band, most significant bit on the left.
constexpr int picture_code_bits = 16;

// Row ranges of the three parts, as [first, end) for a picture height.
inline int picture_bars_end(int height)
{
    return height / 2;
}
inline int picture_code_begin(int height)
{
    return height * 3 / 4;
}

// One 8-bit 4:2:0 picture with its three planes.
struct CPlanarPicture {
    uint8_t *planes[3];
    int strides[3];
    int width;
    int height;
};

// Draws frame number `code` (shown in the bottom band; the square's place
// follows it too).
void draw_picture(const CPlanarPicture &picture, uint32_t code);

// One 4:2:0 picture of more than 8 bits a sample, in 16-bit samples; the
// strides count samples.
struct CWidePlanarPicture {
    uint16_t *planes[3];
    int strides[3];
    int width;
    int height;
    int bit_depth;
};

// The same picture, its 8-bit samples scaled to the bit depth.
void draw_wide_picture(const CWidePlanarPicture &picture, uint32_t code);

} // namespace synthetic_media

#endif
