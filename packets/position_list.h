// Positions in the order they were added, each kept as the difference from
// the one before (modulo 2^64, so that every value comes back exact) in a
// variable-length integer: a cluster a few kilobytes after the last takes
// two bytes. The cluster writer keeps every cluster's position here for
// the cluster seek head.
#ifndef MATROSKAENC_PACKETS_POSITION_LIST_H
#define MATROSKAENC_PACKETS_POSITION_LIST_H

#include <cstddef>
#include <cstdint>

#include "packets/chunked_bytes.h"
#include "packets/varint_coding.h"

class CPositionList {
  public:
    // Makes room for the next position; throws std::bad_alloc, changing
    // nothing, when there is none to be had.
    void make_room() { bytes_.make_room(); }
    // Adds a position into the room made for it.
    void add(uint64_t position) noexcept
    {
        uint8_t record[kLongestVarint];
        bytes_.append(record, put_varint(record, position - last_));
        last_ = position;
        ++count_;
    }

    bool empty() const { return count_ == 0; }

    // Calls visit(position) for every position, in the order they were added.
    template <typename Visit> void for_each(Visit visit) const
    {
        uint64_t position = 0;
        for (CChunkedBytes::CReader reader(bytes_); !reader.at_end();) {
            uint64_t delta = 0;
            reader.skip(get_varint(reader.record(), delta));
            position += delta;
            visit(position);
        }
    }

  private:
    CChunkedBytes bytes_;
    uint64_t last_ = 0;
    size_t count_ = 0;
};

#endif
