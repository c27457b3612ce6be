/*
 * Builds silent AAC and MP3 streams without an encoder, by writing one valid frame bit by bit and
 * repeating it until the wanted length is covered. A small bit writer assembles the AAC frame, the
 * AAC configuration and the MP3 header. Sampling rates or AAC channel counts that the hand-built
 * frames cannot express raise an exception before any packet is made.
 */
#include <iterator>
#include <stdexcept>

#include "tools/synthetic_media/audio_encoders.h"

namespace synthetic_media {
namespace {

constexpr int aac_frame_samples = 1024;
constexpr int aac_object_type_lc = 2;
constexpr int aac_element_sce = 0;
constexpr int aac_element_cpe = 1;
constexpr int aac_element_end = 7;
constexpr int aac_silent_global_gain = 100;
constexpr int aac_rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};

constexpr int mp3_frame_samples = 1152;
constexpr uint8_t mp3_silent_fill = 0; // all-zero side information and main data: silence

// Writes bit fields most significant bit first.
class CBitWriter {
  public:
    // Adds a zero byte whenever the last one is full, then sets single bits in it, so unused bits
    // at the end stay zero. The fields need no byte alignment.
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes_.back() |= static_cast<uint8_t>(0x80u >> (used_ % 8));
            }
            ++used_;
        }
    }
    // Call this last: the bytes are moved out, but the bit count is not reset.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// The position in the table is the index stored in the stream, so the order of the rates must not
// change.
int aac_rate_index(int rate)
{
    for (int i = 0; i < static_cast<int>(std::size(aac_rates)); ++i) {
        if (aac_rates[i] == rate) {
            return i;
        }
    }
    throw std::runtime_error("AAC: sampling rate outside the MPEG-4 table");
}

// An individual channel stream with no scale-factor bands: it decodes to
// silence.
void put_empty_channel_stream(CBitWriter &w)
{
    w.put(aac_silent_global_gain, 8);
    w.put(0, 1); // ics_reserved_bit
    w.put(0, 2); // window_sequence: ONLY_LONG
    w.put(0, 1); // window_shape
    w.put(0, 6); // max_sfb
    w.put(0, 1); // predictor_data_present
    w.put(0, 1); // pulse_data_present
    w.put(0, 1); // tns_data_present
    w.put(0, 1); // gain_control_data_present
}

std::vector<uint8_t> silent_aac_frame(int channels)
{
    CBitWriter w;
    if (channels == 1) {
        w.put(aac_element_sce, 3);
        w.put(0, 4); // element_instance_tag
        put_empty_channel_stream(w);
    } else if (channels == 2) {
        w.put(aac_element_cpe, 3);
        w.put(0, 4); // element_instance_tag
        // With no common window each channel carries its own window fields, which is why the same
        // routine can be run twice.
        w.put(0, 1); // common_window
        put_empty_channel_stream(w);
        put_empty_channel_stream(w);
    } else {
        throw std::runtime_error("AAC: only mono and stereo frames are built");
    }
    w.put(aac_element_end, 3);
    return w.take();
}

std::vector<uint8_t> audio_specific_config(const CAudioSpec &wanted)
{
    // For 48 kHz stereo the fields 00010, 0011, 0010 and 000 join into the bytes 11 90.
    CBitWriter w;
    w.put(aac_object_type_lc, 5);
    w.put(static_cast<uint32_t>(aac_rate_index(wanted.sample_rate)), 4);
    w.put(static_cast<uint32_t>(wanted.channels), 4);
    w.put(0, 3); // frameLengthFlag, dependsOnCoreCoder, extensionFlag
    return w.take();
}

// MPEG-1 Layer III header: no CRC, 128 kbit/s, no padding, stereo or
// single channel.
std::vector<uint8_t> silent_mp3_frame(const CAudioSpec &wanted)
{
    int rate_index;
    switch (wanted.sample_rate) {
    case 44100:
        rate_index = 0;
        break;
    case 48000:
        rate_index = 1;
        break;
    case 32000:
        rate_index = 2;
        break;
    default:
        throw std::runtime_error("MP3: sampling rate outside MPEG-1");
    }
    constexpr int bit_rate_index_128k = 9;
    const int channel_mode = wanted.channels == 1 ? 3 : 0;
    // 144 is 1152 samples divided by 8 bits. At 128000 bit/s, 48 kHz gives 384 bytes and 44.1 kHz
    // gives 417, rounded down to match the cleared padding bit.
    const int size = 144 * mp3_bit_rate / wanted.sample_rate;
    CBitWriter w;
    w.put(0x7FF, 11); // frame sync
    w.put(3, 2);      // MPEG-1
    w.put(1, 2);      // Layer III
    w.put(1, 1);      // no CRC
    w.put(bit_rate_index_128k, 4);
    w.put(static_cast<uint32_t>(rate_index), 2);
    w.put(0, 1); // padding
    w.put(0, 1); // private
    w.put(static_cast<uint32_t>(channel_mode), 2);
    w.put(0, 2); // mode extension
    w.put(0, 1); // copyright
    w.put(1, 1); // original
    w.put(0, 2); // emphasis
    std::vector<uint8_t> frame = w.take();
    // The header fields add up to exactly 32 bits, so the fill starts right at byte 4 and gives
    // the frame the length its header implies.
    frame.resize(static_cast<size_t>(size), mp3_silent_fill);
    return frame;
}

CEncodedStream repeat_frame(const CAudioSpec &wanted, std::vector<uint8_t> frame, int samples)
{
    CEncodedStream out;
    // The range is not cut at the end: 1500 wanted samples take two AAC frames, and the second
    // packet ends at 2048.
    for (int64_t first = 0; first < wanted.samples; first += samples) {
        CEncodedPacket packet = sample_packet(wanted, first, first + samples);
        packet.data = frame;
        out.packets.push_back(std::move(packet));
    }
    return out;
}

} // namespace

CEncodedStream silent_aac(const CAudioSpec &wanted)
{
    // The frame is built first, so a channel count other than 1 or 2 throws before the
    // configuration is written.
    CEncodedStream out = repeat_frame(wanted, silent_aac_frame(wanted.channels), aac_frame_samples);
    out.config = audio_specific_config(wanted);
    return out;
}

CEncodedStream silent_mp3(const CAudioSpec &wanted)
{
    return repeat_frame(wanted, silent_mp3_frame(wanted), mp3_frame_samples);
}

} // namespace synthetic_media
