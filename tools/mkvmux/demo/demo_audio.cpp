// The demo's audio tracks: the synthetic tone through each audio encoder.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_stream.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/input_error.h"
#include "tools/synthetic_media/audio_encoders.h"

namespace {

namespace media = synthetic_media;

constexpr int kBitsPerSample = 16;
constexpr size_t kFlacStreamHeadSize = 42; // "fLaC", block header, 34-byte STREAMINFO
constexpr size_t kFlacBlockHeaderOffset = 4;
constexpr uint8_t kFlacLastBlockFlag = 0x80;
constexpr int kAdpcmBlockAlign = 1024;
constexpr int kAdpcmBitsPerSample = 4;

HostCodecContext audio_codec(uint32_t codec_id, int32_t sample_format)
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_AUDIO;
    codec.codec_id = codec_id;
    codec.sample_rate = kDemoSampleRate;
    codec.channels = kDemoChannels;
    codec.sample_format = sample_format;
    return codec;
}

std::string description(const std::string &codec_name)
{
    return codec_name + " " + std::to_string(kDemoSampleRate) + " Hz " +
           std::to_string(kDemoChannels) + " ch";
}

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_vorbis()
{
    return demo_track(audio_codec(HOST_CODEC_VORBIS, kSampleFormatNone),
                      media::encode_vorbis(demo_audio()), description("Vorbis"));
}

std::unique_ptr<CMemoryTrack> encode_demo_opus()
{
    return demo_track(audio_codec(HOST_CODEC_OPUS, kSampleFormatNone),
                      media::encode_opus(demo_audio()), description("Opus"));
}

// The configuration is the "fLaC" marker and STREAMINFO alone, marked as the
// last metadata block, as a FLAC reader hands it over.
std::unique_ptr<CMemoryTrack> encode_demo_flac()
{
    media::CEncodedStream stream = media::encode_flac(demo_audio());
    if (stream.config.size() < kFlacStreamHeadSize) {
        throw CInputError("the FLAC encoder gave no STREAMINFO");
    }
    stream.config.resize(kFlacStreamHeadSize);
    stream.config[kFlacBlockHeaderOffset] |= kFlacLastBlockFlag;
    HostCodecContext codec = audio_codec(HOST_CODEC_FLAC, HOST_SAMPLE_FORMAT_S16);
    codec.coded_bit_depth = kBitsPerSample;
    return demo_track(codec, stream, description("FLAC"));
}

// WAVE format 0x11 (the "A_MS/ACM" path), the plug-in looking the tag up; as
// many whole blocks as the demo's length holds.
std::unique_ptr<CMemoryTrack> encode_demo_adpcm()
{
    media::CAudioSpec wanted = demo_audio();
    const media::CAdpcmLayout layout = media::ima_adpcm_layout(wanted, kAdpcmBlockAlign);
    wanted.samples -= wanted.samples % layout.samples_per_block;
    HostCodecContext codec = audio_codec(HOST_CODEC_ADPCM_IMA_WAV, HOST_SAMPLE_FORMAT_S16);
    codec.codec_tag = 0;
    codec.block_align = layout.block_align;
    codec.frame_size = layout.samples_per_block;
    codec.coded_bit_depth = kAdpcmBitsPerSample;
    codec.bit_rate = layout.bytes_per_second * 8;
    return demo_track(codec, media::encode_ima_adpcm(wanted, layout), description("IMA ADPCM"));
}
