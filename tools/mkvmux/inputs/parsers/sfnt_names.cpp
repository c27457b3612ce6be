#include "tools/mkvmux/inputs/parsers/sfnt_names.h"

#include <algorithm>

#include "tools/mkvmux/inputs/parsers/utf16_text.h"

namespace {

constexpr size_t kOffsetTableSize = 12;
constexpr size_t kTableRecordSize = 16;
constexpr size_t kNameRecordSize = 12;
constexpr size_t kNameHeaderSize = 6;
constexpr size_t kCollectionHeaderSize = 12;
constexpr uint32_t kMostCollectionFonts = 256;
constexpr uint32_t kPlatformUnicode = 0;
constexpr uint32_t kPlatformMacintosh = 1;
constexpr uint32_t kPlatformWindows = 3;
constexpr uint32_t kMacRoman = 0;
constexpr uint32_t kWindowsSymbol = 0;
constexpr uint32_t kWindowsUnicodeBmp = 1;
constexpr uint32_t kWindowsUnicodeFull = 10;
constexpr uint32_t kNameFamily = 1;
constexpr uint32_t kNameFull = 4;

std::string utf16_name(CByteView text)
{
    std::string name;
    for (size_t at = 0; at + 1 < text.size();) {
        put_utf8(name, next_utf16_code(text, at, true));
    }
    return name;
}

// The ASCII names of Macintosh Roman; empty when the name has other
// characters.
std::string roman_name(CByteView text)
{
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.u8(i) >= 0x80) {
            return "";
        }
        name += static_cast<char>(text.u8(i));
    }
    return name;
}

bool wanted_name(uint32_t id)
{
    return id == kNameFamily || id == kNameFull;
}

void add_once(std::vector<std::string> &names, const std::string &name)
{
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

void read_name_table(CByteView table, std::vector<std::string> &names)
{
    const uint32_t count = table.be16(2);
    const size_t strings = table.be16(4);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = kNameHeaderSize + i * kNameRecordSize;
        const uint32_t platform = table.be16(record);
        const uint32_t encoding = table.be16(record + 2);
        const uint32_t id = table.be16(record + 6);
        if (!wanted_name(id)) {
            continue;
        }
        const size_t length = table.be16(record + 8);
        const size_t offset = strings + table.be16(record + 10);
        if (!table.has(offset, length)) {
            continue;
        }
        const CByteView text = table.sub(offset, length);
        const bool windows = platform == kPlatformWindows &&
                             (encoding == kWindowsSymbol || encoding == kWindowsUnicodeBmp ||
                              encoding == kWindowsUnicodeFull);
        if (platform == kPlatformUnicode || windows) {
            add_once(names, utf16_name(text));
        } else if (platform == kPlatformMacintosh && encoding == kMacRoman) {
            add_once(names, roman_name(text));
        }
    }
}

// One font's offset table at `at`: its 'name' table read.
void read_font(CByteView file, size_t at, std::vector<std::string> &names)
{
    const uint32_t tables = file.be16(at + 4);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = at + kOffsetTableSize + i * kTableRecordSize;
        if (file.matches(record, "name", 4)) {
            read_name_table(file.sub(file.be32(record + 8), file.be32(record + 12)), names);
            return;
        }
    }
}

bool is_font(CByteView file, size_t at)
{
    return file.matches(at, "\x00\x01\x00\x00", 4) || file.matches(at, "OTTO", 4) ||
           file.matches(at, "true", 4);
}

} // namespace

std::vector<std::string> sfnt_font_names(CByteView file)
{
    std::vector<std::string> names;
    try {
        if (file.matches(0, "ttcf", 4) && file.has(0, kCollectionHeaderSize)) {
            const uint32_t fonts = std::min(file.be32(8), kMostCollectionFonts);
            for (uint32_t i = 0; i < fonts; ++i) {
                const size_t at = file.be32(kCollectionHeaderSize + i * 4);
                if (is_font(file, at)) {
                    read_font(file, at, names);
                }
            }
        } else if (is_font(file, 0)) {
            read_font(file, 0, names);
        }
    } catch (const CInputError &) {
        // A damaged font keeps the names read before the damage.
    }
    return names;
}
