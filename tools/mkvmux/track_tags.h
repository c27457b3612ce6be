// A track's name and tags: the tags its input gives, with those of --tag
// after the input in their place, and the name (--name) and the TITLE tag
// kept in agreement.
//
// A --tag NAME=VALUE takes the input's tags of that name away and adds its
// own (several of one name are all kept); NAME= only takes them away. The
// track's name is --name when given, else a TITLE of --tag, else the name
// the input gives the track (a container's track name), else the input's
// TITLE tag; where the track has TITLE tags, they become one TITLE of the
// track's name. So --name wins over --tag TITLE=, which wins over the
// input's name and TITLE.
#ifndef MATROSKAENC_TOOLS_MKVMUX_TRACK_TAGS_H
#define MATROSKAENC_TOOLS_MKVMUX_TRACK_TAGS_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

constexpr const char *kTitleTagName = "TITLE";

struct CNamedTags {
    std::string name; // empty: none
    std::vector<CTrackTag> tags;
};

// The input's tags with those of --tag in their place.
std::vector<CTrackTag> merged_tags(const std::vector<CTrackTag> &input_tags,
                                   const std::vector<CTrackTag> &tag_options);

CNamedTags track_name_and_tags(const std::vector<CTrackTag> &input_tags,
                               const std::vector<CTrackTag> &tag_options,
                               const std::string &name_option, const std::string &input_name);

#endif
