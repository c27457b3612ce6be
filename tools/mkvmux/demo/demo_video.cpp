// The demo's video tracks: the synthetic picture through each video encoder.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_stream.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/synthetic_media/video_encoders.h"

namespace {

namespace media = synthetic_media;

std::unique_ptr<CMemoryTrack> video_track(uint32_t codec_id, const media::CEncodedStream &stream,
                                          const std::string &codec_name)
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_VIDEO;
    codec.codec_id = codec_id;
    codec.width = kDemoWidth;
    codec.height = kDemoHeight;
    return demo_track(codec, stream,
                      codec_name + " " + std::to_string(kDemoWidth) + "x" +
                          std::to_string(kDemoHeight));
}

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_vp8()
{
    return video_track(HOST_CODEC_VP8, media::encode_vp8(demo_video()), "VP8");
}

std::unique_ptr<CMemoryTrack> encode_demo_vp9()
{
    return video_track(HOST_CODEC_VP9, media::encode_vp9(demo_video()), "VP9");
}

// Parameter sets and packets with start codes, as an Annex-B file has them.
std::unique_ptr<CMemoryTrack> encode_demo_h264()
{
    return video_track(HOST_CODEC_H264, media::encode_h264(demo_video(), media::EH264Form::annex_b),
                       "H.264");
}

// The Sequence Header OBU as the configuration, as an IVF or OBU reader
// gives it.
std::unique_ptr<CMemoryTrack> encode_demo_av1()
{
    return video_track(HOST_CODEC_AV1,
                       media::encode_av1(demo_video(), media::EAv1Form::sequence_header), "AV1");
}

std::unique_ptr<CMemoryTrack> encode_demo_hevc()
{
    return video_track(HOST_CODEC_HEVC, media::encode_hevc(demo_video()), "HEVC");
}
