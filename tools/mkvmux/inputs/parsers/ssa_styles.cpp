/*
 * Walks the script line by line, keeping two pieces of state: whether the current section holds
 * styles, and which field of a Style line is the font. A section line resets both, a Format line
 * moves the field, and a Style line hands that field to add_once. A Format line therefore counts
 * only for the Style lines below it in the same section.
 */
#include "tools/mkvmux/inputs/parsers/ssa_styles.h"

#include <algorithm>
#include <cctype>

#include "tools/mkvmux/inputs/parsers/text_lines.h"

namespace {

const char kStylesSection[] = "[v4";
const char kFormat[] = "Format:";
const char kStyle[] = "Style:";
// Lower case, as it is compared with the output of lower_case.
const char kFontField[] = "fontname";
// Where Fontname stands when the section has no Format line.
constexpr size_t kDefaultFontField = 1;
constexpr char kVerticalMark = '@';

std::vector<std::string> fields_of(const std::string &line, size_t prefix)
{
    std::vector<std::string> fields;
    size_t begin = prefix;
    while (true) {
        const size_t comma = line.find(',', begin);
        fields.push_back(trim(
            line.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin)));
        if (comma == std::string::npos) {
            return fields;
        }
        begin = comma + 1;
    }
}

std::string lower_case(std::string text)
{
    for (char &c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Drops one leading '@' before comparing, so "@Arial" after "Arial" adds nothing; the spelling met
// first is the one kept. An empty field or a lone "@" is ignored.
void add_once(std::vector<std::string> &names, std::string name)
{
    if (!name.empty() && name[0] == kVerticalMark) {
        name.erase(0, 1);
    }
    if (name.empty()) {
        return;
    }
    const std::string key = lower_case(name);
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string &held) { return lower_case(held) == key; })) {
        names.push_back(name);
    }
}

} // namespace

std::vector<std::string> ssa_style_fonts(CByteView script_header)
{
    std::vector<std::string> names;
    bool in_styles = false;
    size_t font_field = kDefaultFontField;
    for (const std::string &raw : split_text_lines(script_header)) {
        const std::string line = trim(raw);
        if (!line.empty() && line[0] == '[') {
            in_styles = starts_with_nocase(line, kStylesSection) &&
                        lower_case(line).find("styles") != std::string::npos;
            // Without this reset, one section's Format line would decide the field in the next.
            font_field = kDefaultFontField;
            continue;
        }
        if (!in_styles) {
            continue;
        }
        if (starts_with_nocase(line, kFormat)) {
            const std::vector<std::string> fields = fields_of(line, sizeof kFormat - 1);
            for (size_t i = 0; i < fields.size(); ++i) {
                if (lower_case(fields[i]) == kFontField) {
                    font_field = i;
                }
            }
        } else if (starts_with_nocase(line, kStyle)) {
            const std::vector<std::string> fields = fields_of(line, sizeof kStyle - 1);
            // A Style line with too few fields names no font. By default, "Style:
            // Default,Arial,20" gives field 1, "Arial".
            if (font_field < fields.size()) {
                add_once(names, fields[font_field]);
            }
        }
    }
    return names;
}
