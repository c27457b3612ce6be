/*
 * Gives pictures their places with two containers: held_ has the pictures still waiting for a
 * place, places_ one slot for each picture not taken. A push fills both, present_smallest moves a
 * picture from held_ into its slot, and take empties places_ from the front, so a known place
 * waits until the earlier pictures in decode order have theirs.
 */
#include "tools/mkvmux/inputs/presentation_order.h"

#include <algorithm>

void CPresentationOrder::push(int64_t order_count, bool begins_count)
{
    if (begins_count) {
        // Counts start over here, so the pictures held must be placed first; a new count of 0
        // would otherwise sort before them.
        while (!held_.empty()) {
            present_smallest();
        }
        largest_count_ = INT64_MIN;
    }
    held_.push_back(CHeld{order_count, pushed_++});
    places_.push_back(-1);
    largest_count_ = std::max(largest_count_, order_count);
    // With reorder_ 1 and counts 0, 4, 2, the second push places 0 and the third places 2, which
    // leaves the slots at 0, -1, 1.
    while (held_.size() > reorder_) {
        present_smallest();
    }
}

void CPresentationOrder::push_after_the_rest(bool begins_count)
{
    // INT64_MIN means that nothing has been pushed in this count yet, so there is no largest count
    // to go beyond.
    const bool first = begins_count || largest_count_ == INT64_MIN;
    push(first ? 0 : largest_count_ + (largest_count_ < INT64_MAX ? 1 : 0), begins_count);
}

void CPresentationOrder::finish()
{
    while (!held_.empty()) {
        present_smallest();
    }
}

bool CPresentationOrder::take(int64_t &place)
{
    if (places_.empty() || places_.front() < 0) {
        return false;
    }
    place = places_.front();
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
    // places_ has no gaps, so the distance from first_pending_ is the slot. A held picture's slot
    // is still -1, so take cannot have removed it.
    places_[static_cast<size_t>(smallest->decode_index - first_pending_)] = presented_++;
    held_.erase(smallest);
}
