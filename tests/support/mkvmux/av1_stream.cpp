// AV1 fixtures from libaom, in its real-time mode at its fastest setting so
// that a few frames take a moment: one temporal unit per frame.
#include <stdexcept>

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>

#include "tests/support/mkvmux/encoded_streams.h"

namespace mkvmux_test {

namespace {

constexpr int kFastest = 10;

// Owns one libaom encoder context from constructor to destructor. Copying is disabled because two
// copies would destroy the same context. Feed pictures through encode() in order, then drain it
// with null images.
class CAv1Encoder {
  public:
    CAv1Encoder(const CClipSpec &clip, bool timing)
    {
        aom_codec_enc_cfg_t config;
        if (aom_codec_enc_config_default(aom_codec_av1_cx(), &config, AOM_USAGE_REALTIME) !=
            AOM_CODEC_OK) {
            throw std::runtime_error("libaom: no configuration");
        }
        config.g_w = kFixtureWidth;
        config.g_h = kFixtureHeight;
        // The time base is the inverse of the frame rate: at 30/1 fps a tick is 1/30 s, so a
        // timestamp is simply the frame number and each frame lasts 1 tick.
        config.g_timebase.num = static_cast<int>(clip.fps_den);
        config.g_timebase.den = static_cast<int>(clip.fps_num);
        config.g_threads = 1;
        config.g_lag_in_frames = 0;
        config.kf_max_dist = static_cast<unsigned>(clip.key_interval);
        config.rc_target_bitrate = 300;
        if (aom_codec_enc_init(&codec_, aom_codec_av1_cx(), &config, 0) != AOM_CODEC_OK) {
            throw std::runtime_error("libaom: the encoder does not open");
        }
        aom_codec_control(&codec_, AOME_SET_CPUUSED, kFastest);
        if (timing) {
            aom_codec_control(&codec_, AV1E_SET_TIMING_INFO_TYPE, AOM_TIMING_EQUAL);
        }
    }
    ~CAv1Encoder() { aom_codec_destroy(&codec_); }
    CAv1Encoder(const CAv1Encoder &) = delete;
    CAv1Encoder &operator=(const CAv1Encoder &) = delete;

    // Returns whether this call yielded at least one frame, which is what ends the draining loop.
    // A null image asks for the frames still held back.
    bool encode(aom_image_t *image, int64_t pts, CEncodedFrames &out)
    {
        if (aom_codec_encode(&codec_, image, pts, 1, 0) != AOM_CODEC_OK) {
            throw std::runtime_error("libaom: encoding failed");
        }
        bool any = false;
        // Must start as null for each round of output; libaom advances it from packet to packet.
        aom_codec_iter_t iterator = nullptr;
        while (const aom_codec_cx_pkt_t *packet = aom_codec_get_cx_data(&codec_, &iterator)) {
            if (packet->kind != AOM_CODEC_CX_FRAME_PKT) {
                continue;
            }
            const auto *data = static_cast<const uint8_t *>(packet->data.frame.buf);
            // The packet's memory belongs to the encoder and lasts only until its next call, hence
            // the copy. The three vectors grow together, so one index serves them all.
            out.frames.emplace_back(data, data + packet->data.frame.sz);
            out.pts.push_back(packet->data.frame.pts);
            out.keys.push_back((packet->data.frame.flags & AOM_FRAME_IS_KEY) != 0);
            any = true;
        }
        return any;
    }

  private:
    aom_codec_ctx_t codec_{};
};

} // namespace

CEncodedFrames encode_av1(const CClipSpec &clip, bool timing)
{
    CAv1Encoder encoder(clip, timing);
    CEncodedFrames out;
    for (int frame = 0; frame < clip.frames; ++frame) {
        std::vector<uint8_t> planes = fixture_picture(frame);
        aom_image_t image;
        // The image only points into `planes`, which must outlive the encode() call. An alignment
        // of 1 means rows without padding, as the planes are packed.
        aom_img_wrap(&image, AOM_IMG_FMT_I420, kFixtureWidth, kFixtureHeight, 1, planes.data());
        encoder.encode(&image, frame, out);
    }
    while (encoder.encode(nullptr, clip.frames, out)) {
    }
    return out;
}

} // namespace mkvmux_test
