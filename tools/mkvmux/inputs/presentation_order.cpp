/*
 * Assigns presentation places to pictures pushed in decode order. Pushing holds a picture and,
 * beyond the reorder limit, presents the smallest count held, leaving places empty where the steps
 * between counts show a loss. Places are then taken in decode order, so an early picture presented
 * late holds back those behind it.
 */
#include "tools/mkvmux/inputs/presentation_order.h"

#include <algorithm>

namespace {

// More pictures missing at one place than this is a count that cannot be
// trusted (a slice header damaged into another count), not a loss.
constexpr int64_t kMostMissing = 64;

} // namespace

int64_t CPresentationOrder::CCountSteps::missing_before(int64_t count)
{
    const bool had_last = has_last_;
    const int64_t step = count - last_;
    last_ = count;
    has_last_ = true;
    if (!had_last || step <= 0 || !regular_) {
        return 0;
    }
    // A smaller step that divides the old one replaces it: after 4, a step of 2 becomes the
    // measure and nothing counts as missing.
    if (step_ == 0 || (step < step_ && step_ % step == 0)) {
        step_ = step;
        return 0;
    }
    if (step % step_ != 0) {
        regular_ = false;
        return 0;
    }
    // With a step of 2, a jump of 6 means 2 pictures missing.
    const int64_t missing = step / step_ - 1;
    return missing <= kMostMissing ? missing : 0;
}

void CPresentationOrder::push(int64_t order_count, bool begins_count)
{
    push_held(order_count, true, begins_count);
}

void CPresentationOrder::push_held(int64_t order_count, bool known, bool begins_count)
{
    if (begins_count) {
        // The held pictures must go before the restart, as their steps belong to the old count.
        while (!held_.empty()) {
            present_smallest();
        }
        largest_count_ = INT64_MIN;
        steps_.restart();
    }
    held_.push_back(CHeld{order_count, pushed_++, known});
    places_.push_back(CPlaced());
    largest_count_ = std::max(largest_count_, order_count);
    while (held_.size() > reorder_) {
        present_smallest();
    }
}

void CPresentationOrder::push_after_the_rest(bool begins_count)
{
    const bool first = begins_count || largest_count_ == INT64_MIN;
    // At INT64_MAX the count cannot grow, but the tie is settled by decode order, which still puts
    // this picture last.
    push_held(first ? 0 : largest_count_ + (largest_count_ < INT64_MAX ? 1 : 0), false,
              begins_count);
}

void CPresentationOrder::finish()
{
    while (!held_.empty()) {
        present_smallest();
    }
}

bool CPresentationOrder::take(int64_t &place)
{
    int64_t missing_before = 0;
    return take(place, missing_before);
}

bool CPresentationOrder::take(int64_t &place, int64_t &missing_before)
{
    if (places_.empty() || places_.front().place < 0) {
        return false;
    }
    place = places_.front().place;
    missing_before = places_.front().missing_before;
    places_.pop_front();
    ++first_pending_;
    return true;
}

void CPresentationOrder::present_smallest()
{
    // Equal counts (a damaged stream) go in decode order.
    const auto smallest =
        std::min_element(held_.begin(), held_.end(), [](const CHeld &a, const CHeld &b) {
            return a.order_count < b.order_count ||
                   (a.order_count == b.order_count && a.decode_index < b.decode_index);
        });
    int64_t missing = 0;
    if (smallest->known) {
        missing = steps_.missing_before(smallest->order_count);
    } else {
        steps_.unknown();
    }
    presented_ += missing;
    // A held picture has no place yet and so cannot have been taken, which keeps this index within
    // places_.
    CPlaced &placed = places_[static_cast<size_t>(smallest->decode_index - first_pending_)];
    placed.place = presented_++;
    placed.missing_before = missing;
    held_.erase(smallest);
}
