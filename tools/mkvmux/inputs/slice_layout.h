// Where the slices of each picture begin (first_mb_in_slice, a slice
// segment's address), to tell a picture that lacks slices: an encoder that
// cuts its pictures into a fixed number of slices (libx264's and libx265's
// --slices) starts them at the same places in every picture, so a picture
// whose slices begin at only some of those places once that layout has
// held for a while has lost the others. A stream whose layout changes
// otherwise (slices cut by size) is not judged.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_SLICE_LAYOUT_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_SLICE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

class CSliceLayout {
  public:
    void begin_picture() { current_.clear(); }
    // The next slice of the picture, by its address.
    void add(uint32_t address);
    // Ends the picture; true when it lacks slices of the stream's layout.
    bool picture_lacks_slices();

  private:
    bool is_part_of_layout() const;

    std::vector<uint32_t> layout_;  // the stream's, while it holds
    std::vector<uint32_t> current_; // the picture's, in the order of its slices
    size_t repeats_ = 0;            // pictures of exactly the layout so far
    bool judged_ = true;            // false once the layout changed otherwise
};

#endif
