// Text in another character set converted to UTF-8 (with iconv), for
// subtitle files that are not UTF-8.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_CHARSET_CONVERSION_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_CHARSET_CONVERSION_H

#include <string>

#include <iconv.h>

// An iconv descriptor from a character set to UTF-8, closed however the
// conversion ends.
class CCharsetConverter {
  public:
    explicit CCharsetConverter(const std::string &charset);
    ~CCharsetConverter();
    CCharsetConverter(const CCharsetConverter &) = delete;
    CCharsetConverter &operator=(const CCharsetConverter &) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return descriptor_; }

  private:
    iconv_t descriptor_;
};

// True when iconv converts from charset to UTF-8.
bool is_known_charset(const std::string &charset);

#endif
