// Writes the streams of the colour checks into a folder, as an encoder's
// user would have them, for mkvmux to mux:
//   conformance_colour_streams FOLDER
// hdr10.hevc (HEVC 10-bit BT.2020 PQ with mastering display and content
// light level SEI), av1-pq.ivf (AV1 10-bit BT.2020 PQ with HDR metadata
// OBUs) and vp9-bt709-full.ivf (VP9 BT.709, full range): 2 s each.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

constexpr int kFrames = 60;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: conformance_colour_streams FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        mkvmux_test::write_file(folder + "/hdr10.hevc", mkvmux_test::hdr10_hevc_stream(kFrames));
        mkvmux_test::write_file(folder + "/av1-pq.ivf", mkvmux_test::av1_pq_ivf(kFrames));
        mkvmux_test::write_file(folder + "/vp9-bt709-full.ivf",
                                mkvmux_test::vp9_bt709_full_ivf(kFrames));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "conformance_colour_streams: %s\n", error.what());
        return 1;
    }
    return 0;
}
