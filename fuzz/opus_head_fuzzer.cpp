// parse_opus_head and build_opus_private over arbitrary configurations (the
// first input byte is the codec context's channel count): a header that is
// accepted holds the fields read from it and passes every rule; the
// CodecPrivate is the header unchanged, and only for its own channel count;
// a refused header is raised, never half built.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "fuzz/fuzz_input.h"
#include "codecs/codec_private.h"
#include "codecs/opus_head.h"

namespace {

// Each input goes through two independent calls: the parser alone, then the CodecPrivate builder
// on the same bytes. The parser's verdict and fields are kept, so the builder's outcome can be
// held against them afterwards.
constexpr size_t kFixedSize = 19;
constexpr size_t kTableAt = 21;
constexpr uint8_t kDemixingFamily = 3;

void check_head(const COpusHeadFields &head, const uint8_t *data, size_t size)
{
    // The size test comes first, as it guards the reads up to data[18] below.
    FUZZ_CHECK(size >= kFixedSize && std::memcmp(data, "OpusHead", 8) == 0);
    FUZZ_CHECK(head.version == data[8] && head.version < 16);
    FUZZ_CHECK(head.channels == data[9] && head.channels > 0);
    FUZZ_CHECK(head.pre_skip == (data[10] | data[11] << 8));
    FUZZ_CHECK(head.mapping_family == data[18]);
    FUZZ_CHECK(head.stream_count > 0 && head.coupled_count <= head.stream_count);
    // A coupled stream decodes to two channels, so 4 streams with 2 coupled give 6.
    const unsigned decoded = unsigned{head.stream_count} + head.coupled_count;
    // Family 0 has no table, so it must return before data[19] and data[20] are read.
    if (head.mapping_family == 0) {
        FUZZ_CHECK(head.channels <= 2 && decoded == head.channels);
        return;
    }
    FUZZ_CHECK(size >= kTableAt && head.stream_count == data[19] && head.coupled_count == data[20]);
    FUZZ_CHECK(decoded <= 255);
    if (head.mapping_family == 1) {
        FUZZ_CHECK(head.channels <= 8);
    }
    if (head.mapping_family == kDemixingFamily) {
        // The matrix takes two bytes per cell: 4 channels by 4 decoded need 21 + 32 = 53 bytes.
        FUZZ_CHECK(size >= kTableAt + 2 * size_t{head.channels} * decoded);
        return;
    }
    FUZZ_CHECK(size >= kTableAt + head.channels);
    for (unsigned i = 0; i < head.channels; ++i) {
        // 255 marks a silent channel; other entries index a decoded channel.
        FUZZ_CHECK(data[kTableAt + i] < decoded || data[kTableAt + i] == 255);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::CFuzzInput input(data, size);
    const int32_t codec_channels = input.byte();
    const fuzz::CHeapBytes config = input.bytes(input.remaining());

    COpusHeadFields head{};
    bool parsed = true;
    try {
        head = parse_opus_head(config.data(), config.size());
    } catch (const CCodecError &) {
        parsed = false;
    }
    if (parsed) {
        check_head(head, config.data(), config.size());
        const uint64_t delay = opus_codec_delay_ns(head.pre_skip);
        // The delay must be rounded up to survive the trip back: a pre_skip of 1 is 20833.3 ns,
        // and 20833 would return 0.
        FUZZ_CHECK(delay * 48000 / 1000000000 == head.pre_skip);
    }

    std::vector<uint8_t> out;
    try {
        HostCodecContext codec{};
        codec.codec_config = config.data();
        codec.codec_config_size = static_cast<int32_t>(config.size());
        codec.channels = codec_channels;
        build_opus_private(codec, out);
    } catch (const CCodecError &) {
        FUZZ_CHECK(out.empty());
        // A refusal needs a cause: a header the parser refused too, or a differing channel count.
        FUZZ_CHECK(!parsed || codec_channels != head.channels);
        return 0;
    }
    // With the check in the handler, this makes acceptance exact in both directions.
    FUZZ_CHECK(parsed && codec_channels == head.channels);
    FUZZ_CHECK(out.size() == config.size() &&
               std::memcmp(out.data(), config.data(), config.size()) == 0);
    return 0;
}
