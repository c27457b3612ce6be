// The options a host gives a whole output (matroskaenc/format_options.h),
// read once by write_header through the optional host service.
#ifndef MATROSKAENC_MUXER_FORMAT_OPTIONS_H
#define MATROSKAENC_MUXER_FORMAT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "header/tag_list.h"
#include "matroskaenc/format_options.h"
#include "matroskaenc/host_records.h"
#include "packets/cue_list.h"

struct CFormatOptions {
    uint64_t reserved_space = MKV_MIN_RESERVED_SPACE;
    std::optional<int64_t> date_utc; // seconds since 1970; the clock's without it
    ECuePoints cue_points = ECuePoints::key_frames;
    std::string title; // Info's Title, UTF-8; empty: none
    CTagList tags;     // the file's tags
};

// The output's options; the defaults when the host gives none. Raises,
// naming the option, for a value it does not take.
CFormatOptions read_format_options(const HostFormatContext &context);

#endif
