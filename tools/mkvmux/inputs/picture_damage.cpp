/*
 * Gathers the faults found in a video stream into damaged places and turns them into warnings once
 * the input ends. Each noted fault joins a recent place near its picture or begins a new one, and
 * the oldest places beyond a limit are folded into a running total. Finishing divides the recent
 * places between the general damage and the stream's end, warns of each that applies, and clears
 * the state for another run.
 */
#include "tools/mkvmux/inputs/picture_damage.h"

#include <algorithm>

#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

// Faults within this many pictures of a place are the same place: what one
// damaged stretch of bytes shows in the pictures around it, in decode order
// and (the pictures missing) in presentation order.
constexpr int64_t kPlaceWidth = 32;
// Places kept apart, to gather the faults told late (in presentation order).
constexpr size_t kKeptPlaces = 16;

bool has(unsigned faults, EPictureFault fault)
{
    return (faults & static_cast<unsigned>(fault)) != 0;
}

std::string pictures_text(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " picture" : " pictures");
}

} // namespace

void CPictureDamage::CTotal::add(const CPlace &place)
{
    ++places;
    offset = std::min(offset, place.offset);
    faults |= place.faults;
    lost += place.lost();
}

void CPictureDamage::note(EPictureFault fault, int64_t picture, uint64_t offset, int64_t lost)
{
    // The search goes from the newest place back, and the reach grows with the place: one spanning
    // pictures 100 to 110 takes faults at 68 to 142.
    auto place = std::find_if(recent_.rbegin(), recent_.rend(), [&](const CPlace &near) {
        return picture >= near.first - kPlaceWidth && picture <= near.last + kPlaceWidth;
    });
    if (place == recent_.rend()) {
        recent_.push_back(CPlace{picture, picture, offset, 0, 0, 0});
        // Fetched again because push_back invalidates a deque's iterators.
        place = recent_.rbegin();
    }
    place->first = std::min(place->first, picture);
    place->last = std::max(place->last, picture);
    place->offset = std::min(place->offset, offset);
    place->faults |= static_cast<unsigned>(fault);
    // Order counts and frame numbers can tell of the same loss, so the two are summed apart and
    // lost() takes the larger: 3 and 2 give 3, not 5.
    if (fault == EPictureFault::lost_pictures) {
        place->lost_pictures += lost;
    } else if (fault == EPictureFault::lost_references) {
        place->lost_references += lost;
    }
    fold_old_places();
}

void CPictureDamage::note_end(const char *reason, uint64_t offset)
{
    // The first reason wins. Only the pointer is kept, so the text must stay valid until finish().
    if (end_reason_ == nullptr) {
        end_reason_ = reason;
        end_offset_ = offset;
    }
}

void CPictureDamage::fold_old_places()
{
    // A folded place survives only in the sums: it can take no later fault and no longer counts
    // towards the stream's end.
    while (recent_.size() > kKeptPlaces) {
        older_.add(recent_.front());
        recent_.pop_front();
    }
}

std::string CPictureDamage::faults_text(const CTotal &total) const
{
    std::string text;
    const auto add = [&text](const std::string &part) {
        text += (text.empty() ? "" : "; ") + part;
    };
    if (total.lost > 0) {
        add(pictures_text(total.lost) + " lost" +
            (has(total.faults, EPictureFault::lost_pictures)
                 ? " (the pictures after them keep their times)"
                 : ""));
    }
    if (has(total.faults, EPictureFault::lost_first_slice)) {
        add("pictures that begin without their first slice");
    }
    if (has(total.faults, EPictureFault::lacks_slices)) {
        add("pictures that lack slices");
    }
    if (has(total.faults, EPictureFault::unit_syntax)) {
        add(std::string(codec_) + " NAL units that break the syntax, kept as they are");
    }
    if (has(total.faults, EPictureFault::unreadable_header)) {
        add("slice headers that could not be read; their pictures are presented in decode order");
    } else if (has(total.faults, EPictureFault::unreadable_slice)) {
        add("slice headers that could not be read");
    }
    return text;
}

void CPictureDamage::finish(int64_t pictures, int64_t end_window, int64_t frame_ns)
{
    const int64_t end_begins = pictures - end_window;
    // The last picture of a place decides: with 500 pictures and a window of 16, a place reaching
    // picture 484 is at the end even if it began earlier.
    const auto at_end = [end_begins](const CPlace &place) { return place.last >= end_begins; };
    const bool cut = end_reason_ != nullptr ||
                     std::any_of(recent_.begin(), recent_.end(),
                                 [&](const CPlace &p) { return at_end(p) && p.lost_pictures > 0; });
    CTotal damage = older_;
    CTotal end;
    for (const CPlace &place : recent_) {
        (cut && at_end(place) ? end : damage).add(place);
    }
    // Multiplying first rounds down only once: 3 pictures of 41708333 ns give 125 ms.
    const auto lost_ms = [frame_ns](int64_t lost) {
        return lost * frame_ns / (kNanosecondsPerSecond / kMillisecondsPerSecond);
    };
    if (damage.places > 0) {
        CDamageReport report(faults_text(damage));
        // A picture whose order count is not known has no time to lose.
        const bool known = !has(damage.faults, EPictureFault::unreadable_header);
        // The first note carries the loss of all places together; the others add 0, so that the
        // report gets one note per place without counting the loss again.
        report.note(damage.offset, known ? lost_ms(damage.lost) : kUnknownLoss);
        for (int64_t i = 1; i < damage.places; ++i) {
            report.note(damage.offset, 0);
        }
        report.finish();
    }
    if (cut) {
        const std::string reason = end_reason_ != nullptr
                                       ? end_reason_
                                       : pictures_text(end.lost) + " shown before its last ones " +
                                             (end.lost == 1 ? "is" : "are") + " missing";
        // With no place at the end, end.offset is still UINT64_MAX and the minimum picks
        // end_offset_. Without a reason, cut guarantees such a place.
        const uint64_t offset =
            end_reason_ != nullptr ? std::min(end_offset_, end.offset) : end.offset;
        report_warning("the stream ends within a picture at byte " + std::to_string(offset) + " (" +
                       reason + "): the file may be truncated" +
                       (end.lost > 0 ? "; " + lost_time_text(lost_ms(end.lost)) + " lost" : ""));
    }
    recent_.clear();
    older_ = CTotal();
    end_reason_ = nullptr;
}
