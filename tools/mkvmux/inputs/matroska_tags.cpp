/*
 * Sorts the SimpleTags of a run of Tags elements into those of the whole file and those of single
 * tracks, and counts the ones that fit neither. read_matroska_tags walks down to the Tag elements,
 * read_tag settles where the contents of each belong, and track_tags later looks up one track's
 * list by UID. Damaged or incomplete tags are skipped here instead of raising an error.
 */
#include "tools/mkvmux/inputs/matroska_tags.h"

#include <string>

#include "matroskaenc/metadata_keys.h"
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"
#include "tools/mkvmux/inputs/parsers/matroska_ids.h"

namespace {

constexpr uint64_t kWholeFileLevel = 50; // TargetTypeValue, and its default

constexpr const char *kStatisticsNames[] = {
    MKV_TAG_BPS,
    MKV_TAG_DURATION,
    MKV_TAG_NUMBER_OF_FRAMES,
    MKV_TAG_NUMBER_OF_BYTES,
    MKV_TAG_STATISTICS_WRITING_APP,
    MKV_TAG_STATISTICS_WRITING_DATE_UTC,
    MKV_TAG_STATISTICS_TAGS,
};

// Compares the exact spelling, case included.
bool is_statistics(const std::string &name)
{
    for (const char *statistics : kStatisticsNames) {
        if (name == statistics) {
            return true;
        }
    }
    return false;
}

struct CTarget {
    uint64_t level = kWholeFileLevel;
    std::vector<uint64_t> tracks; // none: every track, the whole file
    bool other = false;           // names an edition, a chapter or an attachment
};

CTarget read_targets(CByteView payload, uint64_t offset)
{
    CTarget target;
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        uint64_t value = 0;
        // Tried on each child before its id is looked at. A text child that happens to parse as an
        // integer does no harm, as its id matches no branch below.
        if (!ebml_uint(data, value)) {
            continue;
        }
        if (child.id == mkv::kTargetTypeValue) {
            // A UID of 0 is ignored by the branches below, so a Tag whose track UIDs are all 0
            // still counts as one for the whole file.
            target.level = value;
        } else if (child.id == mkv::kTagTrackUid && value != 0) {
            target.tracks.push_back(value);
        } else if ((child.id == mkv::kTagEditionUid || child.id == mkv::kTagChapterUid ||
                    child.id == mkv::kTagAttachmentUid) &&
                   value != 0) {
            target.other = true;
        }
    }
    return target;
}

// A SimpleTag's name and string; false for one without both.
bool read_simple_tag(CByteView payload, uint64_t offset, CTrackTag &tag)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    bool has_string = false;
    while (children.next(child, data)) {
        if (child.id == mkv::kTagName) {
            tag.name = ebml_string(data);
        } else if (child.id == mkv::kTagString) {
            tag.value = ebml_string(data);
            has_string = true;
        }
    }
    // An empty string is a valid value, hence the separate flag; an empty name is not accepted.
    return !tag.name.empty() && has_string;
}

// Keeps one list per UID, so tags from several Tag elements for the same track join up in file
// order.
void add_to_track(CMatroskaTags &tags, uint64_t uid, const std::vector<CTrackTag> &simple)
{
    for (auto &[track, list] : tags.tracks) {
        if (track == uid) {
            list.insert(list.end(), simple.begin(), simple.end());
            return;
        }
    }
    tags.tracks.emplace_back(uid, simple);
}

void read_tag(CByteView payload, uint64_t offset, CMatroskaTags &tags)
{
    CTarget target;
    std::vector<CTrackTag> simple;
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        CTrackTag tag;
        if (child.id == mkv::kTargets) {
            target = read_targets(data, child.data_offset());
        } else if (child.id == mkv::kSimpleTag && read_simple_tag(data, child.data_offset(), tag) &&
                   !is_statistics(tag.name)) {
            simple.push_back(tag);
        }
    }
    // Decided after the loop, because Targets may follow the SimpleTags. Statistics are already
    // gone by then: three tags at level 30, one of them a statistic, add 2 to left_out.
    if (target.level != kWholeFileLevel || target.other) {
        tags.left_out += simple.size();
        return;
    }
    if (target.tracks.empty()) {
        tags.file.insert(tags.file.end(), simple.begin(), simple.end());
    }
    // A Tag that names tracks 7 and 9 gives both a copy of its list.
    for (const uint64_t uid : target.tracks) {
        add_to_track(tags, uid, simple);
    }
}

} // namespace

CMatroskaTags read_matroska_tags(CByteView elements)
{
    CMatroskaTags tags;
    // Offsets here count from the start of the joined elements, not of the file.
    CEbmlChildren top(elements, 0);
    CEbmlElement element;
    CByteView payload;
    while (top.next(element, payload)) {
        if (element.id != mkv::kTags) {
            continue;
        }
        CEbmlChildren children(payload, element.data_offset());
        CEbmlElement child;
        CByteView data;
        while (children.next(child, data)) {
            if (child.id == mkv::kTag) {
                read_tag(data, child.data_offset(), tags);
            }
        }
    }
    return tags;
}

// Returns a copy, empty when the UID has no tags. This includes UID 0, since read_targets does not
// store zeros.
std::vector<CTrackTag> track_tags(const CMatroskaTags &tags, uint64_t uid)
{
    for (const auto &[track, list] : tags.tracks) {
        if (track == uid) {
            return list;
        }
    }
    return {};
}
