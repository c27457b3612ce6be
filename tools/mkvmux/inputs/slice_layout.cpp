#include "tools/mkvmux/inputs/slice_layout.h"

#include <algorithm>

namespace {

// Pictures of one layout before a picture with fewer of its slices counts
// as one that lacks some.
constexpr size_t kSettledLayout = 8;
// Slices of a picture the layout keeps; a stream of more is not judged.
constexpr size_t kMaxSlices = 1024;

} // namespace

void CSliceLayout::add(uint32_t address)
{
    if (current_.size() < kMaxSlices) {
        current_.push_back(address);
    } else {
        judged_ = false;
    }
}

bool CSliceLayout::is_part_of_layout() const
{
    return std::is_sorted(current_.begin(), current_.end()) &&
           std::includes(layout_.begin(), layout_.end(), current_.begin(), current_.end());
}

bool CSliceLayout::picture_lacks_slices()
{
    if (!judged_ || current_.empty()) {
        return false;
    }
    if (current_ == layout_) {
        ++repeats_;
        return false;
    }
    if (repeats_ >= kSettledLayout && layout_.size() > 1 && is_part_of_layout()) {
        return true;
    }
    if (repeats_ > 0) {
        judged_ = false; // the stream's slices are laid out otherwise
        return false;
    }
    layout_ = current_;
    repeats_ = 1;
    judged_ = std::is_sorted(layout_.begin(), layout_.end());
    return false;
}
