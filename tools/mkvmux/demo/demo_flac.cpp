// The demo's FLAC track, encoded with libFLAC into memory: the "fLaC" marker
// and STREAMINFO are the configuration, every frame is one packet.
#include <FLAC/stream_encoder.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/media_time.h"

namespace {

constexpr unsigned kBitsPerSample = 16;
constexpr unsigned kCompressionLevel = 5;
constexpr size_t kStreamHeadSize = 42; // "fLaC", block header, 34-byte STREAMINFO
// The marker fills bytes 0 to 3, so byte 4 opens the block header; its top bit is the last-block
// flag.
constexpr size_t kBlockHeaderOffset = 4;
constexpr uint8_t kLastBlockFlag = 0x80;

struct CFlacOutput {
    std::vector<uint8_t> head;
    CMemoryTrack *track = nullptr;
    // Samples per channel in the frames stored so far, which is also where the next frame starts.
    int64_t samples = 0;
};

FLAC__StreamEncoderWriteStatus write_output(const FLAC__StreamEncoder *, const FLAC__byte buffer[],
                                            size_t bytes, uint32_t samples, uint32_t,
                                            void *client_data)
{
    auto *output = static_cast<CFlacOutput *>(client_data);
    // libFLAC passes a sample count of zero with metadata and the frame's own count with audio, so
    // this test parts the head from the packets.
    if (samples == 0) {
        output->head.insert(output->head.end(), buffer, buffer + bytes);
    } else {
        // Both ends come from the running total, so a frame starts at the millisecond where the
        // one before ended and rounding errors do not add up.
        const int64_t start = samples_to_ms(output->samples, kDemoSampleRate);
        output->samples += samples;
        const int64_t end = samples_to_ms(output->samples, kDemoSampleRate);
        output->track->add_packet(buffer, bytes, start, end - start, true);
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_flac()
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_AUDIO;
    codec.codec_id = HOST_CODEC_FLAC;
    codec.sample_rate = kDemoSampleRate;
    codec.channels = kDemoChannels;
    codec.coded_bit_depth = kBitsPerSample;
    codec.sample_format = HOST_SAMPLE_FORMAT_S16;
    // A track takes its configuration when constructed, but that arrives through the same callback
    // as the frames, so the frames wait in this scratch track.
    auto frames = std::make_unique<CMemoryTrack>(codec, std::vector<uint8_t>(), "");
    CFlacOutput output;
    output.track = frames.get();

    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr) {
        throw CInputError("the FLAC encoder cannot start");
    }
    FLAC__stream_encoder_set_channels(encoder, kDemoChannels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, kBitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, kDemoSampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, kCompressionLevel);
    // With no seek callback STREAMINFO is not rewritten after encoding, so its sample total is set
    // here: 48000 * 3 = 144000.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, kDemoSamples);
    bool ok = FLAC__stream_encoder_init_stream(encoder, write_output, nullptr, nullptr, nullptr,
                                               &output) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (ok) {
        const std::vector<int16_t> sound = demo_sound();
        // libFLAC reads every sample as 32 bits wide, even at 16 bits per sample. The count passed
        // below is per channel, half the vector's size.
        std::vector<FLAC__int32> samples(sound.begin(), sound.end());
        ok = FLAC__stream_encoder_process_interleaved(encoder, samples.data(), kDemoSamples) != 0;
        // Finishing sends the last, partly filled block through write_output. It stands left of &&
        // so that it runs even after a failed process call.
        ok = FLAC__stream_encoder_finish(encoder) != 0 && ok;
    }
    // Deleted before the check below, so that its throw does not leak the encoder.
    FLAC__stream_encoder_delete(encoder);
    if (!ok || output.head.size() < kStreamHeadSize) {
        throw CInputError("FLAC encoding failed");
    }
    // Keep the marker and STREAMINFO only, marked as the last block.
    std::vector<uint8_t> head(output.head.begin(), output.head.begin() + kStreamHeadSize);
    // The cut drops the metadata blocks after STREAMINFO, which therefore has to carry the
    // last-block flag itself.
    head[kBlockHeaderOffset] |= kLastBlockFlag;
    auto track = std::make_unique<CMemoryTrack>(codec, std::move(head), "FLAC 48000 Hz 2 ch");
    CInputPacket packet;
    while (frames->next_packet(packet)) {
        track->add_packet(packet.data, static_cast<size_t>(packet.size), packet.pts_ms,
                          packet.duration_ms, true);
    }
    return track;
}
