// Audio streams of the synthetic tone: Vorbis through libvorbis, Opus
// through libopus, FLAC through libFLAC, IMA ADPCM and PCM encoded here, and
// AAC and MP3 as valid silent frames (no encoder for either is available).
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_AUDIO_ENCODERS_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_AUDIO_ENCODERS_H

#include "tools/synthetic_media/encoded_stream.h"

namespace synthetic_media {

// A packet of the samples from position `first` up to `end`: its time and
// duration; the caller fills in the data.
CEncodedPacket sample_packet(const CAudioSpec &wanted, int64_t first, int64_t end);

// Configuration: the three Vorbis headers, each behind a 2-byte length.
CEncodedStream encode_vorbis(const CAudioSpec &wanted);
// Packets of 20 ms at 48 kHz. Configuration: the OpusHead identification
// header, channel mapping family 0 for one or two channels, else family 1
// (the surround layouts up to 7.1). The stream is padded at the end to
// cover the encoder's pre-skip.
CEncodedStream encode_opus(const CAudioSpec &wanted);
// Configuration: "fLaC" and the metadata blocks the encoder wrote.
CEncodedStream encode_flac(const CAudioSpec &wanted);
// Packets of 20 ms of interleaved signed 16-bit little-endian samples.
CEncodedStream encode_pcm_s16le(const CAudioSpec &wanted);

// IMA ADPCM in WAVE blocks of `block_align` bytes.
struct CAdpcmLayout {
    int block_align;
    int samples_per_block;
    int bytes_per_second;
};
CAdpcmLayout ima_adpcm_layout(const CAudioSpec &wanted, int block_align);
CEncodedStream encode_ima_adpcm(const CAudioSpec &wanted, const CAdpcmLayout &layout);

// AAC-LC raw frames of 1024 samples (configuration: AudioSpecificConfig).
CEncodedStream silent_aac(const CAudioSpec &wanted);
// MPEG-1 Layer III frames of 1152 samples at 128 kbit/s, no configuration.
CEncodedStream silent_mp3(const CAudioSpec &wanted);
constexpr int mp3_bit_rate = 128000;

} // namespace synthetic_media

#endif
