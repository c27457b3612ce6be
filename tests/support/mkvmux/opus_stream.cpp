// Ogg Opus fixtures from libopus: a tone per channel in 20 ms packets.
#include <cmath>
#include <stdexcept>

#include <opus/opus.h>
#include <opus/opus_multistream.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace mkvmux_test {

namespace {

constexpr int kRate = 48000;
// 20 ms at 48 kHz: 48000 * 0.02.
constexpr int kFrameSamples = 960;
constexpr int kMaxPacket = 4000;
constexpr int kMaxFamilyZeroChannels = 2;

struct CEncoder {
    explicit CEncoder(int channel_count) : channels(channel_count)
    {
        int error = 0;
        // Mono and stereo use a single stream, coupled only for stereo: coupled is 0 for one
        // channel and 1 for two. With more channels libopus chooses streams, coupled and mapping
        // itself, and head() must repeat those values for a decoder to put the channels back.
        if (channels <= kMaxFamilyZeroChannels) {
            streams = 1;
            coupled = channels - 1;
            mapping[0] = 0;
            mapping[1] = 1;
            encoder = opus_multistream_encoder_create(kRate, channels, 1, coupled, mapping,
                                                      OPUS_APPLICATION_AUDIO, &error);
        } else {
            encoder = opus_multistream_surround_encoder_create(
                kRate, channels, 1, &streams, &coupled, mapping, OPUS_APPLICATION_AUDIO, &error);
        }
        if (encoder == nullptr || error != OPUS_OK) {
            throw std::runtime_error("libopus: the encoder does not open");
        }
        opus_int32 lookahead = 0;
        opus_multistream_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
        // The encoder's delay in samples at kRate. A decoder drops this many from the start, so
        // the head has to announce it.
        pre_skip = static_cast<uint32_t>(lookahead);
    }
    ~CEncoder() { opus_multistream_encoder_destroy(encoder); }
    CEncoder(const CEncoder &) = delete;
    CEncoder &operator=(const CEncoder &) = delete;

    // Builds the identification header from what the constructor settled. It takes 19 bytes for
    // one or two channels; above that the mapping table follows, so six channels give 19 + 2 + 6 =
    // 27.
    Bytes head() const
    {
        Bytes out = text_bytes("OpusHead");
        out.push_back(1);
        out.push_back(static_cast<uint8_t>(channels));
        put_le16(out, pre_skip);
        put_le32(out, kRate);
        put_le16(out, 0);
        const bool surround = channels > kMaxFamilyZeroChannels;
        out.push_back(surround ? 1 : 0);
        if (surround) {
            out.push_back(static_cast<uint8_t>(streams));
            out.push_back(static_cast<uint8_t>(coupled));
            out.insert(out.end(), mapping, mapping + channels);
        }
        return out;
    }

    int channels;
    int streams = 0;
    int coupled = 0;
    unsigned char mapping[256] = {};
    uint32_t pre_skip = 0;
    OpusMSEncoder *encoder = nullptr;
};

} // namespace

COggOpus encode_ogg_opus(const COpusSpec &clip)
{
    CEncoder encoder(clip.channels);
    COggOpus out;
    out.head = encoder.head();
    out.pre_skip = encoder.pre_skip;
    COggPages pages(clip.serial);
    pages.header(out.head);
    Bytes tags = text_bytes("OpusTags");
    // The length of the vendor string below; the two must change together.
    put_le32(tags, 7);
    const Bytes vendor = text_bytes("mkvmux1");
    tags.insert(tags.end(), vendor.begin(), vendor.end());
    put_le32(tags, static_cast<uint32_t>(clip.comments.size()));
    for (const std::string &entry : clip.comments) {
        put_le32(tags, static_cast<uint32_t>(entry.size()));
        tags.insert(tags.end(), entry.begin(), entry.end());
    }
    pages.header(tags);
    // The pre-skip's samples are decoded and discarded: they are coded too.
    const int64_t coded = out.pre_skip + clip.samples;
    // Rounds up to whole packets. With a pre-skip of 312 and 48000 samples, coded is 48312, which
    // takes 51 packets, as 50 hold only 48000.
    const int64_t count = (coded + kFrameSamples - 1) / kFrameSamples;
    std::vector<float> pcm(static_cast<size_t>(kFrameSamples * clip.channels));
    unsigned char packet[kMaxPacket];
    for (int64_t n = 0; n < count; ++n) {
        for (int i = 0; i < kFrameSamples; ++i) {
            for (int c = 0; c < clip.channels; ++c) {
                // Time runs on from the start of the clip, so the sine continues smoothly across
                // packets. Channel 0 is at 220 Hz and each further one 110 Hz higher, which makes
                // swapped channels noticeable.
                const double t = static_cast<double>(n * kFrameSamples + i) / kRate;
                pcm[static_cast<size_t>(i * clip.channels + c)] =
                    0.3f * static_cast<float>(std::sin(2 * M_PI * (220.0 + 110.0 * c) * t));
            }
        }
        const int size = opus_multistream_encode_float(encoder.encoder, pcm.data(), kFrameSamples,
                                                       packet, kMaxPacket);
        if (size < 0) {
            throw std::runtime_error("libopus: encoding failed");
        }
        const bool last = n + 1 == count;
        // A granule position is the sample count at the packet's end, pre-skip included. The last
        // one states the true end instead of the packet's: in the example above 48312, not 48960,
        // so a decoder trims the 648 surplus samples.
        const int64_t granule = last ? coded : (n + 1) * kFrameSamples;
        pages.packet(Bytes(packet, packet + size), granule, last);
    }
    out.packets = static_cast<size_t>(count);
    out.file = pages.bytes();
    out.page_offsets = pages.page_offsets();
    return out;
}

} // namespace mkvmux_test
