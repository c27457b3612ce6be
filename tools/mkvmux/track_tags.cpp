/*
 * Combines the tags of an input track with those given as options, and settles the track's name
 * together with its TITLE tag. merged_tags lets the options override by tag name;
 * track_name_and_tags builds on its result, picks the name and makes a remaining TITLE agree with
 * it.
 */
#include "tools/mkvmux/track_tags.h"

#include <algorithm>

namespace {

bool named(const std::vector<CTrackTag> &tags, const std::string &name)
{
    return std::any_of(tags.begin(), tags.end(),
                       [&](const CTrackTag &tag) { return tag.name == name; });
}

// The first non-empty TITLE of the tags; empty when there is none.
std::string first_title(const std::vector<CTrackTag> &tags)
{
    for (const CTrackTag &tag : tags) {
        if (tag.name == kTitleTagName && !tag.value.empty()) {
            return tag.value;
        }
    }
    return "";
}

} // namespace

// An option replaces all input tags of its name, and one with an empty value only removes them.
// Kept input tags come first, then the options in their order.
std::vector<CTrackTag> merged_tags(const std::vector<CTrackTag> &input_tags,
                                   const std::vector<CTrackTag> &tag_options)
{
    std::vector<CTrackTag> tags;
    for (const CTrackTag &tag : input_tags) {
        if (!named(tag_options, tag.name)) {
            tags.push_back(tag);
        }
    }
    for (const CTrackTag &tag : tag_options) {
        if (!tag.value.empty()) {
            tags.push_back(tag);
        }
    }
    return tags;
}

CNamedTags track_name_and_tags(const std::vector<CTrackTag> &input_tags,
                               const std::vector<CTrackTag> &tag_options,
                               const std::string &name_option, const std::string &input_name)
{
    const std::vector<CTrackTag> tags = merged_tags(input_tags, tag_options);
    CNamedTags result;
    // The input's TITLE as --tag left it.
    for (const std::string &name :
         {name_option, first_title(tag_options), input_name, first_title(tags)}) {
        // The first non-empty candidate wins: the name option, a TITLE option, the input's name,
        // then a TITLE still left in the merged tags.
        if (result.name.empty()) {
            result.name = name;
        }
    }
    const auto title = std::find_if(tags.begin(), tags.end(),
                                    [](const CTrackTag &tag) { return tag.name == kTitleTagName; });
    // Without a TITLE none is added; the name alone carries the title.
    if (title == tags.end()) {
        result.tags = tags;
        return result;
    }
    // One TITLE, the name, where the first one stood.
    const size_t first = static_cast<size_t>(title - tags.begin());
    // With TITLE "A" in the input and the name option "B", the tag becomes "B". Further TITLE tags
    // are dropped, and the others keep their order.
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i == first) {
            result.tags.push_back({kTitleTagName, result.name});
        } else if (tags[i].name != kTitleTagName) {
            result.tags.push_back(tags[i]);
        }
    }
    return result;
}
