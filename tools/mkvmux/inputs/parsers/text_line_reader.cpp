/*
 * Gives out lines from a window of text, text_, that is refilled piece by piece. next() looks for
 * a line end and calls fill() while there is none; fill() takes input from position_ and appends
 * it, through convert() when a character set was named. begin_ and scanned_ are offsets into text_
 * and must move together with it when its front is erased.
 */
#include "tools/mkvmux/inputs/parsers/text_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/mkvmux/inputs/parsers/charset_conversion.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = 3;
// Input bytes taken at once.
constexpr size_t kReadPiece = 64 * 1024;
constexpr size_t kOutputChunk = 4096;

} // namespace

// The source is held by reference and must outlive the reader. With an empty charset converter_
// stays null, which is how fill() and next() tell plain UTF-8 input.
CTextLineReader::CTextLineReader(IByteSource &source, const std::string &charset)
    : source_(source), charset_(charset)
{
    if (!charset_.empty()) {
        converter_ = std::make_unique<CCharsetConverter>(charset_);
        if (!converter_->valid()) {
            throw CInputError("unknown character set " + charset_);
        }
    }
}

// Converts what it can of bytes; a character cut at their end waits for
// the next piece (unless it is the last).
void CTextLineReader::convert(CByteView bytes, bool last)
{
    char *in = const_cast<char *>(reinterpret_cast<const char *>(bytes.data()));
    size_t in_left = bytes.size();
    while (in_left > 0) {
        char buffer[kOutputChunk];
        char *next = buffer;
        size_t out_left = sizeof buffer;
        const size_t result = ::iconv(converter_->get(), &in, &in_left, &next, &out_left);
        // iconv may have written text before it stopped, so this is kept before the result is
        // looked at; the line count below relies on it.
        text_.append(buffer, static_cast<size_t>(next - buffer));
        if (result != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (errno == EINVAL && !last) {
            break; // the rest of a character comes with the next piece
        }
        const size_t offset = position_ + (bytes.size() - in_left);
        const size_t line =
            line_ + 1 + static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n'));
        throw CInputError("line " + std::to_string(line) + " is not " + charset_ + " text (byte " +
                          std::to_string(offset) + ")");
    }
    // Counts only the bytes used, so a cut character is read again from its first byte with the
    // next piece.
    position_ += bytes.size() - in_left;
}

bool CTextLineReader::fill()
{
    if (ended_) {
        return false;
    }
    source_.release(position_);
    const CByteView held = source_.bytes(position_, kReadPiece);
    if (held.empty()) {
        ended_ = true;
        return false;
    }
    const CByteView piece = held.sub(0, std::min(held.size(), kReadPiece));
    if (converter_) {
        // A piece shorter than asked for is the input's last.
        convert(piece, piece.size() < kReadPiece || !source_.has(position_ + piece.size(), 1));
    } else {
        text_.append(reinterpret_cast<const char *>(piece.data()), piece.size());
        position_ += piece.size();
    }
    // Bounds the memory that a text without line ends can take.
    if (text_.size() - begin_ > kMaxWindowBytes) {
        throw CInputError("line " + std::to_string(line_ + 1) + " is longer than " +
                          std::to_string(kMaxWindowBytes >> 20) + " MiB");
    }
    return true;
}

bool CTextLineReader::next(std::string &line)
{
    size_t end = std::string::npos;
    while ((end = text_.find('\n', scanned_)) == std::string::npos) {
        // Each byte is searched once; otherwise a long line would be searched from its start again
        // after every piece.
        scanned_ = text_.size();
        if (begin_ > 0) {
            text_.erase(0, begin_); // the lines given out, dropped once per piece
            scanned_ -= begin_;
            begin_ = 0;
        }
        if (!fill()) {
            // begin_ is 0 here, so any text left is a last line without a line end. A text that
            // ends in LF gives no extra empty line.
            if (text_.empty()) {
                return false;
            }
            end = text_.size();
            break;
        }
    }
    line.assign(text_, begin_, end - begin_);
    // A last line without LF has end at the size of text_, and end + 1 would lie past it.
    begin_ = std::min(text_.size(), end + 1);
    scanned_ = begin_;
    ++line_;
    if (line_ == 1 && line.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0) {
        line.erase(0, kByteOrderMarkSize);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Converted text is checked too, as it may hold NUL characters, which is_utf8_text refuses.
    if (!is_utf8_text(CByteView(reinterpret_cast<const uint8_t *>(line.data()), line.size()))) {
        throw CInputError(converter_ ? "line " + std::to_string(line_) + " is not utf-8 text"
                                     : "not UTF-8 text (line " + std::to_string(line_) +
                                           "); name its character set with --charset, e.g. "
                                           "--charset windows-1252");
    }
    return true;
}
