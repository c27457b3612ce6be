// The demo's subtitle tracks: a cue a second, as plain text and as SSA/ASS
// dialogue lines with an override tag.
#include <string>
#include <vector>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_stream.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/synthetic_media/subtitle_streams.h"

namespace {

namespace media = synthetic_media;

constexpr int64_t kCueMs = 1000;

HostCodecContext subtitle_codec(uint32_t codec_id)
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_SUBTITLE;
    codec.codec_id = codec_id;
    return codec;
}

// One cue for every second of the demo, its text made from the second's
// number (counted from 1).
template <typename Text> std::vector<media::CCue> cues(Text text)
{
    std::vector<media::CCue> made;
    for (int second = 0; second < kDemoSeconds; ++second) {
        made.push_back({second * kCueMs, (second + 1) * kCueMs, text(second + 1)});
    }
    return made;
}

} // namespace

std::unique_ptr<CMemoryTrack> make_demo_srt()
{
    const std::vector<media::CCue> lines = cues([](int second) {
        return "mkvmux demo\nsecond " + std::to_string(second) + " of " +
               std::to_string(kDemoSeconds);
    });
    return demo_track(subtitle_codec(HOST_CODEC_TEXT), media::text_subtitles(lines), "SRT text");
}

std::unique_ptr<CMemoryTrack> make_demo_ssa()
{
    const std::vector<media::CCue> lines =
        cues([](int second) { return "{\\b1}Styled{\\b0} line " + std::to_string(second); });
    return demo_track(subtitle_codec(HOST_CODEC_SSA), media::ass_subtitles(lines), "SSA/ASS text");
}
