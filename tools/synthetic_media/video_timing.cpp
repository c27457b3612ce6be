#include "tools/synthetic_media/video_encoders.h"

namespace synthetic_media {

uint32_t frame_code(const VideoSpec &wanted, int n)
{
    return static_cast<uint32_t>(wanted.start_ms * wanted.fps / 1000 + n);
}

int64_t frame_pts_ms(const VideoSpec &wanted, int n)
{
    return wanted.start_ms + to_ms(n, wanted.fps);
}

} // namespace synthetic_media
