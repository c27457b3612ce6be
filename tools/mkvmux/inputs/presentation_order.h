// The presentation order of pictures that arrive in decode order, as a
// decoder's output buffer finds it: each picture comes with its picture
// order count, and a picture that begins a new count (an IDR picture, say)
// first releases every picture still held. Once more than `reorder`
// pictures are held, the one with the smallest count is presented next.
// For a stream that keeps to its reorder limit this is the order of the
// counts; a larger limit gives the same order, later.
//
// Within one count the pictures of a stream follow each other at one step
// of their counts (libx264: 2, libx265: 1); a larger step of a multiple of
// it in presentation order is pictures lost (damage in the stream), whose
// places stay empty, so that the pictures after them keep their times. A
// count whose steps are not multiples of one step is not judged.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PRESENTATION_ORDER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PRESENTATION_ORDER_H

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
    // The same, and how many pictures are missing just before it in
    // presentation order (their places are left empty).
    bool take(int64_t &place, int64_t &missing_before);
    // Pictures pushed and not taken.
    size_t pending() const { return places_.size(); }
    // The place of the pending picture `index` (0: the earliest in decode
    // order), -1 while it is not known.
    int64_t place_of(size_t index) const { return places_[index].place; }

  private:
    struct CHeld {
        int64_t order_count;
        int64_t decode_index;
        bool known; // false: placed after the rest, its count not known
    };
    struct CPlaced {
        int64_t place = -1; // -1 while not known
        int64_t missing_before = 0;
    };
    // The steps of the counts presented since the count began.
    class CCountSteps {
      public:
        void restart() { *this = CCountSteps(); }
        // A picture whose count is not known: the next step is not judged.
        void unknown() { has_last_ = false; }
        // The pictures missing before the next one presented, of `count`.
        int64_t missing_before(int64_t count);

      private:
        int64_t last_ = 0;
        bool has_last_ = false;
        int64_t step_ = 0; // 0 until a step is seen
        bool regular_ = true;
    };
    void push_held(int64_t order_count, bool known, bool begins_count);
    void present_smallest();

    uint32_t reorder_;
    std::vector<CHeld> held_;
    std::deque<CPlaced> places_; // of the pictures not taken
    CCountSteps steps_;
    int64_t first_pending_ = 0; // decode index of places_.front()
    int64_t pushed_ = 0;
    int64_t presented_ = 0;
    int64_t largest_count_ = INT64_MIN; // of the current count
};

#endif
