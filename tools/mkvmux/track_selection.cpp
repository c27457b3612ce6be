/*
 * Parses a list of track numbers and turns a CTrackChoice into indexes of an input's tracks.
 * Numbers count from 1 and indexes from 0; select_tracks converts between them, then drops the
 * media types that are switched off. The explicit list and the type switches therefore both apply,
 * and a track passes only if neither excludes it.
 */
#include "tools/mkvmux/track_selection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/input_error.h"

namespace {

// More tracks than any file has.
constexpr size_t kMaxTrackNumber = 100000;

// Media types other than these three are never left out by a switch.
bool left_out(const CTrackChoice &choice, int32_t media_type)
{
    return (choice.no_video && media_type == HOST_MEDIA_VIDEO) ||
           (choice.no_audio && media_type == HOST_MEDIA_AUDIO) ||
           (choice.no_subtitles && media_type == HOST_MEDIA_SUBTITLE);
}

std::string count_text(size_t count)
{
    return std::to_string(count) + (count == 1 ? " track" : " tracks");
}

} // namespace

// Clears numbers first; after false it may hold the items read before the bad one.
bool parse_track_numbers(const std::string &text, std::vector<size_t> &numbers)
{
    numbers.clear();
    size_t begin = 0;
    // The <= lets a trailing comma be seen: for "1," begin becomes 2, the size, and the empty item
    // is refused. Empty text fails the same way.
    while (begin <= text.size()) {
        // Without a further comma, find gives npos, which min turns into the end of the text.
        const size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        errno = 0;
        const unsigned long long value = std::strtoull(item.c_str(), nullptr, 10);
        if (errno != 0 || value == 0 || value > kMaxTrackNumber ||
            std::find(numbers.begin(), numbers.end(), value) != numbers.end()) {
            return false;
        }
        numbers.push_back(static_cast<size_t>(value));
        begin = comma + 1;
    }
    return !numbers.empty();
}

std::vector<size_t> select_tracks(const CTrackChoice &choice,
                                  const std::vector<int32_t> &media_types, const std::string &input)
{
    std::vector<size_t> selected;
    if (choice.numbers.empty()) {
        for (size_t i = 0; i < media_types.size(); ++i) {
            selected.push_back(i);
        }
    }
    for (const size_t number : choice.numbers) {
        // Must come before the filter below, which uses the indexes on media_types unchecked. Zero
        // would wrap at the subtraction; parse_track_numbers refuses it.
        if (number > media_types.size()) {
            throw CUsageError(input + ": --track " + std::to_string(number) + ": the input has " +
                              count_text(media_types.size()) + " (mkvmux --list " + input +
                              " lists them)");
        }
        selected.push_back(number - 1);
    }
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](size_t i) { return left_out(choice, media_types[i]); }),
                   selected.end());
    // Reached also for an input without tracks, or when --track names only tracks that a switch
    // removes.
    if (selected.empty()) {
        throw CUsageError(input + ": the track options leave none of its " +
                          count_text(media_types.size()));
    }
    return selected;
}
