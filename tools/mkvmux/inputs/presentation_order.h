// The presentation order of pictures that arrive in decode order, as a
// decoder's output buffer finds it: each picture comes with its picture
// order count, and a picture that begins a new count (an IDR picture, say)
// first releases every picture still held. Once more than `reorder`
// pictures are held, the one with the smallest count is presented next.
// For a stream that keeps to its reorder limit this is the order of the
// counts; a larger limit gives the same order, later.
#ifndef MKVMUX_PRESENTATION_ORDER_H
#define MKVMUX_PRESENTATION_ORDER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class CPresentationOrder {
  public:
    explicit CPresentationOrder(uint32_t reorder) : reorder_(reorder) {}

    // The next picture in decode order.
    void push(int64_t order_count, bool begins_count);
    // The next picture, whose count is not known: it is presented after
    // every picture of its count so far.
    void push_after_the_rest(bool begins_count);
    // The end of the stream: every picture held gets its place.
    void finish();
    // The place in presentation order (counted from 0) of the earliest
    // picture in decode order not taken yet; false while it is not known.
    bool take(int64_t &place);
    // Pictures pushed and not taken.
    size_t pending() const { return places_.size(); }
    // The place of the pending picture `index` (0: the earliest in decode
    // order), -1 while it is not known.
    int64_t place_of(size_t index) const { return places_[index]; }

  private:
    struct CHeld {
        int64_t order_count;
        int64_t decode_index;
    };
    void present_smallest();

    uint32_t reorder_;
    std::vector<CHeld> held_;
    std::deque<int64_t> places_; // of the pictures not taken, -1 while not known
    int64_t first_pending_ = 0;  // decode index of places_.front()
    int64_t pushed_ = 0;
    int64_t presented_ = 0;
    int64_t largest_count_ = INT64_MIN; // of the current count
};

#endif
