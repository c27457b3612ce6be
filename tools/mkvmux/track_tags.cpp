#include "tools/mkvmux/track_tags.h"

#include <algorithm>

namespace {

bool named(const std::vector<CTrackTag> &tags, const std::string &name)
{
    return std::any_of(tags.begin(), tags.end(),
                       [&](const CTrackTag &tag) { return tag.name == name; });
}

} // namespace

CNamedTags track_name_and_tags(const std::vector<CTrackTag> &input_tags,
                               const std::vector<CTrackTag> &tag_options,
                               const std::string &name_option)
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
    CNamedTags result;
    result.name = name_option;
    const auto title = std::find_if(tags.begin(), tags.end(),
                                    [](const CTrackTag &tag) { return tag.name == kTitleTagName; });
    if (title == tags.end()) {
        result.tags = tags;
        return result;
    }
    if (result.name.empty()) {
        result.name = title->value;
    }
    // One TITLE, the name, where the first one stood.
    const size_t first = static_cast<size_t>(title - tags.begin());
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i == first) {
            result.tags.push_back({kTitleTagName, result.name});
        } else if (tags[i].name != kTitleTagName) {
            result.tags.push_back(tags[i]);
        }
    }
    return result;
}
