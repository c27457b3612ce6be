/*
 * Turns the bytes a dry run left into a number of cue points, and such a number into a bounded
 * amount of room.
 */
#include "tools/mkvmux/cue_space.h"

#include <algorithm>

#include "matroskaenc/format_options.h"
#include "tools/mkvmux/output/ebml_walk.h"

int64_t reserved_space_for(int64_t cue_points)
{
    // A 0 from count_cue_points passes through as 0; negative counts are treated alike.
    if (cue_points <= 0) {
        return 0;
    }
    // The macro's bound, computed without overflow for any count.
    const int64_t most_points =
        (MKV_MAX_RESERVED_SPACE - MKV_MIN_RESERVED_SPACE - MKV_CUES_HEAD_SIZE) / MKV_CUE_POINT_SIZE;
    // The division rounds down, so head, minimum and clamped points together never exceed the
    // maximum.
    return MKV_RESERVED_SPACE_FOR(std::min(cue_points, most_points));
}

int64_t count_cue_points(CByteView tail)
{
    CEbmlElement cues;
    if (!read_element(tail, 0, cues) || cues.id != ebml_id::kCues) {
        return 0;
    }
    const std::vector<CEbmlElement> points = children(tail, cues);
    // Counted by id, because EBML also allows Void and CRC-32 elements among the children.
    return std::count_if(points.begin(), points.end(), [](const CEbmlElement &element) {
        return element.id == ebml_id::kCuePoint;
    });
}
