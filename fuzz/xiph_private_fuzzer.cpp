// split_xiph_headers and build_xiph_private over arbitrary Vorbis and Theora
// configurations: the three headers found lie inside the configuration, and
// the laced CodecPrivate built from them splits back into the same headers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/fuzz_input.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "matroskaenc/host_constants.h"

namespace {

// The order of the tests matters: a negative length is refused before its cast to size_t, and a
// start before begin before the subtraction. Comparing the length with size - offset avoids a sum
// that could wrap: with size 10 and offset 8, a length of 3 fails because 3 > 2.
bool inside(const CXiphHeaders &headers, const uint8_t *begin, size_t size)
{
    for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
        if (headers.length[i] < 0 || headers.start[i] < begin) {
            return false;
        }
        const size_t offset = static_cast<size_t>(headers.start[i] - begin);
        if (offset > size || static_cast<size_t>(headers.length[i]) > size - offset) {
            return false;
        }
    }
    return true;
}

// Lengths are compared first, so memcmp reads no more than either header holds.
bool same_headers(const CXiphHeaders &a, const CXiphHeaders &b)
{
    for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
        if (a.length[i] != b.length[i] ||
            std::memcmp(a.start[i], b.start[i], static_cast<size_t>(a.length[i])) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The splitter takes its size as int32_t, so larger inputs would not survive the casts below.
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    fuzz::CFuzzInput input(data, size);
    const bool vorbis = input.flag();
    const fuzz::CHeapBytes config = input.bytes(input.remaining());
    const auto config_size = static_cast<int32_t>(config.size());
    const int32_t first_header_size = vorbis ? kVorbisFirstHeaderSize : kTheoraFirstHeaderSize;

    // The starts found point into config, which therefore has to live until the last comparison.
    CXiphHeaders headers{};
    const bool split = split_xiph_headers(config.data(), config_size, first_header_size, headers);
    if (split) {
        FUZZ_CHECK(inside(headers, config.data(), config.size()));
    }

    HostCodecContext codec{};
    codec.codec_id = vorbis ? HOST_CODEC_VORBIS : HOST_CODEC_THEORA;
    codec.codec_config = config_size > 0 ? config.data() : nullptr;
    codec.codec_config_size = config_size;
    CodecPrivateBytes out;
    bool built = true;
    try {
        build_xiph_private(codec, out);
    } catch (const CCodecError &) {
        built = false;
    }
    // Splitter and builder must agree on each input: the builder refuses exactly the
    // configurations that the splitter cannot split, and then leaves its output empty.
    FUZZ_CHECK(built == split);
    if (!built) {
        FUZZ_CHECK(out.empty());
        return 0;
    }

    // The second split works on a buffer that holds the laced bytes alone, so its bounds are
    // checked against the built block and not against the first configuration.
    const fuzz::CHeapBytes laced(out.data(), out.size());
    CXiphHeaders again{};
    FUZZ_CHECK(split_xiph_headers(laced.data(), static_cast<int32_t>(laced.size()),
                                  first_header_size, again));
    FUZZ_CHECK(inside(again, laced.data(), laced.size()));
    FUZZ_CHECK(same_headers(headers, again));
    return 0;
}
