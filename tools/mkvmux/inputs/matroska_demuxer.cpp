/*
 * Reads the clusters of a Matroska input forward and hands out frames per track. peek calls
 * read_more, which repeats step until a frame is queued or reading is finished. step reads one
 * element head at position_ and passes it to the cluster or the segment level; blocks go through
 * read_block to queue_frames, which stores offsets, not bytes. payload and addition fetch the
 * bytes later, so the input is released only up to what the queues still need. Invalid content
 * leads to damaged, which looks for a later cluster, and an early end leads to cut_short.
 */
#include "tools/mkvmux/inputs/matroska_demuxer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/mkvmux/inputs/source_bytes.h"
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"
#include "tools/mkvmux/inputs/parsers/matroska_ids.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr uint64_t kUnknownEnd = UINT64_MAX;
constexpr uint8_t kKeyFlag = 0x80;
constexpr uint8_t kLacingMask = 0x06;
constexpr uint8_t kNoLacing = 0x00;
constexpr uint8_t kXiphLacing = 0x02;
constexpr uint8_t kFixedLacing = 0x04;
constexpr uint8_t kEbmlLacing = 0x06;
constexpr size_t kBlockTimestampSize = 2;
constexpr size_t kBlockFlagsSize = 1;
constexpr uint32_t kXiphLaceUnit = 255;
constexpr size_t kScanWindow = size_t{1} << 20;
constexpr uint8_t kClusterIdFirst = 0x1F;
constexpr size_t kClusterIdSize = 4;
// How far past the last cluster a cluster found after damage may start.
constexpr int64_t kPlausibleGapNs = int64_t{3600} * kNanosecondsPerSecond;
constexpr int64_t kMaxTimeNs = kMaxTimestampMs * 1000000;
// Popped frames stay at the front of the vector until this many have gathered, so that the waiting
// ones are not moved on every pop.
constexpr size_t kQueueCompactAt = 1024;

// The first byte a frame needs: its payload's or its BlockAdditional's.
uint64_t first_byte(const CMatroskaFrame &frame)
{
    return frame.addition_size > 0 ? std::min(frame.offset, frame.addition_offset) : frame.offset;
}

bool is_cluster_child(uint32_t id)
{
    switch (id) {
    case mkv::kClusterTimestamp:
    case mkv::kSimpleBlock:
    case mkv::kBlockGroup:
    case mkv::kClusterPosition:
    case mkv::kClusterPrevSize:
    case mkv::kSilentTracks:
    case mkv::kEncryptedBlock:
    case mkv::kVoid:
    case mkv::kCrc32:
        return true;
    default:
        return false;
    }
}

// An ID from this list ends a cluster of unknown size, and in step_in_segment it tells a truncated
// element from stray bytes.
bool is_segment_child(uint32_t id)
{
    switch (id) {
    case mkv::kSeekHead:
    case mkv::kInfo:
    case mkv::kTracks:
    case mkv::kChapters:
    case mkv::kCluster:
    case mkv::kCues:
    case mkv::kAttachments:
    case mkv::kTags:
        return true;
    default:
        return false;
    }
}

// ticks x scale, held within the times mkvmux hands on.
int64_t scaled(int64_t ticks, uint64_t scale)
{
    // The product can exceed 64 bits, so it is formed in 128 and clamped before it is narrowed. 5
    // ticks at a scale of 1000000 give 5000000 ns.
    const __int128 ns = static_cast<__int128>(ticks) * static_cast<__int128>(scale);
    return static_cast<int64_t>(std::clamp<__int128>(ns, -kMaxTimeNs, kMaxTimeNs));
}

