#include "tools/mkvmux/inputs/content_recognition.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"
#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"

namespace {

constexpr size_t kId3HeaderSize = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
// How far into the input the recognisers look.
constexpr size_t kScanLimit = kRecognitionBytes;
constexpr size_t kTextLinesLooked = 8;
constexpr uint8_t kNalForbiddenBit = 0x80;
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kNalLastType = 23;
constexpr size_t kNalUnitsLooked = 16;
constexpr uint8_t kHevcTemporalIdMask = 0x07;

// A signature with its explicit length, the place where it must stand and the kind it shows.
struct CMagic {
    const char *bytes;
    size_t size;
    size_t offset;
    const char *kind;
};

const CMagic kMagics[] = {
    {"DKIF", 4, 0, "ivf"},
    {"fLaC", 4, 0, "flac"},
    {"OggS", 4, 0, "ogg"},
    {"RIFF", 4, 0, "wav"},
    {"RF64", 4, 0, "wav"},
    {"BW64", 4, 0, "wav"},
    {"\x1A\x45\xDF\xA3", 4, 0, "mkv"},
    // A temporal delimiter OBU, then a sequence header OBU.
    {"\x12\x00\x0A", 3, 0, "obu"},
};

// The whole length of a leading ID3v2 tag, header and footer included; 0 means no tag, as a real
// one has at least 10 bytes.
size_t id3v2_size(CByteView bytes)
{
    if (!bytes.matches(0, "ID3", 3) || !bytes.has(0, kId3HeaderSize)) {
        return 0;
    }
    size_t size = kId3HeaderSize;
    for (size_t i = 6; i < kId3HeaderSize; ++i) {
        // The size is four bytes of 7 bits each, highest first, shifted by 21, 14, 7 and 0. Bytes
        // 0, 0, 2, 1 mean 2 x 128 + 1 = 257, so the tag takes 267 bytes.
        size += static_cast<size_t>(bytes.u8(i) & 0x7Fu) << (7 * (kId3HeaderSize - 1 - i));
    }
    if (bytes.u8(5) & kId3FooterFlag) {
        size += kId3HeaderSize;
    }
    return size;
}

const char *by_magic(CByteView bytes)
{
    for (const CMagic &magic : kMagics) {
        if (bytes.matches(magic.offset, magic.bytes, magic.size)) {
            // RIFF-like files are WAV only with the WAVE form.
            if (std::strcmp(magic.kind, "wav") == 0 && !bytes.matches(8, "WAVE", 4)) {
                continue;
            }
            return magic.kind;
        }
    }
    return nullptr;
}

// Two frames in a row (or one that ends the input) at offset.
bool frames_at(CByteView bytes, size_t offset, AudioHeaderParser parser)
{
    CAudioFrameHeader first;
    // A frame size of 0 would make the second test read the same header again and agree with
    // itself.
    if (!parser(bytes, offset, first) || first.frame_size == 0) {
        return false;
    }
    const size_t next = offset + first.frame_size;
    CAudioFrameHeader second;
    // One header can turn up by chance in other data, so the second must also belong to the same
    // stream.
    return next == bytes.size() ||
           (parser(bytes, next, second) && second.stream_key == first.stream_key);
}

const char *framed_audio(CByteView bytes, size_t offset)
{
    if (frames_at(bytes, offset, parse_adts_header)) {
        return "aac";
    }
    if (frames_at(bytes, offset, parse_ac3_header)) {
        return "ac3";
    }
    if (frames_at(bytes, offset, parse_mpeg_audio_header)) {
        return "mp3";
    }
    return nullptr;
}

// An Annex-B stream: a start code first, NAL units of valid types, and a
// sequence parameter set among the first ones.
bool is_h264(CByteView bytes)
{
    if (!bytes.matches(0, "\0\0\1", 3) && !bytes.matches(0, "\0\0\0\1", 4)) {
        return false;
    }
    CMappedFile first("", bytes.sub(0, std::min(bytes.size(), kScanLimit)));
    CNalScanner scanner(first);
    CNalUnit unit;
    bool has_sps = false;
    for (size_t count = 0; count < kNalUnitsLooked && scanner.next(unit); ++count) {
        const uint8_t header = bytes.u8(unit.begin);
        const uint8_t type = header & kNalTypeMask;
        if ((header & kNalForbiddenBit) != 0 || type == 0 || type > kNalLastType) {
            return false;
        }
        has_sps = has_sps || type == kNalSps;
    }
    return has_sps;
}

// An HEVC Annex-B stream: a start code first, NAL units of layer 0 whose
// two-byte headers are valid, and a VPS and an SPS among the first ones.
bool is_hevc(CByteView bytes)
{
    if (!bytes.matches(0, "\0\0\1", 3) && !bytes.matches(0, "\0\0\0\1", 4)) {
        return false;
    }
    CMappedFile first("", bytes.sub(0, std::min(bytes.size(), kScanLimit)));
    CNalScanner scanner(first, ENalSyntax::hevc);
    CNalUnit unit;
    bool has_vps = false;
    bool has_sps = false;
    for (size_t count = 0; count < kNalUnitsLooked && scanner.next(unit); ++count) {
        if (unit.end - unit.begin < 2 || (bytes.u8(unit.begin) & kNalForbiddenBit) != 0 ||
            (bytes.u8(unit.begin + 1) & kHevcTemporalIdMask) == 0) {
            return false;
        }
        has_vps = has_vps || unit.type == kHevcVps;
        has_sps = has_sps || unit.type == kHevcSps;
    }
    return has_vps && has_sps;
}

// The first lines of a text, split at LF without checking the encoding
// (a subtitle file in another character set is still recognised).
std::vector<std::string> first_lines(CByteView bytes)
{
    std::vector<std::string> lines;
    std::string line;
    const size_t limit = std::min(bytes.size(), kScanLimit);
    // Steps over a UTF-8 byte order mark, which would otherwise hide the first line's text.
    size_t i = bytes.matches(0, "\xEF\xBB\xBF", 3) ? 3 : 0;
    for (; i < limit && lines.size() < kTextLinesLooked; ++i) {
        const char c = static_cast<char>(bytes.u8(i));
        // A zero byte means binary data. The empty result makes text_kind() give up, which leaves
        // H.264 and audio to the later tests.
        if (c == '\0') {
            return {};
        }
        if (c == '\n') {
            // Blank lines are not counted, so leading ones do not hide a subtitle's first line.
            if (!trim(line).empty()) {
                lines.push_back(trim(line));
            }
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line may lack its LF or be cut off by the scan limit.
    if (!trim(line).empty() && lines.size() < kTextLinesLooked) {
        lines.push_back(trim(line));
    }
    return lines;
}

bool all_digits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "00:00:01,000 --> 00:00:02,500"
bool is_srt_timing(const std::string &line)
{
    // If the line has no colon, find() gives npos, which is not below arrow, so the test fails as
    // it should.
    const size_t arrow = line.find("-->");
    return arrow != std::string::npos && arrow > 0 &&
           std::isdigit(static_cast<unsigned char>(line[0])) && line.find(':') < arrow;
}

const char *text_kind(CByteView bytes)
{
    const std::vector<std::string> lines = first_lines(bytes);
    if (lines.empty()) {
        return nullptr;
    }
    if (starts_with_nocase(lines[0], "[script info]")) {
        return "ass";
    }
    // The signature alone on its line, or followed by a space or a tab.
    if (lines[0].compare(0, 6, "WEBVTT") == 0 &&
        (lines[0].size() == 6 || lines[0][6] == ' ' || lines[0][6] == '\t')) {
        return "vtt";
    }
    if (is_srt_timing(lines[0]) ||
        (lines.size() > 1 && all_digits(lines[0]) && is_srt_timing(lines[1]))) {
        return "srt";
    }
    return nullptr;
}

} // namespace

const char *recognise_content(CByteView bytes)
{
    if (const char *kind = by_magic(bytes)) {
        return kind;
    }
    const size_t tag = id3v2_size(bytes);
    if (tag > 0) {
        if (bytes.matches(tag, "fLaC", 4)) {
            return "flac";
        }
        return bytes.has(tag, 0) ? framed_audio(bytes, tag) : nullptr;
    }
    if (const char *kind = text_kind(bytes)) {
        return kind;
    }
    if (is_h264(bytes)) {
        return "h264";
    }
    if (is_hevc(bytes)) {
        return "hevc";
    }
    return framed_audio(bytes, 0);
}
