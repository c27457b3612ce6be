/*
 * Encodes the synthetic tone with libvorbis at a fixed quality and stores the three Vorbis
 * headers, each behind its length, as the stream's configuration. The headers are taken before any
 * audio goes in. Samples are then submitted in chunks, and finished packets are drained after each
 * chunk and once more after the end is signalled. A running granule position, kept by the caller
 * across drains, links each packet's start to the end of the one before.
 */
#include <algorithm>
#include <stdexcept>

#include <vorbis/vorbisenc.h>

#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/synthetic_sound.h"

namespace synthetic_media {
namespace {

constexpr float vorbis_quality = 0.3f;
constexpr int analysis_chunk = 1024;

// libvorbis state, released in reverse order of creation.
struct CVorbisEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    explicit CVorbisEncoder(const CAudioSpec &wanted)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, wanted.channels, wanted.sample_rate, vorbis_quality) !=
            0) {
            // The destructor does not run when a constructor throws, so the info has to be
            // released here.
            vorbis_info_clear(&info);
            throw std::runtime_error("libvorbis: unsupported rate or channel count");
        }
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
    }
    ~CVorbisEncoder()
    {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The libvorbis structures point to one another, so a copy would refer to the original's
    // members and release them twice.
    CVorbisEncoder(const CVorbisEncoder &) = delete;
    CVorbisEncoder &operator=(const CVorbisEncoder &) = delete;
};

void append_header(std::vector<uint8_t> &config, const ogg_packet &header)
{
    const auto size = static_cast<size_t>(header.bytes);
    // The length is two bytes, high byte first, unlike the little-endian fields inside Vorbis: a
    // 30-byte header is preceded by 00 1E. A header must therefore stay below 65536 bytes.
    config.push_back(static_cast<uint8_t>(size >> 8));
    config.push_back(static_cast<uint8_t>(size));
    config.insert(config.end(), header.packet, header.packet + size);
}

// Moves the finished packets out of the encoder; a packet starts where the
// previous one's granule position ended.
void drain(CVorbisEncoder &enc, const CAudioSpec &wanted, int64_t &granule, CEncodedStream &out)
{
    ogg_packet op;
    while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
        vorbis_analysis(&enc.block, nullptr);
        vorbis_bitrate_addblock(&enc.block);
        while (vorbis_bitrate_flushpacket(&enc.dsp, &op) == 1) {
            // A negative granule position means that the packet carries none; it then gets an
            // empty range and the next packet starts at the same place.
            const int64_t end = op.granulepos >= 0 ? op.granulepos : granule;
            CEncodedPacket packet = sample_packet(wanted, granule, end);
            // The packet's memory belongs to libvorbis and is reused, so the bytes are copied
            // before the next call.
            packet.data.assign(op.packet, op.packet + op.bytes);
            out.packets.push_back(std::move(packet));
            granule = end;
        }
    }
}

} // namespace

CEncodedStream encode_vorbis(const CAudioSpec &wanted)
{
    CVorbisEncoder enc(wanted);
    ogg_packet identification, comments, setup;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &setup);
    CEncodedStream out;
    append_header(out.config, identification);
    append_header(out.config, comments);
    append_header(out.config, setup);

    int64_t granule = 0;
    for (int64_t done = 0; done < wanted.samples;) {
        const int count =
            static_cast<int>(std::min<int64_t>(analysis_chunk, wanted.samples - done));
        float **buffer = vorbis_analysis_buffer(&enc.dsp, count);
        for (int c = 0; c < wanted.channels; ++c) {
            for (int i = 0; i < count; ++i) {
                buffer[c][i] = tone_sample(wanted, done + i, c);
            }
        }
        vorbis_analysis_wrote(&enc.dsp, count);
        done += count;
        drain(enc, wanted, granule, out);
    }
    // A count of 0 tells libvorbis that the sound has ended; without it the last buffered samples
    // would never come out as packets.
    vorbis_analysis_wrote(&enc.dsp, 0);
    drain(enc, wanted, granule, out);
    return out;
}

} // namespace synthetic_media
