/*
 * Collects the host's tags, encodes them into one buffer and writes them as a Tags element, padded
 * with a Void when room for statistics is asked for. read_host_tags gives one list per stream; the
 * CHeadTags constructor pairs these with the tracks by index and fixes the region's size. write
 * then puts out exactly that many bytes and keeps their position.
 */
#include "header/tags.h"

#include <string>
#include <utility>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "elements/tag_coding.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

namespace {

constexpr size_t kMostVoidHeadSize = kMaxIdLength + kMaxSizeLength;

CTagText text_of(const std::string &text)
{
    return CTagText{text.data(), text.size()};
}

uint64_t simple_tags_size(const CTagList &tags)
{
    uint64_t size = 0;
    for (const CSimpleTag &tag : tags) {
        size += simple_tag_size(text_of(tag.name), text_of(tag.value));
    }
    return size;
}

// A Tag for the target with the tags, appended to `out`.
void append_tag(std::vector<uint8_t> &out, uint64_t track_uid, const CTagList &tags)
{
    if (tags.empty()) {
        return;
    }
    const uint64_t simple_size = simple_tags_size(tags);
    const size_t start = out.size();
    // The cursor writes through a raw pointer, so the sizes are summed first: the buffer must have
    // its final length before the pointer is taken, and must not grow while it is in use.
    out.resize(start + tag_size(track_uid, simple_size));
    CByteCursor cursor(out.data() + start);
    put_tag_start(cursor, track_uid, simple_size);
    for (const CSimpleTag &tag : tags) {
        put_simple_tag(cursor, text_of(tag.name), text_of(tag.value));
    }
}

CTagList without_statistics(CTagList tags)
{
    CTagList kept;
    for (CSimpleTag &tag : tags) {
        if (!is_statistics_tag_name(tag.name)) {
            kept.push_back(std::move(tag));
        }
    }
    return kept;
}

// A Void that is `size` bytes in all (at least 2): its head, then zeros.
void write_void(libebml::IOCallback &io, uint64_t size)
{
    const uint64_t rest = size - id_length(kIdVoid);
    // The field is sized for itself plus the data, which keeps the total exact. For 129 bytes the
    // one-byte ID leaves 128, which needs a two-byte field, so 126 zeros follow.
    const size_t size_length = coded_size_length(rest);
    uint8_t head[kMostVoidHeadSize];
    CByteCursor cursor(head);
    cursor.put_id(kIdVoid);
    cursor.put_size(rest - size_length, size_length);
    io.write(head, cursor.written());
    const std::vector<uint8_t> zeros(rest - size_length, 0);
    if (!zeros.empty()) {
        io.write(zeros.data(), zeros.size());
    }
}

} // namespace

CHostTags read_host_tags(const HostFormatContext &context, CTagList global)
{
    CHostTags tags;
    tags.global = std::move(global);
    tags.tracks.resize(context.stream_count);
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream &stream = *context.streams[i];
        if (stream.codec != nullptr && stream.codec->media_type == HOST_MEDIA_ATTACHMENT) {
            // The attachment's slot stays an empty list, so later indexes still match their
            // streams.
            continue;
        }
        const std::string owner = "Stream " + std::to_string(i) + ": metadata";
        // Statistics names are dropped from stream tags only; the global list is kept as given.
        tags.tracks[i] = without_statistics(read_tags(stream.metadata, owner));
    }
    return tags;
}

CHeadTags::CHeadTags(const CHostTags &tags, const CTrackTable &tracks, uint64_t statistics_room)
{
    append_tag(tag_bytes_, kSegmentTarget, tags.global);
    for (size_t i = 0; i < tracks.size() && i < tags.tracks.size(); ++i) {
        // A track with uid 0 gets no Tag, and its tags are left out.
        if (tracks[i].uid != 0) {
            append_tag(tag_bytes_, tracks[i].uid, tags.tracks[i]);
        }
    }
    if (tag_bytes_.empty() && statistics_room == 0) {
        return;
    }
    // The size field of the rewritten Tags may need a byte more than the
    // head's, and a remainder of one byte is no Void: the room covers both.
    const uint64_t widest = element_size(kIdTags, tag_bytes_.size() + statistics_room) + 1;
    const uint64_t head_tags = tag_bytes_.empty() ? 0 : element_size(kIdTags, tag_bytes_.size());
    // Without statistics room the region is exactly the Tags element, and write adds no Void.
    region_size_ = statistics_room == 0 ? head_tags : widest;
    if (statistics_room > 0) {
        scratch_.resize(region_size_);
    }
}

void CHeadTags::write(libebml::IOCallback &io)
{
    if (region_size_ == 0) {
        return;
    }
    position_ = io.getFilePointer();
    uint64_t written = 0;
    if (!tag_bytes_.empty()) {
        uint8_t head[kMaxIdLength + kMaxSizeLength];
        CByteCursor cursor(head);
        cursor.put_head(kIdTags, tag_bytes_.size());
        io.write(head, cursor.written());
        io.write(tag_bytes_.data(), tag_bytes_.size());
        written = cursor.written() + tag_bytes_.size();
    }
    // A gap occurs only with statistics room. It is at least 2 bytes, the least a Void can take:
    // the room adds 1 or more and the widest size adds another.
    if (written < region_size_) {
        write_void(io, region_size_ - written);
    }
}
