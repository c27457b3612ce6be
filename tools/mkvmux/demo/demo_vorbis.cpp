// The demo's Vorbis track, encoded with libvorbis; the three header packets
// (libogg packets) become the laced configuration.
#include <algorithm>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/media_time.h"

namespace {

constexpr float kQuality = 0.3f;
constexpr int kChunk = 1024;
// Maps 16-bit samples to the range -1.0 up to just under 1.0 that libvorbis expects; 8192 becomes
// 0.25.
constexpr float kSampleScale = 32768.0f;
constexpr uint8_t kLaceUnit = 255;

// Owns the four libvorbis states of one stream. Call headers() first, then encode() once, because
// encode() ends the stream.
class CVorbisEncoder {
  public:
    CVorbisEncoder()
    {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
        if (vorbis_encode_init_vbr(&info_, kDemoChannels, kDemoSampleRate, kQuality) != 0 ||
            vorbis_analysis_init(&dsp_, &info_) != 0) {
            // The destructor does not run when the constructor throws, so the states set up above
            // are cleared here.
            vorbis_comment_clear(&comment_);
            vorbis_info_clear(&info_);
            throw CInputError("the Vorbis encoder cannot start");
        }
        vorbis_block_init(&dsp_, &block_);
        // The tag must be in place before headers(), which writes the comments into the second
        // header packet.
        vorbis_comment_add_tag(&comment_, "TITLE", "mkvmux demo");
    }
    ~CVorbisEncoder()
    {
        // Cleared in reverse order of setup, since the block refers to the dsp state and that to
        // the info.
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    CVorbisEncoder(const CVorbisEncoder &) = delete;
    CVorbisEncoder &operator=(const CVorbisEncoder &) = delete;

    // 2, the first two header sizes in Xiph lacing, the three headers.
    std::vector<uint8_t> headers()
    {
        ogg_packet packets[3];
        if (vorbis_analysis_headerout(&dsp_, &comment_, &packets[0], &packets[1], &packets[2]) !=
            0) {
            throw CInputError("the Vorbis encoder gives no headers");
        }
        // The leading 2 is the number of packets less one. The third header's size is not stored,
        // being whatever remains after the first two.
        std::vector<uint8_t> config = {2};
        for (int i = 0; i < 2; ++i) {
            // A size is written as bytes of 255 and a remainder: 600 becomes 255, 255, 90. The
            // remainder ends the number, so it is written even when zero: 510 becomes 255, 255, 0.
            config.insert(config.end(), static_cast<size_t>(packets[i].bytes) / kLaceUnit,
                          kLaceUnit);
            config.push_back(static_cast<uint8_t>(packets[i].bytes % kLaceUnit));
        }
        for (const ogg_packet &packet : packets) {
            config.insert(config.end(), packet.packet, packet.packet + packet.bytes);
        }
        return config;
    }
    void encode(const std::vector<int16_t> &samples, CMemoryTrack &track)
    {
        const int frames = static_cast<int>(samples.size() / kDemoChannels);
        for (int start = 0; start < frames; start += kChunk) {
            // The 144000 samples per channel make 140 full chunks and a last one of 640.
            const int count = std::min(kChunk, frames - start);
            // libvorbis wants one float array per channel, so the loop below separates the
            // interleaved samples while scaling them.
            float **buffer = vorbis_analysis_buffer(&dsp_, count);
            for (int i = 0; i < count; ++i) {
                for (int channel = 0; channel < kDemoChannels; ++channel) {
                    buffer[channel][i] =
                        samples[static_cast<size_t>((start + i) * kDemoChannels + channel)] /
                        kSampleScale;
                }
            }
            vorbis_analysis_wrote(&dsp_, count);
            drain(track);
        }
        // A count of zero marks the end of the stream, so the drain after it also brings out the
        // final blocks.
        vorbis_analysis_wrote(&dsp_, 0);
        drain(track);
    }

  private:
    // Packets are timed from the granule position (end sample) of the one before.
    void drain(CMemoryTrack &track)
    {
        // One chunk may complete no block or several, so this runs until libvorbis needs more
        // input.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            // Packets pass through the bitrate manager even in VBR mode; the inner loop collects
            // what it releases.
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
                const int64_t start = samples_to_ms(granule_, kDemoSampleRate);
                const int64_t end = samples_to_ms(packet.granulepos, kDemoSampleRate);
                track.add_packet(packet.packet, static_cast<size_t>(packet.bytes), start,
                                 end - start, true);
                // The next packet starts where this one ends, so the track has no gaps between
                // packets. The value must outlast the call, as drain() runs once per chunk.
                granule_ = packet.granulepos;
            }
        }
    }
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    int64_t granule_ = 0;
};

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_vorbis()
{
    CVorbisEncoder encoder;
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_AUDIO;
    codec.codec_id = HOST_CODEC_VORBIS;
    codec.sample_rate = kDemoSampleRate;
    codec.channels = kDemoChannels;
    codec.sample_format = kSampleFormatNone;
    // The headers are taken here because the track needs its configuration when constructed,
    // before encode() adds any packet.
    auto track = std::make_unique<CMemoryTrack>(codec, encoder.headers(), "Vorbis 48000 Hz 2 ch");
    encoder.encode(demo_sound(), *track);
    return track;
}
