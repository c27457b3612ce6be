// mkvmux's frame-level parsers over arbitrary bytes: the first byte picks
// one (VP9 frames and superframes, AV1 temporal units, Opus headers and
// packets, MP3 tag frames, ADTS/MPEG audio/AC-3 frame headers), the rest
// is its input, in a block of exactly its size. A parser either reads it
// or throws CInputError, nothing else, and what it finds lies inside (a
// colour: one a Colour element holds).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/colour_check.h"
#include "fuzz/fuzz_input.h"
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"
#include "tools/mkvmux/inputs/parsers/av1_obu.h"
#include "tools/mkvmux/inputs/parsers/mp3_info_frame.h"
#include "tools/mkvmux/inputs/parsers/opus_packet.h"
#include "tools/mkvmux/inputs/parsers/vp9_header.h"

namespace {

// Runs one parser per input and checks the ranges of what it returns. The entry point reduces the
// first byte modulo kParsers and passes the remaining bytes to the chosen case; byte 7 gives 7 % 6
// = 1, kAv1. Reordering these values or adding one changes which parser an existing input reaches.
// A CInputError ends the input normally, while a failed check aborts.
enum : uint8_t { kVp9, kAv1, kObuStream, kOpus, kMp3Tag, kAudioHeaders, kParsers };

// 120 ms at 48 kHz: 48000 * 0.12 = 5760.
constexpr int64_t kMaxOpusPacketSamples = 5760;

void vp9(CByteView bytes)
{
    const CByteView first = first_vp9_frame(bytes);
    FUZZ_CHECK(first.data() == bytes.data() && first.size() <= bytes.size());
    const CVp9FrameInfo frame = parse_vp9_frame(first);
    FUZZ_CHECK(frame.profile <= 3);
    FUZZ_CHECK(!frame.key || (frame.width > 0 && frame.height > 0));
    if (const std::optional<CVideoColour> colour = vp9_frame_colour(frame)) {
        fuzz::check_colour(*colour);
    }
}

void av1(CByteView bytes, EObuSizes sizes)
{
    for (size_t offset = 0; offset < bytes.size();) {
        const CObu obu = read_obu(bytes, offset, sizes);
        FUZZ_CHECK(obu.begin == offset && obu.begin < obu.payload && obu.payload <= obu.end);
        FUZZ_CHECK(obu.end <= bytes.size());
        offset = obu.end;
    }
    CAv1SequenceInfo sequence;
    bool has_sequence = false;
    const CAv1TemporalUnit unit = read_av1_temporal_unit(bytes, sequence, has_sequence);
    FUZZ_CHECK(unit.sequence_begin <= unit.sequence_end && unit.sequence_end <= bytes.size());
    FUZZ_CHECK(!unit.key || has_sequence);
    FUZZ_CHECK(!has_sequence || (sequence.width > 0 && sequence.height > 0));
    CVideoColour colour;
    read_av1_unit_hdr_metadata(bytes, colour);
    fuzz::check_colour(colour);
}

void opus(CByteView bytes)
{
    // A refused header is caught here so that the same bytes are still tried as a packet.
    try {
        const COpusHead head = parse_opus_head(bytes);
        FUZZ_CHECK(head.channels >= 1 && head.channels <= 8);
        FUZZ_CHECK(head.mapping_family <= 1);
    } catch (const CInputError &) {
    }
    const int64_t samples = opus_packet_samples(bytes);
    FUZZ_CHECK(samples > 0 && samples <= kMaxOpusPacketSamples);
}

void audio_headers(CByteView bytes)
{
    for (const AudioHeaderParser parser :
         {parse_adts_header, parse_mpeg_audio_header, parse_ac3_header}) {
        for (size_t offset = 0; offset < bytes.size(); ++offset) {
            // A fresh header for each offset keeps values of an earlier match out of the checks.
            CAudioFrameHeader header;
            if (parser(bytes, offset, header)) {
                // Strictly greater: an accepted frame has at least one byte after its header.
                FUZZ_CHECK(header.frame_size > header.header_size);
                FUZZ_CHECK(header.samples > 0 && header.sample_rate > 0 && header.channels > 0);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const fuzz::CHeapBytes heap(data + 1, size - 1);
    const CByteView bytes(heap.data(), heap.size());
    try {
        switch (data[0] % kParsers) {
        case kVp9:
            vp9(bytes);
            break;
        case kAv1:
            av1(bytes, EObuSizes::optional);
            break;
        case kObuStream:
            av1(bytes, EObuSizes::required);
            break;
        case kOpus:
            opus(bytes);
            break;
        case kMp3Tag:
            read_mp3_info_frame(bytes);
            break;
        default:
            audio_headers(bytes);
            break;
        }
    } catch (const CInputError &) {
        // Refused with a message.
    }
    return 0;
}
