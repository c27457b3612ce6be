/*
 * Finds font files by name in two passes. Each folder is first read into a sorted list of
 * candidates, holding the names inside each font and a simplified form of its file name. Each
 * wanted font is then compared with those lists in folder order, and the first folder with a match
 * supplies all the paths. Files and folders that cannot be used are passed over without an error.
 */
#include "tools/mkvmux/font_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/stat.h>

#include "tools/mkvmux/inputs/parsers/sfnt_names.h"

namespace {

constexpr const char *kFontExtensions[] = {".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2"};
// Fonts larger than this are matched by their file name only.
constexpr off_t kMostReadFontBytes = 256 * 1024 * 1024;

struct CCandidate {
    std::string path;
    std::string stem;               // compared form of the name without its extension
    std::vector<std::string> names; // compared forms of the font's own names
};

std::string lower_case(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower) {
        // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8
        // names have where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// A file name's compared form: lower case, without spaces, hyphens and
// underscores.
std::string stem_form(const std::string &text)
{
    std::string form;
    for (const char c : lower_case(text)) {
        if (c != ' ' && c != '-' && c != '_') {
            form += c;
        }
    }
    return form;
}

// The name without the font extension it ends in; empty when it has none.
std::string font_stem(const std::string &name)
{
    const std::string lower = lower_case(name);
    for (const char *extension : kFontExtensions) {
        const size_t length = std::strlen(extension);
        // The name must be longer than the extension, so a file called just ".ttf" has no stem.
        // Only the end is compared, so ".woff" does not match a name ending in ".woff2".
        if (lower.size() > length && lower.compare(lower.size() - length, length, extension) == 0) {
            // Cut from the name as given, with its case kept: "Open-Sans.TTF" gives "Open-Sans".
            return name.substr(0, name.size() - length);
        }
    }
    return "";
}

// The names stored inside the font, in lower case but with spaces and hyphens kept. An empty
// result leaves the file name as the only way to match.
std::vector<std::string> names_in(const std::string &path, off_t size)
{
    if (size > kMostReadFontBytes) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    for (const std::string &name : sfnt_font_names(CByteView(bytes.data(), bytes.size()))) {
        names.push_back(lower_case(name));
    }
    return names;
}

// The folder's font files, in name order (a folder lists its files in no
// order of its own).
std::vector<CCandidate> candidates_in(const std::string &folder)
{
    std::vector<CCandidate> found;
    DIR *directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return found;
    }
    while (const dirent *entry = ::readdir(directory)) {
        const std::string stem = font_stem(entry->d_name);
        if (stem.empty()) {
            continue;
        }
        const std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        // stat follows symbolic links, so a link to a font file counts, while a folder named like
        // a font or a broken link does not.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        found.push_back({path, stem_form(stem), names_in(path, info.st_size)});
    }
    ::closedir(directory);
    // Paths share the folder prefix, so this is byte order of the file names and makes the result
    // repeatable.
    std::sort(found.begin(), found.end(),
              [](const CCandidate &a, const CCandidate &b) { return a.path < b.path; });
    return found;
}

// Either match is enough: "Open Sans" meets an inner name "open sans", or the stem of
// "open_sans.ttf", since both stems become "opensans".
bool gives(const CCandidate &file, const std::string &font)
{
    const std::string name = lower_case(font);
    return std::find(file.names.begin(), file.names.end(), name) != file.names.end() ||
           file.stem == stem_form(font);
}

} // namespace

std::vector<CFontFiles> find_font_files(const std::vector<std::string> &fonts,
                                        const std::vector<std::string> &folders)
{
    // Read once, before the loop over fonts, so font files are not opened again for each font.
    std::vector<std::vector<CCandidate>> candidates;
    for (const std::string &folder : folders) {
        candidates.push_back(candidates_in(folder));
    }
    std::vector<CFontFiles> files;
    for (const std::string &font : fonts) {
        CFontFiles found{font, {}};
        for (const std::vector<CCandidate> &folder : candidates) {
            for (const CCandidate &candidate : folder) {
                if (gives(candidate, font)) {
                    found.paths.push_back(candidate.path);
                }
            }
            // Later folders are ignored once one has matched, so faces from different folders are
            // not mixed.
            if (!found.paths.empty()) {
                break;
            }
        }
        // Added even with no paths, which keeps the result parallel to fonts.
        files.push_back(found);
    }
    return files;
}
