/*
 * Converts text to UTF-8 with iconv, one buffer of output at a time, and turns a conversion
 * failure into an error that gives line and byte. The descriptor lives in a local converter, so a
 * throw in mid-conversion still closes it.
 */
#include "tools/mkvmux/inputs/parsers/charset_conversion.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>

namespace {

const char kUtf8[] = "UTF-8";
constexpr size_t kOutputChunk = 4096;

// An iconv descriptor, closed however the conversion ends.
class CConverter {
  public:
    explicit CConverter(const std::string &charset)
        : descriptor_(::iconv_open(kUtf8, charset.c_str()))
    {
    }
    ~CConverter()
    {
        if (valid()) {
            ::iconv_close(descriptor_);
        }
    }
    CConverter(const CConverter &) = delete;
    CConverter &operator=(const CConverter &) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, not as null, and such a value must not
    // reach iconv_close.
    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return descriptor_; }

  private:
    iconv_t descriptor_;
};

size_t line_of(CByteView text, size_t offset)
{
    return 1 + static_cast<size_t>(std::count(text.data(), text.data() + offset, '\n'));
}

} // namespace

bool is_known_charset(const std::string &charset)
{
    return CConverter(charset).valid();
}

std::vector<uint8_t> convert_to_utf8(CByteView text, const std::string &charset)
{
    CConverter converter(charset);
    if (!converter.valid()) {
        throw CInputError("unknown character set " + charset);
    }
    std::vector<uint8_t> out;
    char *in = const_cast<char *>(reinterpret_cast<const char *>(text.data()));
    size_t in_left = text.size();
    while (in_left > 0) {
        char buffer[kOutputChunk];
        char *next = buffer;
        size_t out_left = sizeof buffer;
        const size_t result = ::iconv(converter.get(), &in, &in_left, &next, &out_left);
        out.insert(out.end(), buffer, next);
        // E2BIG only means that the buffer is full: iconv has moved in and in_left past what it
        // converted, so the next round goes on from there. A sequence cut off at the end of the
        // text is an error too.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            const size_t offset = text.size() - in_left;
            throw CInputError("line " + std::to_string(line_of(text, offset)) + " is not " +
                              charset + " text (byte " + std::to_string(offset) + ")");
        }
    }
    return out;
}
