// The tags a host hands over: the entries "tag:1", "tag:2", ... of a
// dictionary (metadata_keys.h), each "NAME=VALUE", read in their order.
#ifndef MATROSKAENC_HEADER_TAG_LIST_H
#define MATROSKAENC_HEADER_TAG_LIST_H

#include <string>
#include <vector>

#include "matroskaenc/host_records.h"

struct CSimpleTag {
    std::string name;  // UTF-8
    std::string value; // UTF-8
};

using CTagList = std::vector<CSimpleTag>;

// The dictionary's tags, from "tag:1" up to the first number missing.
// `owner` begins a report about an entry ("Format option", "Stream 2:
// metadata"); an entry that is not NAME=VALUE with a name raises.
CTagList read_tags(const HostDictionary *dictionary, const std::string &owner);

// Whether the name is one of the statistics tags the trailer writes.
bool is_statistics_tag_name(const std::string &name);

#endif