std::string seconds_text(int64_t ns)
{
    const int64_t ms = std::max<int64_t>(nanoseconds_to_ms(ns), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

} // namespace

// queues_ takes its size from head_, not from the moved-from parameter, which relies on head_
// being declared before queues_.
CMatroskaDemuxer::CMatroskaDemuxer(CSharedSource source, CMatroskaHead head)
    : source_(std::move(source)), head_(std::move(head)), queues_(head_.tracks.size())
{
    position_ = head_.clusters_offset;
    last_complete_ = position_;
    file_end_ = head_.segment_end;
    has_cues_ = head_.has_cues;
}

// The first live track reports for all, because they share one reading position. With track 0
// dropped and 1 and 2 live, the answer is true for 1 only.
bool CMatroskaDemuxer::tells_progress(size_t index) const
{
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i].live) {
            return i == index;
        }
    }
    return false;
}

// Reading on for one track also queues the frames of other live tracks met on the way. The pointer
// goes into the vector, so a later peek that reads on, or a pop or drop of this track, can
// invalidate it.
const CMatroskaFrame *CMatroskaDemuxer::peek(size_t index, size_t k)
{
    CQueue &queue = queues_[index];
    while (queue.size() <= k) {
        if (!read_more()) {
            return nullptr;
        }
    }
    return &queue.frames[queue.head + k];
}

void CMatroskaDemuxer::pop(size_t index)
{
    CQueue &queue = queues_[index];
    if (queue.size() == 0) {
        return;
    }
    // The popped frame's bytes stay held, as the caller may still be using them, until the next
    // pop of this track replaces the mark.
    queue.held = first_byte(queue.frames[queue.head]);
    ++queue.head;
    if (queue.head == queue.frames.size()) {
        queue.frames.clear();
        queue.head = 0;
    } else if (queue.head >= kQueueCompactAt) {
        queue.frames.erase(queue.frames.begin(),
                           queue.frames.begin() + static_cast<std::ptrdiff_t>(queue.head));
        queue.head = 0;
    }
}

void CMatroskaDemuxer::drop(size_t index)
{
    // With live false, read_block queues nothing more for this track, and clearing held stops it
    // from holding back the release of input.
    queues_[index].live = false;
    queues_[index].held = UINT64_MAX;
    queues_[index].frames.clear();
    queues_[index].head = 0;
}

CByteView CMatroskaDemuxer::payload(const CMatroskaFrame &frame)
{
    return source_bytes(*source_, frame.offset, frame.size);
}

void CMatroskaDemuxer::release_read()
{
    release_before(position_);
}

void CMatroskaDemuxer::release_before(uint64_t offset)
{
    // The lowest offset still needed wins: with reading at 9000, one queue's next frame at 5000
    // and another's popped frame at 4200, input before 4200 is released. The head frame speaks for
    // its whole queue, because frames are queued in input order.
    uint64_t first_needed = offset;
    for (const CQueue &queue : queues_) {
        first_needed = std::min(first_needed, queue.held);
        if (queue.size() > 0) {
            first_needed = std::min(first_needed, first_byte(queue.frames[queue.head]));
        }
    }
    source_->release(first_needed);
}

uint64_t CMatroskaDemuxer::input_size() const
{
    return source_->known_size() != kUnknownSize ? source_->known_size() : source_->bytes_arrived();
}

bool CMatroskaDemuxer::read_more()
{
    // A step may queue nothing, as with a Timestamp or a block of a dropped track, so the loop
    // goes on until a frame arrives or the reading ends.
    queued_ = 0;
    while (!finished_ && queued_ == 0) {
        step();
    }
    return queued_ > 0;
}

void CMatroskaDemuxer::step()
{
    if (in_cluster_ && cluster_end_ != kUnknownEnd && position_ >= cluster_end_) {
        in_cluster_ = false;
    }
    if (position_ >= file_end_) {
        finish();
        return;
    }
    // The input ends here in one of three ways: inside something of known size, which is a cut;
    // with elements read but no Cues seen; or as a normal end.
    if (source_->ends_at(position_)) {
        // The sizes said there was more.
        if (file_end_ != kUnknownEnd || (in_cluster_ && cluster_end_ != kUnknownEnd)) {
            cut_short();
        } else if (!has_cues_ && last_complete_ > head_.clusters_offset) {
            ended_without_cues();
        } else {
            finish();
        }
        return;
    }
    CEbmlElement element;
    switch (
        read_ebml_head(source_bytes(*source_, position_, kEbmlMaxHeadSize), position_, element)) {
    case EEbmlHead::needs_more:
        cut_short();
        return;
    case EEbmlHead::invalid:
        damaged(position_);
        return;
    case EEbmlHead::ok:
        break;
    }
    if (in_cluster_) {
        if (is_cluster_child(element.id)) {
            step_in_cluster(element);
            return;
        }
        // A cluster of known size must hold cluster children up to its end, so another ID in it is
        // damage. With unknown size, a segment-level ID is the sign that the cluster is over.
        if (cluster_end_ != kUnknownEnd || !is_segment_child(element.id)) {
            damaged(position_);
            return;
        }
        in_cluster_ = false; // the end of a cluster of unknown size
    }
    step_in_segment(element);
}

