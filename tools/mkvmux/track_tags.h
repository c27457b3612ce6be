// A track's name and tags: the tags its input gives, with those of --tag
// after the input in their place, and the name (--name) and the TITLE tag
// kept in agreement.
//
// A --tag NAME=VALUE takes the input's tags of that name away and adds its
// own (several of one name are all kept); NAME= only takes them away. The
// track's name is --name when given, else the first TITLE tag; where the
// track has TITLE tags, they become one TITLE of the track's name. So
// --name wins over a TITLE of --tag, which wins over the input's.
#ifndef MKVMUX_TRACK_TAGS_H
#define MKVMUX_TRACK_TAGS_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

constexpr const char *kTitleTagName = "TITLE";

struct CNamedTags {
    std::string name; // empty: none
    std::vector<CTrackTag> tags;
};

CNamedTags track_name_and_tags(const std::vector<CTrackTag> &input_tags,
                               const std::vector<CTrackTag> &tag_options,
                               const std::string &name_option);

#endif
