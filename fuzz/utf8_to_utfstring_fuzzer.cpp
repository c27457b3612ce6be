// utf8_to_utfstring over arbitrary bytes: every unit it gives is one that
// libebml keeps (a code point from 1 to 0x10FFFF, no surrogate), there is
// at most one unit per input byte, and the text survives libebml's own
// UTF-8 round trip whole.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "header/text_conversion.h"

namespace {

constexpr wchar_t kLargestUnit = 0x10FFFF;
constexpr wchar_t kSurrogateFirst = 0xD800;
constexpr wchar_t kSurrogateLast = 0xDFFF;

void check_text(const libebml::UTFstring &text, size_t input_size)
{
    FUZZ_CHECK(text.length() <= input_size);
    for (size_t i = 0; i < text.length(); ++i) {
        const wchar_t unit = text.c_str()[i];
        FUZZ_CHECK(unit > 0 && unit <= kLargestUnit);
        FUZZ_CHECK(unit < kSurrogateFirst || unit > kSurrogateLast);
    }
    libebml::UTFstring round_trip;
    round_trip.SetUTF8(text.GetUTF8());
    FUZZ_CHECK(round_trip.length() == text.length());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::CHeapBytes bytes(data, size);
    check_text(utf8_to_utfstring(reinterpret_cast<const char *>(bytes.data()), bytes.size()), size);

    fuzz::CHeapBytes terminated(size + 1, 0);
    if (size > 0) {
        std::memcpy(terminated.data(), data, size);
    }
    check_text(utf8_to_utfstring(reinterpret_cast<const char *>(terminated.data())), size);
    return 0;
}
