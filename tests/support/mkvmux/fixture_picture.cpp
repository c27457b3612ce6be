// The fixtures' frames: the synthetic picture of the conformance files and
// the demo, which spells its frame number.
#include "tests/support/mkvmux/encoded_streams.h"
#include "tools/synthetic_media/synthetic_picture.h"

namespace mkvmux_test {

std::vector<uint8_t> fixture_picture(int frame)
{
    constexpr int kLuma = kFixtureWidth * kFixtureHeight;
    std::vector<uint8_t> planes(static_cast<size_t>(kLuma * 3 / 2));
    const synthetic_media::CPlanarPicture picture{
        {planes.data(), planes.data() + kLuma, planes.data() + kLuma * 5 / 4},
        {kFixtureWidth, kFixtureWidth / 2, kFixtureWidth / 2},
        kFixtureWidth,
        kFixtureHeight};
    synthetic_media::draw_picture(picture, static_cast<uint32_t>(frame));
    return planes;
}

} // namespace mkvmux_test
