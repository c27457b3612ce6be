#include "tools/mkvmux/inputs/parsers/id3v2_tag.h"

#include <cstring>
#include <string>

#include "tools/mkvmux/inputs/parsers/utf16_text.h"

namespace {

constexpr uint8_t kUnsynchronisedFlag = 0x80;
constexpr uint8_t kExtendedHeaderFlag = 0x40;
constexpr uint8_t kFrameCompressedOrEncrypted = 0x0C; // version 2.4 format flags
constexpr uint8_t kFrameUnsynchronised = 0x02;
constexpr uint8_t kFrameDataLength = 0x01;
constexpr uint8_t kFrameCompressedOrEncrypted23 = 0xC0; // version 2.3 format flags
constexpr size_t kSyncSafeBits = 7;
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16WithMark = 1;
constexpr uint8_t kUtf16BigEndian = 2;
constexpr uint8_t kUtf8 = 3;

struct CFrameName {
    const char *id;
    const char *tag;
};

constexpr CFrameName kFrames[] = {
    {"TIT2", "TITLE"}, {"TPE1", "ARTIST"}, {"TALB", "ALBUM"}, {"TDRC", "DATE"}, {"TYER", "DATE"},
    {"TT2", "TITLE"},  {"TP1", "ARTIST"},  {"TAL", "ALBUM"},  {"TYE", "DATE"},
};

uint32_t sync_safe(CByteView bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << kSyncSafeBits) | (bytes.u8(at + i) & 0x7Fu);
    }
    return value;
}

// The bytes with every 0x00 that follows an 0xFF taken out.
std::vector<uint8_t> resynchronised(CByteView bytes)
{
    std::vector<uint8_t> out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && bytes.u8(i) == 0x00 && bytes.u8(i - 1) == 0xFF) {
            continue;
        }
        out.push_back(bytes.u8(i));
    }
    return out;
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD. A value
// ends at a zero unit: the values after it are further strings.
std::vector<std::string> utf16_strings(CByteView text, bool big_endian)
{
    std::vector<std::string> strings(1);
    for (size_t at = 0; at + 1 < text.size();) {
        const uint32_t code = next_utf16_code(text, at, big_endian);
        if (code == 0) {
            strings.emplace_back();
        } else {
            put_utf8(strings.back(), code);
        }
    }
    return strings;
}

std::vector<std::string> byte_strings(CByteView text, bool latin1)
{
    std::vector<std::string> strings(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t byte = text.u8(i);
        if (byte == 0) {
            strings.emplace_back();
        } else if (latin1) {
            put_utf8(strings.back(), byte);
        } else {
            strings.back() += static_cast<char>(byte);
        }
    }
    return strings;
}

// The strings of a text frame: its encoding byte, then the text.
std::vector<std::string> frame_strings(CByteView frame)
{
    if (frame.empty()) {
        return {};
    }
    const CByteView text = frame.tail(1);
    switch (frame.u8(0)) {
    case kLatin1:
        return byte_strings(text, true);
    case kUtf8:
        return byte_strings(text, false);
    case kUtf16BigEndian:
        return utf16_strings(text, true);
    case kUtf16WithMark: {
        // Without a mark, big-endian as the standard's default.
        const bool little = text.size() >= 2 && text.u8(0) == 0xFF && text.u8(1) == 0xFE;
        const bool mark = little || (text.size() >= 2 && text.u8(0) == 0xFE && text.u8(1) == 0xFF);
        return utf16_strings(mark ? text.tail(2) : text, !little);
    }
    default:
        return {};
    }
}

const char *tag_name_of(const std::string &id)
{
    for (const CFrameName &frame : kFrames) {
        if (id == frame.id) {
            return frame.tag;
        }
    }
    return nullptr;
}

void add_strings(CId3v2Text &text, const char *name, CByteView frame)
{
    for (std::string &value : frame_strings(frame)) {
        // A byte-order mark may begin each further string of a UTF-16 frame.
        if (value.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            value.erase(0, 3);
        }
        if (!value.empty()) {
            text.tags.push_back({name, value});
        }
    }
}

// The frames of the tag's body (after its header and extended header).
void read_frames(CByteView body, int version, CId3v2Text &text)
{
    const size_t id_size = version == 2 ? 3 : 4;
    const size_t header_size = version == 2 ? 6 : 10;
    size_t at = 0;
    while (body.has(at, header_size) && body.u8(at) != 0) {
        const std::string id(reinterpret_cast<const char *>(body.data() + at), id_size);
        const size_t size = version == 2   ? body.be24(at + 3)
                            : version == 4 ? sync_safe(body, at + 4)
                                           : body.be32(at + 4);
        const uint8_t format = version == 2 ? 0 : body.u8(at + 9);
        at += header_size;
        if (!body.has(at, size)) {
            text.damaged = true;
            return;
        }
        CByteView frame = body.sub(at, size);
        at += size;
        if (id == "APIC" || id == "PIC") {
            ++text.pictures;
            continue;
        }
        const char *name = tag_name_of(id);
        const bool packed = version == 4   ? (format & kFrameCompressedOrEncrypted) != 0
                            : version == 3 ? (format & kFrameCompressedOrEncrypted23) != 0
                                           : false;
        if (name == nullptr || packed) {
            continue;
        }
        if (version == 4 && (format & kFrameDataLength) != 0) {
            if (frame.size() < 4) {
                continue;
            }
            frame = frame.tail(4);
        }
        if (version == 4 && (format & kFrameUnsynchronised) != 0) {
            const std::vector<uint8_t> plain = resynchronised(frame);
            add_strings(text, name, CByteView(plain.data(), plain.size()));
        } else {
            add_strings(text, name, frame);
        }
    }
}

// The tag; a read past its bytes throws.
CId3v2Text read_tag(CByteView bytes)
{
    CId3v2Text text;
    if (!bytes.matches(0, "ID3", 3) || !bytes.has(0, kId3v2HeaderSize)) {
        return text;
    }
    const int version = bytes.u8(3);
    const uint8_t flags = bytes.u8(5);
    if (version < 2 || version > 4) {
        return text;
    }
    size_t size = sync_safe(bytes, 6);
    if (!bytes.has(kId3v2HeaderSize, size)) {
        text.damaged = true;
        size = bytes.size() - kId3v2HeaderSize;
    }
    CByteView body = bytes.sub(kId3v2HeaderSize, size);
    // Versions 2.2 and 2.3 unsynchronise the whole tag, 2.4 each frame.
    std::vector<uint8_t> plain;
    if (version < 4 && (flags & kUnsynchronisedFlag) != 0) {
        plain = resynchronised(body);
        body = CByteView(plain.data(), plain.size());
    }
    if (version > 2 && (flags & kExtendedHeaderFlag) != 0) {
        if (!body.has(0, 4)) {
            text.damaged = true;
            return text;
        }
        // Its size counts itself in 2.4, not in 2.3.
        const size_t extended = version == 4 ? sync_safe(body, 0) : body.be32(0) + 4;
        if (!body.has(0, extended)) {
            text.damaged = true;
            return text;
        }
        body = body.tail(extended);
    }
    read_frames(body, version, text);
    return text;
}

} // namespace

CId3v2Text parse_id3v2_text(CByteView bytes)
{
    try {
        return read_tag(bytes);
    } catch (const CInputError &) {
        CId3v2Text damaged;
        damaged.damaged = true;
        return damaged;
    }
}
