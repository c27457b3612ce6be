// The demo's VP8 track, encoded with libvpx.
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/input_error.h"

namespace {

// In kilobits per second, the unit libvpx expects in rc_target_bitrate.
constexpr unsigned kBitRateKbps = 400;
// Whole milliseconds: exact only for a rate that divides 1000. A rate of 25 gives 40, while 30
// would give 33 and drop the third.
constexpr int64_t kFrameMs = 1000 / kDemoFrameRate;

// Owns one libvpx encoder context from construction to destruction. Copying is deleted because two
// owners would destroy the same context.
class CVpxEncoder {
  public:
    explicit CVpxEncoder(const vpx_codec_enc_cfg_t &config)
    {
        if (vpx_codec_enc_init(&codec_, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK) {
            throw CInputError("the VP8 encoder cannot start");
        }
    }
    ~CVpxEncoder() { vpx_codec_destroy(&codec_); }
    CVpxEncoder(const CVpxEncoder &) = delete;
    CVpxEncoder &operator=(const CVpxEncoder &) = delete;

    // Encodes one picture (nullptr flushes) and stores what comes out.
    void encode(vpx_image_t *image, vpx_codec_pts_t pts, CMemoryTrack &track)
    {
        // The duration of 1 is one tick of the time base, which is one picture.
        if (vpx_codec_encode(&codec_, image, pts, 1, 0, VPX_DL_REALTIME) != VPX_CODEC_OK) {
            throw CInputError(std::string("VP8 encoding failed: ") + vpx_codec_error(&codec_));
        }
        // A null iterator starts a new walk over the output. The loop must drain it, since one
        // call can yield no packet or several.
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t *packet = vpx_codec_get_cx_data(&codec_, &iterator)) {
            // libvpx can also hand out packets that hold no picture, such as statistics.
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT) {
                continue;
            }
            // pts comes back in frames, so with 40 ms a frame, picture 10 is stored at 400 ms.
            track.add_packet(static_cast<const uint8_t *>(packet->data.frame.buf),
                             packet->data.frame.sz, packet->data.frame.pts * kFrameMs, kFrameMs,
                             (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0);
        }
    }

  private:
    vpx_codec_ctx_t codec_{};
};

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_vp8()
{
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK) {
        throw CInputError("the VP8 encoder has no default configuration");
    }
    config.g_w = kDemoWidth;
    config.g_h = kDemoHeight;
    // One tick is one frame, which lets the loop below pass the bare frame number as pts.
    config.g_timebase.num = 1;
    config.g_timebase.den = kDemoFrameRate;
    config.rc_target_bitrate = kBitRateKbps;
    config.g_threads = 1;
    // No look-ahead, so the encoder does not hold pictures back to study later ones.
    config.g_lag_in_frames = 0;
    // At most one second passes between key frames.
    config.kf_max_dist = kDemoFrameRate;
    CVpxEncoder encoder(config);

    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_VIDEO;
    codec.codec_id = HOST_CODEC_VP8;
    codec.width = kDemoWidth;
    codec.height = kDemoHeight;
    auto track = std::make_unique<CMemoryTrack>(codec, std::vector<uint8_t>(), "VP8 320x240");
    for (int frame = 0; frame < kDemoFrames; ++frame) {
        std::vector<uint8_t> planes = demo_picture(frame);
        vpx_image_t image;
        // The wrapped image only points into planes, so planes must live until encode() returns.
        // Alignment 1 means rows without padding.
        vpx_img_wrap(&image, VPX_IMG_FMT_I420, kDemoWidth, kDemoHeight, 1, planes.data());
        encoder.encode(&image, frame, *track);
    }
    encoder.encode(nullptr, kDemoFrames, *track);
    return track;
}
