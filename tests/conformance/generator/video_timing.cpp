/*
 * Computes a frame's number and time for streams that may start late: with start_ms 2000 at 25
 * frames per second, frame 3 has the number 53.
 */
#include "tests/conformance/generator/video_encoders.h"

namespace conformance {

uint32_t frame_code(const VideoSpec &spec, int n)
{
    // Multiplying first keeps starts below one second: 500 ms at 30 frames per second adds 15, not
    // 0.
    return static_cast<uint32_t>(spec.start_ms * spec.fps / 1000 + n);
}

int64_t frame_pts_ms(const VideoSpec &spec, int n)
{
    return spec.start_ms + to_ms(n, spec.fps);
}

} // namespace conformance