void CMatroskaDemuxer::step_in_cluster(const CEbmlElement &element)
{
    if (element.unknown_size() || element.end() > cluster_end_ || element.end() > file_end_) {
        damaged(element.offset);
        return;
    }
    if (!source_->has(element.offset, static_cast<size_t>(element.end() - element.offset))) {
        // A size larger than a stream's window is damage, not the end.
        if (source_->known_size() == kUnknownSize &&
            element.end() - element.offset > kMaxWindowBytes) {
            damaged(element.offset);
        } else {
            cut_short();
        }
        return;
    }
    const CByteView payload =
        source_bytes(*source_, element.data_offset(), static_cast<size_t>(element.size));
    bool valid = true;
    switch (element.id) {
    case mkv::kClusterTimestamp: {
        uint64_t ticks = 0;
        // Half the 64-bit range leaves room for the block's relative time, which read_block adds
        // without a further check.
        valid = ebml_uint(payload, ticks) && ticks <= static_cast<uint64_t>(INT64_MAX / 2);
        cluster_time_ = static_cast<int64_t>(ticks);
        // Blocks are refused until the cluster has a valid Timestamp, because their own times are
        // relative to it.
        has_cluster_time_ = valid;
        if (valid) {
            has_read_cluster_ = true;
            last_cluster_time_ = cluster_time_;
        }
        break;
    }
    case mkv::kSimpleBlock:
        // These fields outlive one block; without the reset, this frame would carry the
        // BlockAdditional of an earlier BlockGroup.
        addition_offset_ = 0;
        addition_size_ = 0;
        valid = read_block(payload, element.data_offset(), true, false, kNoDurationNs, 0);
        break;
    case mkv::kBlockGroup:
        valid = read_block_group(payload, element.data_offset());
        break;
    default:
        break;
    }
    if (!valid) {
        damaged(element.offset);
        return;
    }
    position_ = element.end();
    last_complete_ = position_;
    release_read();
}

void CMatroskaDemuxer::step_in_segment(const CEbmlElement &element)
{
    if (element.id == mkv::kCluster) {
        enter_cluster(element);
        return;
    }
    if (element.id == mkv::kEbml || element.id == mkv::kSegment) {
        report_warning("another Matroska stream begins at byte " + std::to_string(element.offset) +
                       "; it is left out");
        finish();
        return;
    }
    if (element.unknown_size()) {
        damaged(element.offset);
        return;
    }
    if (element.end() > file_end_ ||
        !source_->has(element.offset, static_cast<size_t>(element.end() - element.offset))) {
        // Bytes that are no element of the segment, or one cut short.
        if (is_segment_child(element.id)) {
            cut_short();
        } else {
            damaged(element.offset);
        }
        return;
    }
    // Cues, tags and the like after the clusters: skipped.
    has_cues_ = has_cues_ || element.id == mkv::kCues;
    position_ = element.end();
    last_complete_ = position_;
    release_read();
}

void CMatroskaDemuxer::enter_cluster(const CEbmlElement &element)
{
    if (!element.unknown_size() && element.end() > file_end_) {
        damaged(element.offset);
        return;
    }
    in_cluster_ = true;
    cluster_end_ = element.unknown_size() ? kUnknownEnd : element.end();
    // Forgets the previous cluster's time, so that a block ahead of this cluster's Timestamp is
    // refused instead of being timed from the old one.
    has_cluster_time_ = false;
    position_ = element.data_offset();
}

