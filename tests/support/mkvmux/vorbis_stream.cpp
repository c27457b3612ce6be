// Ogg Vorbis fixtures from libvorbis, paged by libogg as an encoder's
// muxer pages them.
#include <cmath>
#include <stdexcept>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "tests/support/mkvmux/encoded_streams.h"

namespace mkvmux_test {

namespace {

constexpr int kChunk = 1024;
constexpr float kQuality = 0.3f;
constexpr int kSerial = 2024;

// The constructor sets the libvorbis objects up in the order they depend on each other (info, then
// dsp, then block), and the destructor clears them in reverse. Copying is deleted because two
// copies would clear the same state.
struct CVorbisEncoder {
    CVorbisEncoder(int rate, int channels)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, channels, rate, kQuality) != 0) {
            // A constructor that throws gets no destructor call, so info is cleared by hand; the
            // other three are not set up yet.
            vorbis_info_clear(&info);
            throw std::runtime_error("libvorbis: the encoder does not open");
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
    CVorbisEncoder(const CVorbisEncoder &) = delete;
    CVorbisEncoder &operator=(const CVorbisEncoder &) = delete;

    // Takes what the encoder has made into pages, granule positions
    // lowered by start_trim.
    void drain(COggPages &pages, int64_t start_trim)
    {
        // A call can yield several blocks and a block several packets, so both loops run until
        // libvorbis has nothing ready. With start_trim 312, a packet at granule position 1024 goes
        // out at 712.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                pages.packet(Bytes(packet.packet, packet.packet + packet.bytes),
                             packet.granulepos - start_trim, packet.e_o_s != 0);
            }
        }
    }

    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
};

Bytes vorbis_stream(int64_t samples, int rate, int channels, int64_t start_trim,
                    const std::vector<std::string> &comments)
{
    CVorbisEncoder encoder(rate, channels);
    for (const std::string &entry : comments) {
        // Has to come before the header call below, which builds the comment packet from this
        // list.
        vorbis_comment_add(&encoder.comment, entry.c_str());
    }
    COggPages pages(kSerial);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &headers[0], &headers[1],
                              &headers[2]);
    for (const ogg_packet &header : headers) {
        pages.header(Bytes(header.packet, header.packet + header.bytes));
    }
    for (int64_t start = 0; start < samples; start += kChunk) {
        // The last chunk may be short: 2500 samples go in as 1024, 1024 and 452.
        const int count = static_cast<int>(std::min<int64_t>(kChunk, samples - start));
        float **buffer = vorbis_analysis_buffer(&encoder.dsp, count);
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < count; ++i) {
                // Using start + i carries the sine on across chunk borders, and the factor c + 1
                // gives each channel its own frequency.
                buffer[c][i] = 0.3f * static_cast<float>(std::sin((start + i) * 0.03 * (c + 1)));
            }
        }
        vorbis_analysis_wrote(&encoder.dsp, count);
        encoder.drain(pages, start_trim);
    }
    // A count of 0 marks the end of the stream; the drain after it fetches the packets still held
    // back, the last one flagged e_o_s.
    vorbis_analysis_wrote(&encoder.dsp, 0); // the end
    encoder.drain(pages, start_trim);
    return pages.bytes();
}

} // namespace

Bytes encode_ogg_vorbis(int64_t samples, int rate, int channels, int64_t start_trim)
{
    return vorbis_stream(samples, rate, channels, start_trim, {});
}

Bytes encode_ogg_vorbis(int64_t samples, int rate, int channels,
                        const std::vector<std::string> &comments)
{
    return vorbis_stream(samples, rate, channels, 0, comments);
}

} // namespace mkvmux_test
