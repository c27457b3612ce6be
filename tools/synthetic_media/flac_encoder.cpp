/*
 * Encodes the synthetic tone to FLAC, taking libFLAC's output through a write callback instead of
 * a file. Samples go in as interleaved chunks, and the callback sorts what comes out into stream
 * head and frames, timing each frame by a running sample position. No seek or metadata callback is
 * given, so the head stays as first written.
 */
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <FLAC/stream_encoder.h>

#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/synthetic_sound.h"

namespace synthetic_media {
namespace {

constexpr unsigned flac_bits_per_sample = 16;
constexpr unsigned flac_compression_level = 5;
// Samples per channel in one call. libFLAC gathers its own blocks, so this does not set the frame
// size.
constexpr int64_t process_chunk = 4096;

struct CEncoderCloser {
    void operator()(FLAC__StreamEncoder *encoder) const { FLAC__stream_encoder_delete(encoder); }
};

// The encoder's output: everything before the first frame is the stream
// head (the configuration); every later call is one frame.
struct CFlacSink {
    // Not owned; the specification must outlive the encoding.
    const CAudioSpec *wanted;
    CEncodedStream out;
    int64_t position = 0;
};

FLAC__StreamEncoderWriteStatus write_bytes(const FLAC__StreamEncoder *, const FLAC__byte buffer[],
                                           size_t bytes, uint32_t samples, uint32_t, void *client)
{
    auto *sink = static_cast<CFlacSink *>(client);
    // libFLAC reports 0 samples for the signature and metadata blocks.
    if (samples == 0 && sink->out.packets.empty()) {
        sink->out.config.insert(sink->out.config.end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    const CAudioSpec &wanted = *sink->wanted;
    // The sample count is per channel, so the position is too: 4096 samples from 0 at 44100 Hz
    // last 92 ms.
    CEncodedPacket packet = sample_packet(wanted, sink->position, sink->position + samples);
    sink->position += samples;
    packet.data.assign(buffer, buffer + bytes);
    sink->out.packets.push_back(std::move(packet));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

} // namespace

CEncodedStream encode_flac(const CAudioSpec &wanted)
{
    std::unique_ptr<FLAC__StreamEncoder, CEncoderCloser> encoder(FLAC__stream_encoder_new());
    if (!encoder) {
        throw std::runtime_error("libFLAC: no encoder");
    }
    FLAC__StreamEncoder *e = encoder.get();
    FLAC__stream_encoder_set_channels(e, static_cast<uint32_t>(wanted.channels));
    FLAC__stream_encoder_set_bits_per_sample(e, flac_bits_per_sample);
    FLAC__stream_encoder_set_sample_rate(e, static_cast<uint32_t>(wanted.sample_rate));
    FLAC__stream_encoder_set_compression_level(e, flac_compression_level);
    FLAC__stream_encoder_set_total_samples_estimate(e, static_cast<FLAC__uint64>(wanted.samples));
    CFlacSink sink{&wanted, {}, 0};
    if (FLAC__stream_encoder_init_stream(e, write_bytes, nullptr, nullptr, nullptr, &sink) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        throw std::runtime_error("libFLAC: encoder not initialised");
    }

    std::vector<FLAC__int32> samples;
    for (int64_t done = 0; done < wanted.samples;) {
        // The last chunk is shorter: 176400 samples make 43 full chunks and one of 272.
        const int64_t count = std::min(process_chunk, wanted.samples - done);
        samples.clear();
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < wanted.channels; ++c) {
                samples.push_back(tone_sample_s16(wanted, done + i, c));
            }
        }
        if (!FLAC__stream_encoder_process_interleaved(e, samples.data(),
                                                      static_cast<uint32_t>(count))) {
            throw std::runtime_error("libFLAC: encode failed");
        }
        done += count;
    }
    // Finishing encodes the samples still buffered and passes them to write_bytes(), so the sink
    // is complete only after it.
    if (!FLAC__stream_encoder_finish(e)) {
        throw std::runtime_error("libFLAC: finish failed");
    }
    // A member of a local isn't moved implicitly; without the move all packets would be copied.
    return std::move(sink.out);
}

} // namespace synthetic_media