CByteView CMatroskaDemuxer::addition(const CMatroskaFrame &frame)
{
    if (frame.addition_size == 0) {
        return CByteView();
    }
    return source_bytes(*source_, frame.addition_offset, frame.addition_size);
}

// The BlockAdditional of BlockAddID 1 (the default ID) among BlockMores.
bool CMatroskaDemuxer::read_additions(CByteView payload, uint64_t offset)
{
    CEbmlChildren mores(payload, offset);
    CEbmlElement more;
    CByteView data;
    while (mores.next(more, data)) {
        if (more.id != mkv::kBlockMore) {
            continue;
        }
        CEbmlChildren fields(data, more.data_offset());
        CEbmlElement field;
        CByteView value;
        // A BlockMore without a BlockAddID has ID 1. The ID may also follow the data, so the
        // decision waits until the fields are read. Of several matches, the last one stays.
        uint64_t id = 1;
        CEbmlElement additional;
        bool has_additional = false;
        while (fields.next(field, value)) {
            if (field.id == mkv::kBlockAddId && !ebml_uint(value, id)) {
                return false;
            }
            if (field.id == mkv::kBlockAdditional) {
                additional = field;
                has_additional = true;
            }
        }
        if (id == 1 && has_additional && additional.size <= UINT32_MAX) {
            addition_offset_ = additional.data_offset();
            addition_size_ = static_cast<uint32_t>(additional.size);
        }
    }
    return mores.ok();
}

