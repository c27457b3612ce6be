// The lines of a text input read from its byte source one after the other:
// converted to UTF-8 from another character set as they come (iconv), or
// checked to be UTF-8, each line without its line end (LF or CR LF), a
// leading byte-order mark dropped. Only the line being read and the bytes
// not yet converted are held.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_TEXT_LINE_READER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_TEXT_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/mkvmux/inputs/byte_source.h"
#include "tools/mkvmux/inputs/parsers/charset_conversion.h"

class CTextLineReader {
  public:
    // charset empty: the text must be UTF-8.
    CTextLineReader(IByteSource &source, const std::string &charset);
    CTextLineReader(const CTextLineReader &) = delete;
    CTextLineReader &operator=(const CTextLineReader &) = delete;

    // The next line; false at the end of the text. Throws CInputError
    // naming the line that is not UTF-8 (or not text of the charset).
    bool next(std::string &line);
    // Lines read so far: the number of the line next() gave last.
    size_t line_number() const { return line_; }
    uint64_t bytes_read() const { return position_; }

  private:
    // Appends more of the text to text_; false at the end of the input.
    bool fill();
    void convert(CByteView bytes, bool last);

    IByteSource &source_;
    std::string charset_;
    std::unique_ptr<CCharsetConverter> converter_;
    uint64_t position_ = 0; // input bytes taken
    std::string text_;      // UTF-8 text, given out as lines up to begin_
    size_t begin_ = 0;
    size_t scanned_ = 0; // text_ up to here holds no line end after begin_
    size_t line_ = 0;
    bool ended_ = false;
};

#endif
