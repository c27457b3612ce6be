/*
 * Reads chapters from the text of a chapter file or from a single TIME=TITLE argument. The file
 * parser gathers time and name lines in a map keyed by chapter number, then turns the map into a
 * list, so lines may come in any order and the result is sorted by number.
 */
#include "tools/mkvmux/chapter_list.h"

#include <map>

#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/media_time.h"

namespace {

const char kChapterKey[] = "CHAPTER";
const char kNameSuffix[] = "NAME";

// Collects what the lines of one chapter number have given so far. has_time tells a missing time
// from a time of 0.
struct CChapterEntry {
    bool has_time = false;
    CChapter chapter;
};

} // namespace

std::vector<CChapter> parse_chapter_file(CByteView text)
{
    std::map<long, CChapterEntry> entries;
    const std::vector<std::string> lines = split_text_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.empty()) {
            continue;
        }
        // Blank lines are skipped but still counted, so the number matches the one an editor
        // shows.
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        const size_t equals = line.find('=');
        const size_t digits_begin = sizeof kChapterKey - 1;
        if (!starts_with_nocase(line, kChapterKey) || equals == std::string::npos) {
            throw CInputError(where + "expected CHAPTERnn=TIME or CHAPTERnnNAME=TITLE");
        }
        // The prefix holds no equals sign, so one is known to follow at or after digits_begin. The
        // search therefore stops at it or earlier, never returns npos, and the key length below
        // cannot underflow.
        const size_t digits_end = line.find_first_not_of("0123456789", digits_begin);
        // Six digits at most keep the number within 999999, so std::stol cannot overflow.
        if (digits_end == digits_begin || digits_end - digits_begin > 6) {
            throw CInputError(where + "expected a chapter number after CHAPTER");
        }
        const long number = std::stol(line.substr(digits_begin, digits_end - digits_begin));
        const std::string key = line.substr(digits_end, equals - digits_end);
        const std::string value = trim(line.substr(equals + 1));
        // Creates the entry on first use. CHAPTER1 and CHAPTER01 share an entry, and a repeated
        // line replaces the earlier value.
        CChapterEntry &entry = entries[number];
        if (key.empty()) {
            if (!parse_clock_time(value, entry.chapter.start_ms)) {
                throw CInputError(where + "\"" + value + "\" is not a time (HH:MM:SS.mmm)");
            }
            // The size test makes the prefix comparison a match of the whole key, in either case.
            entry.has_time = true;
        } else if (starts_with_nocase(key, kNameSuffix) && key.size() == sizeof kNameSuffix - 1) {
            entry.chapter.title = value;
        } else {
            throw CInputError(where + "unknown key \"CHAPTER" +
                              line.substr(digits_begin, equals - digits_begin) + "\"");
        }
    }
    std::vector<CChapter> chapters;
    // A chapter without a name line passes with an empty title; only a missing time is an error.
    for (const auto &[number, entry] : entries) {
        if (!entry.has_time) {
            throw CInputError("chapter " + std::to_string(number) + " has a name but no time");
        }
        chapters.push_back(entry.chapter);
    }
    return chapters;
}

// Splits at the first equals sign, so 1:30=A=B gives the title A=B. The title is stored before the
// time is checked, so chapter may be changed even when the result is false.
bool parse_chapter_option(const std::string &text, CChapter &chapter)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    chapter.title = text.substr(equals + 1);
    return parse_clock_time(text.substr(0, equals), chapter.start_ms);
}