bool CMatroskaDemuxer::read_block_group(CByteView payload, uint64_t offset)
{
    addition_offset_ = 0;
    addition_size_ = 0;
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    CByteView block;
    uint64_t block_offset = 0;
    bool has_block = false;
    bool key = true;
    int64_t duration = kNoDurationNs;
    int64_t discard_padding = 0;
    while (children.next(child, data)) {
        switch (child.id) {
        case mkv::kBlock:
            // Only remembered here: the duration, references and additions can follow the Block,
            // and its frames are queued with all of them.
            block = data;
            block_offset = child.data_offset();
            has_block = true;
            break;
        case mkv::kBlockDuration: {
            uint64_t ticks = 0;
            if (!ebml_uint(data, ticks) || ticks > static_cast<uint64_t>(INT64_MAX / 2)) {
                return false;
            }
            duration = static_cast<int64_t>(ticks);
            break;
        }
        case mkv::kReferenceBlock:
            // A group's block is a key frame unless it refers to another block; the value of the
            // reference is not read.
            key = false;
            break;
        case mkv::kDiscardPadding:
            if (!ebml_int(data, discard_padding)) {
                return false;
            }
            break;
        case mkv::kBlockAdditions:
            if (!read_additions(data, child.data_offset())) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    return children.ok() && has_block &&
           read_block(block, block_offset, false, key, duration, discard_padding);
}

// The sizes of the frames of a laced block whose frame count byte is at
// block[at]; false when they do not add up to the block.
bool CMatroskaDemuxer::split_lacing(CByteView block, size_t at, uint8_t lacing)
{
    // On success, lace_sizes_ holds one size per frame and then, as its last entry, the offset of
    // the first frame in the block. queue_frames relies on this layout, which is why it counts one
    // entry less.
    lace_sizes_.clear();
    if (!block.has(at, 1)) {
        return false;
    }
    const uint32_t count = uint32_t{block.data()[at]} + 1;
    size_t cursor = at + 1;
    uint64_t sum = 0;
    if (lacing == kXiphLacing) {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            uint64_t size = 0;
            uint8_t byte = 0;
            // Bytes are added up to and including the first below 255: 255, 45 gives 300, and 255,
            // 0 gives exactly 255. The last frame has no coded size.
            do {
                if (!block.has(cursor, 1)) {
                    return false;
                }
                byte = block.data()[cursor++];
                size += byte;
            } while (byte == kXiphLaceUnit);
            lace_sizes_.push_back(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
            sum += size;
        }
    } else if (lacing == kEbmlLacing) {
        uint64_t first = 0;
        size_t length = 0;
        if (count > 1) {
            if (!read_ebml_vint(block, cursor, first, length)) {
                return false;
            }
            cursor += length;
            lace_sizes_.push_back(static_cast<uint32_t>(std::min<uint64_t>(first, UINT32_MAX)));
            sum = first;
        }
        int64_t size = static_cast<int64_t>(first);
        for (uint32_t i = 1; i + 1 < count; ++i) {
            uint64_t coded = 0;
            if (!read_ebml_vint(block, cursor, coded, length)) {
                return false;
            }
            cursor += length;
            // Sizes after the first are signed differences, stored with a bias that depends on the
            // coded length. One byte has a bias of 63, so a coded 60 means 3 less: after a size of
            // 500, the next is 497. Two bytes have a bias of 8191.
            const int64_t bias = (int64_t{1} << (7 * length - 1)) - 1;
            size += static_cast<int64_t>(coded) - bias;
            if (size < 0 || size > UINT32_MAX) {
                return false;
            }
            lace_sizes_.push_back(static_cast<uint32_t>(size));
            sum += static_cast<uint64_t>(size);
        }
    }
    if (cursor > block.size() || sum > block.size() - cursor) {
        return false;
    }
    const uint64_t rest = block.size() - cursor - sum;
    // Fixed lacing codes no sizes, so sum is 0 and rest is all the frame data: 300 bytes in 3
    // frames are 100 each. With the other kinds, rest is the last frame.
    if (lacing == kFixedLacing) {
        if (rest % count != 0) {
            return false;
        }
        lace_sizes_.assign(count, static_cast<uint32_t>(rest / count));
    } else {
        lace_sizes_.push_back(static_cast<uint32_t>(std::min<uint64_t>(rest, UINT32_MAX)));
    }
    // The frames start where the lacing head ends.
    lace_sizes_.push_back(static_cast<uint32_t>(cursor));
    return rest <= UINT32_MAX;
}

bool CMatroskaDemuxer::read_block(CByteView block, uint64_t offset, bool simple, bool key,
                                  int64_t duration, int64_t discard_padding)
{
    uint64_t number = 0;
    size_t length = 0;
    if (!has_cluster_time_ || !read_ebml_vint(block, 0, number, length) ||
        !block.has(length, kBlockTimestampSize + kBlockFlagsSize)) {
        return false;
    }
    size_t track = 0;
    while (track < head_.tracks.size() && head_.tracks[track].number != number) {
        ++track;
    }
    if (track == head_.tracks.size()) {
        // A block of an unlisted track is no damage: it is counted for one warning at the end, and
        // reading goes on.
        ++unknown_track_blocks_;
        return true;
    }
    // Signed, so a block may precede its cluster's Timestamp: 0xFFFE is 2 ticks before it.
    const auto relative = static_cast<int16_t>(block.be16(length));
    const uint8_t flags = block.data()[length + kBlockTimestampSize];
    const size_t frames_at = length + kBlockTimestampSize + kBlockFlagsSize;
    const uint8_t lacing = flags & kLacingMask;
    if (lacing == kNoLacing) {
        // Same layout as split_lacing leaves. A block of 1000 bytes with a one-byte track number
        // has its data at 4, giving the entries 996 and 4.
        lace_sizes_.assign(1, static_cast<uint32_t>(block.size() - frames_at));
        lace_sizes_.push_back(static_cast<uint32_t>(frames_at));
        if (block.size() - frames_at > UINT32_MAX) {
            return false;
        }
    } else if (!split_lacing(block, frames_at, lacing)) {
        return false;
    }
    const int64_t time_ns = track_time_ns(track, cluster_time_ + relative);
    const int64_t duration_ns =
        duration == kNoDurationNs ? kNoDurationNs : track_time_ns(track, duration);
    const int64_t padding = discard_padding;
    if (queues_[track].live) {
        queue_frames(track, offset, time_ns, duration_ns, simple ? (flags & kKeyFlag) != 0 : key,
                     padding);
    }
    return true;
}

void CMatroskaDemuxer::queue_frames(size_t track, uint64_t block_offset, int64_t time_ns,
                                    int64_t duration_ns, bool key, int64_t discard_padding)
{
    const size_t count = lace_sizes_.size() - 1;
    uint64_t offset = block_offset + lace_sizes_.back();
    const uint64_t default_ns = head_.tracks[track].default_duration_ns;
    CQueue &queue = queues_[track];
    for (size_t i = 0; i < count; ++i) {
        CMatroskaFrame frame;
        frame.offset = offset;
        frame.size = lace_sizes_[i];
        frame.time_ns = time_ns;
        frame.duration_ns = duration_ns;
        frame.key = key;
        // At 20 ms per frame, a block of three at 1000 ms gives 1000, 1020 and 1040 ms, each
        // lasting 20 ms, whatever duration the block states.
        if (count > 1 && default_ns > 0) {
            // Laced frames follow each other at the track's frame duration.
            frame.time_ns = time_ns + static_cast<int64_t>(i * default_ns);
            frame.duration_ns = static_cast<int64_t>(default_ns);
        } else if (count > 1) {
            // Without a default duration the spacing is unknown: the frames keep the block's time
            // and duration, and index and count tell the caller their place in it.
            frame.lace_index = static_cast<uint32_t>(i);
            frame.lace_count = static_cast<uint32_t>(count);
        }
        // The padding applies to the end of the block, so only its last frame carries it.
        frame.discard_padding_ns = i + 1 == count ? discard_padding : 0;
        frame.addition_offset = addition_offset_;
        frame.addition_size = addition_size_;
        offset += frame.size;
        queue.frames.push_back(frame);
        ++queued_;
    }
    const int64_t end = duration_ns != kNoDurationNs ? time_ns + duration_ns : time_ns;
    reached_ns_ = std::max(reached_ns_, end);
}

int64_t CMatroskaDemuxer::track_time_ns(size_t track, int64_t ticks) const
{
    const int64_t ns = scaled(ticks, head_.timestamp_scale_ns);
    const double track_scale = head_.tracks[track].track_timestamp_scale;
    // A scale of 1.0 skips the detour through double, which cannot hold every 64-bit integer
    // exactly.
    if (track_scale == 1.0) {
        return ns;
    }
    const double exact = std::round(static_cast<double>(ns) * track_scale);
    return static_cast<int64_t>(
        std::clamp(exact, static_cast<double>(-kMaxTimeNs), static_cast<double>(kMaxTimeNs)));
}

// Looks for the next cluster after damage at `at`.
void CMatroskaDemuxer::damaged(uint64_t at)
{
    uint64_t found = 0;
    int64_t timestamp = 0;
    if (!find_cluster(at + 1, found, timestamp)) {
        cut_short();
        return;
    }
    const int64_t resumed_ns = scaled(timestamp, head_.timestamp_scale_ns);
    // With the frames read so far ending at 10 s and the next cluster at 12.5 s, 2500 ms are noted
    // as lost; an overlap counts as 0.
    damage_.note(at, std::max<int64_t>(nanoseconds_to_ms(resumed_ns - reached_ns_), 0));
    // The cluster found is read like any other: the next step meets its head at position_ and
    // enters it from the segment level.
    in_cluster_ = false;
    position_ = found;
}

bool CMatroskaDemuxer::find_cluster(uint64_t from, uint64_t &found, int64_t &timestamp)
{
    const uint64_t end = file_end_;
    // At a scale of 1000000, an hour is 3600000 ticks. Capping the divisor at the hour itself
    // keeps the result at 1 or more.
    const int64_t gap_ticks =
        kPlausibleGapNs /
        static_cast<int64_t>(std::min<uint64_t>(head_.timestamp_scale_ns, kPlausibleGapNs));
    // The later of the last cluster's time and the end of the frames read, both in ticks, so that
    // a long cluster does not use up the allowed gap.
    const int64_t latest =
        std::max(last_cluster_time_, reached_ns_ / static_cast<int64_t>(std::min<uint64_t>(
                                                       head_.timestamp_scale_ns, INT64_MAX)));
    for (uint64_t at = from; at + kClusterIdSize <= end && !source_->ends_at(at);) {
        const CByteView window = source_bytes(*source_, at, kScanWindow);
        const void *hit = std::memchr(window.data(), kClusterIdFirst, window.size());
        if (hit == nullptr) {
            at += window.size();
            // Lets go of what has been searched, while bytes that queued or handed-out frames need
            // stay held.
            release_before(at);
            continue;
        }
        at += static_cast<uint64_t>(static_cast<const uint8_t *>(hit) - window.data());
        CEbmlElement cluster;
        CEbmlElement first;
        const CByteView head = source_bytes(*source_, at, 2 * kEbmlMaxHeadSize + sizeof(uint64_t));
        uint64_t ticks = 0;
        // The first byte alone often matches by chance, so a candidate must have the full Cluster
        // ID and a readable Timestamp as its first child.
        if (read_ebml_head(head, at, cluster) == EEbmlHead::ok && cluster.id == mkv::kCluster &&
            read_ebml_head(head.tail(cluster.head_size), 0, first) == EEbmlHead::ok &&
            first.id == mkv::kClusterTimestamp && first.size <= sizeof(uint64_t) &&
            head.has(cluster.head_size + first.head_size, static_cast<size_t>(first.size)) &&
            ebml_uint(
                head.sub(cluster.head_size + first.head_size, static_cast<size_t>(first.size)),
                ticks) &&
            ticks <= static_cast<uint64_t>(INT64_MAX / 2)) {
            const auto value = static_cast<int64_t>(ticks);
            // The time must not go backwards, nor lie further past latest than the gap; a
            // candidate that fails is passed over and the search goes on. Until a Timestamp has
            // been read, there is no lower bound.
            if ((!has_read_cluster_ || value >= last_cluster_time_) &&
                value - latest <= gap_ticks) {
                found = at;
                timestamp = value;
                return true;
            }
        }
        ++at;
    }
    return false;
}

void CMatroskaDemuxer::ended_without_cues()
{
    report_warning("the file ends without Cues (it was cut short, or written live): read up "
                   "to byte " +
                   std::to_string(last_complete_) + ", where its last complete block ends, at " +
                   seconds_text(reached_ns_));
    // Ends the loop in read_more, so peek returns nullptr once the frames already queued are used
    // up.
    finished_ = true;
    damage_.finish();
    report_unknown_tracks();
}

void CMatroskaDemuxer::cut_short()
{
    const uint64_t size = input_size();
    // The guard keeps the unsigned difference from wrapping. With 1000 bytes of input and the last
    // complete block ending at 940, 60 are reported.
    const uint64_t lost = size > last_complete_ ? size - last_complete_ : 0;
    report_warning("the file is cut short or damaged at its end: read up to byte " +
                   std::to_string(last_complete_) + ", where its last complete block ends, at " +
                   seconds_text(reached_ns_) + "; the " + std::to_string(lost) +
                   (lost == 1 ? " byte after it is" : " bytes after it are") + " left out");
    finished_ = true;
    damage_.finish();
    report_unknown_tracks();
}

void CMatroskaDemuxer::report_unknown_tracks()
{
    if (unknown_track_blocks_ > 0) {
        report_warning(std::to_string(unknown_track_blocks_) +
                       " blocks of tracks that the track list does not have are left out");
        unknown_track_blocks_ = 0;
    }
}

void CMatroskaDemuxer::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    damage_.finish();
    report_unknown_tracks();
    const uint64_t size = input_size();
    // Only a segment of known size can have bytes after it. An end at 5000 in an input of 5200
    // gives a warning about 200 bytes.
    if (file_end_ != kUnknownEnd && size > file_end_) {
        report_warning(std::to_string(size - file_end_) + " bytes after the segment's end (byte " +
                       std::to_string(file_end_) + ") are left out");
    }
}
