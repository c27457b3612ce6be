// EBML coding of Tags, rendered by hand so that the trailer can rewrite
// them without allocating: a Tag is its Targets (TargetTypeValue 50, and a
// track's TagTrackUID when it names one) and SimpleTags of a TagName and a
// TagString. Only these elements are written, the ones WebM keeps; the
// others take their defaults (TagLanguage "und", TagDefault 1).
#ifndef MATROSKAENC_ELEMENTS_TAG_CODING_H
#define MATROSKAENC_ELEMENTS_TAG_CODING_H

#include <cstddef>
#include <cstdint>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

// The level of a whole album, movie or episode: what a file holds.
constexpr uint64_t kTargetTypeValueWhole = 50;
// TagTrackUID 0 means every track: a Tag of the whole segment.
constexpr uint64_t kSegmentTarget = 0;

// A text by its bytes (UTF-8, not zero-terminated).
struct CTagText {
    const char *data = nullptr;
    size_t size = 0;
};

constexpr uint64_t text_element_size(uint32_t id, const CTagText &text)
{
    return element_size(id, text.size);
}

constexpr uint64_t simple_tag_data_size(const CTagText &name, const CTagText &value)
{
    return text_element_size(kIdTagName, name) + text_element_size(kIdTagString, value);
}

constexpr uint64_t simple_tag_size(const CTagText &name, const CTagText &value)
{
    return element_size(kIdSimpleTag, simple_tag_data_size(name, value));
}

constexpr uint64_t targets_data_size(uint64_t track_uid)
{
    return uint_element_size(kIdTargetTypeValue, kTargetTypeValueWhole) +
           (track_uid != kSegmentTarget ? uint_element_size(kIdTagTrackUid, track_uid) : 0);
}

// Bytes of a Tag for `track_uid` whose SimpleTags take `simple_tags_size`.
constexpr uint64_t tag_size(uint64_t track_uid, uint64_t simple_tags_size)
{
    return element_size(kIdTag,
                        element_size(kIdTargets, targets_data_size(track_uid)) + simple_tags_size);
}

inline void put_text_element(CByteCursor &cursor, uint32_t id, const CTagText &text)
{
    cursor.put_head(id, text.size);
    if (text.size > 0) {
        cursor.put_bytes(text.data, text.size);
    }
}

inline void put_simple_tag(CByteCursor &cursor, const CTagText &name, const CTagText &value)
{
    cursor.put_head(kIdSimpleTag, simple_tag_data_size(name, value));
    put_text_element(cursor, kIdTagName, name);
    put_text_element(cursor, kIdTagString, value);
}

// A Tag's head and Targets; its SimpleTags of `simple_tags_size` bytes
// follow.
inline void put_tag_start(CByteCursor &cursor, uint64_t track_uid, uint64_t simple_tags_size)
{
    const uint64_t targets = targets_data_size(track_uid);
    cursor.put_head(kIdTag, element_size(kIdTargets, targets) + simple_tags_size);
    cursor.put_head(kIdTargets, targets);
    cursor.put_uint_element(kIdTargetTypeValue, kTargetTypeValueWhole);
    if (track_uid != kSegmentTarget) {
        cursor.put_uint_element(kIdTagTrackUid, track_uid);
    }
}

#endif
