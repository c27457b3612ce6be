/*
 * Encodes the synthetic tone with libopus into 20 ms packets and builds the matching OpusHead as
 * the stream's configuration. The encoder is created first because it fills in the stream counts
 * and channel mapping that both the header and the packet buffer size depend on. Its lookahead is
 * then read and written to the header as pre-skip, and the same number lengthens the encoded
 * range. Any libopus failure ends the run with an exception.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <opus_multistream.h>

#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/synthetic_sound.h"

namespace synthetic_media {
namespace {

constexpr int opus_rate = 48000;
constexpr int frame_samples = 960; // 20 ms
constexpr int max_packet_bytes_per_stream = 1275;
constexpr int family_mono_stereo = 0;
constexpr int family_surround = 1;
constexpr int max_family_0_channels = 2;
constexpr char opus_head_magic[] = "OpusHead";
constexpr uint8_t opus_head_version = 1;

struct CEncoderCloser {
    void operator()(OpusMSEncoder *encoder) const { opus_multistream_encoder_destroy(encoder); }
};

// Writes the lowest byte first: 48000 (0xBB80) in 4 bytes becomes 80 BB 00 00.
void append_le(std::vector<uint8_t> &to, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        to.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

struct CLayout {
    int family;
    int streams;
    int coupled;
    unsigned char mapping[255];
};

std::vector<uint8_t> opus_head(const CAudioSpec &wanted, int pre_skip, const CLayout &layout)
{
    // The - 1 leaves out the string's terminating zero, which is not part of the header.
    std::vector<uint8_t> head(opus_head_magic, opus_head_magic + sizeof opus_head_magic - 1);
    head.push_back(opus_head_version);
    head.push_back(static_cast<uint8_t>(wanted.channels));
    append_le(head, static_cast<uint32_t>(pre_skip), 2);
    append_le(head, static_cast<uint32_t>(wanted.sample_rate), 4);
    append_le(head, 0, 2); // output gain
    head.push_back(static_cast<uint8_t>(layout.family));
    // Family 0 implies its mapping, so the header stops at 19 bytes; otherwise the stream counts
    // and one mapping byte per channel follow.
    if (layout.family != family_mono_stereo) {
        head.push_back(static_cast<uint8_t>(layout.streams));
        head.push_back(static_cast<uint8_t>(layout.coupled));
        head.insert(head.end(), layout.mapping, layout.mapping + wanted.channels);
    }
    return head;
}

} // namespace

CEncodedStream encode_opus(const CAudioSpec &wanted)
{
    if (wanted.sample_rate != opus_rate) {
        throw std::runtime_error("libopus: the synthetic streams are encoded at 48 kHz");
    }
    CLayout layout{};
    // Family 0 covers mono and stereo only; more channels need the surround family and its
    // explicit mapping.
    layout.family = wanted.channels <= max_family_0_channels ? family_mono_stereo : family_surround;
    int status = OPUS_OK;
    std::unique_ptr<OpusMSEncoder, CEncoderCloser> encoder(opus_multistream_surround_encoder_create(
        opus_rate, wanted.channels, layout.family, &layout.streams, &layout.coupled, layout.mapping,
        OPUS_APPLICATION_AUDIO, &status));
    if (!encoder || status != OPUS_OK) {
        throw std::runtime_error(std::string("libopus: ") + opus_strerror(status));
    }
    opus_int32 pre_skip = 0;
    if (opus_multistream_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&pre_skip)) != OPUS_OK) {
        throw std::runtime_error("libopus: no lookahead");
    }

    CEncodedStream out;
    out.config = opus_head(wanted, pre_skip, layout);
    std::vector<float> pcm(static_cast<size_t>(frame_samples * wanted.channels));
    std::vector<unsigned char> packet(
        static_cast<size_t>(max_packet_bytes_per_stream * layout.streams));
    // The decoder drops the first pre_skip samples: the frames cover them too,
    // and the last frame ends where the tone does (the rest is padding).
    const int64_t total = wanted.samples + pre_skip;
    // With 48000 samples and a pre-skip of 312, total is 48312 and 51 frames are made; the last
    // one is all silence and its packet range covers just 312 samples.
    for (int64_t at = 0; at < total; at += frame_samples) {
        for (int i = 0; i < frame_samples; ++i) {
            for (int c = 0; c < wanted.channels; ++c) {
                // Samples are interleaved by channel, and libopus always gets a full frame, so
                // positions past the tone are filled with zeros.
                pcm[static_cast<size_t>(i * wanted.channels + c)] =
                    at + i < wanted.samples ? tone_sample(wanted, at + i, c) : 0.0f;
            }
        }
        const int size =
            opus_multistream_encode_float(encoder.get(), pcm.data(), frame_samples, packet.data(),
                                          static_cast<opus_int32>(packet.size()));
        // A negative size is a libopus error code, so it must be caught before it is used as a
        // length below.
        if (size < 0) {
            throw std::runtime_error(std::string("libopus: ") + opus_strerror(size));
        }
        CEncodedPacket p = sample_packet(wanted, at, std::min<int64_t>(at + frame_samples, total));
        p.data.assign(packet.begin(), packet.begin() + size);
        out.packets.push_back(std::move(p));
    }
    return out;
}

} // namespace synthetic_media
