/*
 * Opens an iconv descriptor towards UTF-8 and closes it only if opening succeeded; a charset is
 * tested by opening one briefly.
 */
#include "tools/mkvmux/inputs/parsers/charset_conversion.h"

namespace {

const char kUtf8[] = "UTF-8";

} // namespace

CCharsetConverter::CCharsetConverter(const std::string &charset)
    : descriptor_(::iconv_open(kUtf8, charset.c_str()))
{
}

CCharsetConverter::~CCharsetConverter()
{
    if (valid()) {
        ::iconv_close(descriptor_);
    }
}

bool is_known_charset(const std::string &charset)
{
    return CCharsetConverter(charset).valid();
}
