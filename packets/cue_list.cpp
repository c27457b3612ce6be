#include "packets/cue_list.h"

#include <algorithm>
#include <tuple>

#include "packets/varint_coding.h"

namespace {

// A record's first byte: which of the optional values follow, and the
// track's slot when it is below kSlotEscape (else a varint after the byte
// holds it). Then the differences of time and cluster position, then the
// optional values, each a varint.
constexpr uint8_t kHasRelative = 0x01;
constexpr uint8_t kHasDuration = 0x02;
constexpr unsigned kSlotShift = 2;
constexpr size_t kSlotEscape = 0x3F;
constexpr size_t kLongestCueRecord = 1 + 5 * kLongestVarint;
static_assert(kLongestCueRecord <= CChunkedBytes::kLongestRecord, "a record fits its room");

// The order the Cues hold their points in. Two points of one block cannot
// be, so no two points are equal.
auto written_order(const CCuePoint &point)
{
    return std::tie(point.time, point.track, point.cluster_position, point.relative_position);
}

bool goes_before(const CCuePoint &a, const CCuePoint &b)
{
    return written_order(a) < written_order(b);
}

// Whether `point` follows `last` of the same track in the written order.
bool follows(const CCuePoint &last, const CCuePoint &point)
{
    return std::tie(last.time, last.cluster_position, last.relative_position) <
           std::tie(point.time, point.cluster_position, point.relative_position);
}

size_t put_record(uint8_t *out, size_t slot, const CCuePoint &last, const CCuePoint &point)
{
    uint8_t flags = 0;
    if (point.relative_position != 0) {
        flags |= kHasRelative;
    }
    if (point.duration != 0) {
        flags |= kHasDuration;
    }
    const size_t slot_field = std::min(slot, kSlotEscape);
    out[0] = static_cast<uint8_t>(flags | slot_field << kSlotShift);
    size_t size = 1;
    if (slot_field == kSlotEscape) {
        size += put_varint(out + size, slot);
    }
    size += put_varint(out + size, point.time - last.time);
    size += put_varint(out + size, point.cluster_position - last.cluster_position);
    if ((flags & kHasRelative) != 0) {
        size += put_varint(out + size, point.relative_position);
    }
    if ((flags & kHasDuration) != 0) {
        size += put_varint(out + size, point.duration);
    }
    return size;
}

} // namespace

CCueList::CCueList(const CTrackTable &tracks) : tracks_(tracks.size())
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        tracks_[i].number = tracks[i].number;
    }
}

void CCueList::add(int64_t pts, const CTrack &track, const CBlockPlace &place, uint64_t duration)
{
    const uint64_t relative = place.first_in_cluster ? 0 : place.relative_position;
    const CCuePoint point{static_cast<uint64_t>(pts), track.number, place.cluster_position,
                          relative, duration};
    const size_t slot = slot_of(track.number);
    if (slot < tracks_.size() && (!tracks_[slot].holds || follows(tracks_[slot].last, point))) {
        add_record(slot, point);
    } else {
        apart_.push_back(point);
    }
    ++count_;
    needs_version_4_ = needs_version_4_ || relative != 0 || duration != 0;
}

// The track's entry: the one of its stream, whose number is its index + 1.
size_t CCueList::slot_of(uint64_t number) const
{
    if (number >= 1 && number <= tracks_.size() && tracks_[number - 1].number == number) {
        return static_cast<size_t>(number - 1);
    }
    for (size_t slot = 0; slot < tracks_.size(); ++slot) {
        if (tracks_[slot].number == number) {
            return slot;
        }
    }
    return tracks_.size();
}

void CCueList::add_record(size_t slot, const CCuePoint &point)
{
    CTrackCues &track = tracks_[slot];
    uint8_t record[kLongestCueRecord];
    records_.push(record, put_record(record, slot, track.last, point));
    track.last = point;
    track.holds = true;
}

void CCueList::sort() noexcept
{
    std::sort(apart_.begin(), apart_.end(), goes_before);
}

void CCueList::rewind() noexcept
{
    for (size_t slot = 0; slot < tracks_.size(); ++slot) {
        CTrackCues &track = tracks_[slot];
        track.reader = CChunkedBytes::CReader(records_);
        track.upcoming = CCuePoint{0, track.number, 0, 0, 0};
        track.has_upcoming = false;
        if (track.holds) {
            read_next(slot);
        }
    }
    next_apart_ = 0;
}

// Reads on to the track's next record, over those of other tracks.
void CCueList::read_next(size_t slot) noexcept
{
    CTrackCues &track = tracks_[slot];
    CChunkedBytes::CReader &reader = track.reader;
    track.has_upcoming = false;
    while (!reader.at_end() && !track.has_upcoming) {
        const uint8_t *record = reader.record();
        const uint8_t flags = record[0];
        size_t size = 1;
        uint64_t record_slot = flags >> kSlotShift;
        if (record_slot == kSlotEscape) {
            size += get_varint(record + size, record_slot);
        }
        uint64_t time = 0;
        uint64_t cluster = 0;
        uint64_t relative = 0;
        uint64_t duration = 0;
        size += get_varint(record + size, time);
        size += get_varint(record + size, cluster);
        if ((flags & kHasRelative) != 0) {
            size += get_varint(record + size, relative);
        }
        if ((flags & kHasDuration) != 0) {
            size += get_varint(record + size, duration);
        }
        reader.skip(size);
        if (record_slot != slot) {
            continue;
        }
        track.upcoming.time += time;
        track.upcoming.cluster_position += cluster;
        track.upcoming.relative_position = relative;
        track.upcoming.duration = duration;
        track.has_upcoming = true;
    }
}

// The first in the written order of every track's next point and the next
// point kept apart.
bool CCueList::next(CCuePoint &point) noexcept
{
    const CCuePoint *first = next_apart_ < apart_.size() ? &apart_[next_apart_] : nullptr;
    size_t first_slot = tracks_.size();
    for (size_t slot = 0; slot < tracks_.size(); ++slot) {
        const CTrackCues &track = tracks_[slot];
        if (track.has_upcoming && (first == nullptr || goes_before(track.upcoming, *first))) {
            first = &track.upcoming;
            first_slot = slot;
        }
    }
    if (first == nullptr) {
        return false;
    }
    point = *first;
    if (first_slot < tracks_.size()) {
        read_next(first_slot);
    } else {
        ++next_apart_;
    }
    return true;
}
