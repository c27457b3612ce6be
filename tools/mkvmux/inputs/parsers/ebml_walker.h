// Reading EBML: element heads (ID and size) and the values of leaf
// elements, each read only within the bytes it is given. A head that is no
// EBML says so, and one that the bytes end within says that more are
// needed; neither is ever read past.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_EBML_WALKER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_EBML_WALKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// Size of an element whose size field holds the "unknown" marker.
constexpr uint64_t kEbmlUnknownSize = UINT64_MAX;
// The longest element head: a 4-byte ID and an 8-byte size.
constexpr size_t kEbmlMaxHeadSize = 12;

struct CEbmlElement {
    uint32_t id = 0;     // as written, length marker included (0x1A45DFA3)
    uint64_t offset = 0; // absolute offset of the ID
    uint32_t head_size = 0;
    uint64_t size = 0; // payload bytes, or kEbmlUnknownSize

    bool unknown_size() const { return size == kEbmlUnknownSize; }
    uint64_t data_offset() const { return offset + head_size; }
    // Where the payload ends; only for a known size.
    uint64_t end() const { return data_offset() + size; }
};

enum class EEbmlHead { ok, needs_more, invalid };

// Reads the head at the start of bytes, taken to lie at `offset`.
EEbmlHead read_ebml_head(CByteView bytes, uint64_t offset, CEbmlElement &element);
// A variable-length integer (an EBML size, a block's track number) at
// bytes[at]; its length in `length`. False when it is none or incomplete.
bool read_ebml_vint(CByteView bytes, size_t at, uint64_t &value, size_t &length);

// Values of leaf payloads; false when the payload has a size that the type
// cannot have (an integer of more than 8 bytes, a float of 5).
bool ebml_uint(CByteView payload, uint64_t &value);
bool ebml_int(CByteView payload, int64_t &value);
bool ebml_float(CByteView payload, double &value);
// A string up to its first zero byte.
std::string ebml_string(CByteView payload);
std::vector<uint8_t> ebml_bytes(CByteView payload);

// The children of a master whose payload is held whole. Stops at the end of
// the payload, at a head that is no EBML and at a child that runs past the
// payload (or has an unknown size): ok() then tells which.
class CEbmlChildren {
  public:
    CEbmlChildren(CByteView payload, uint64_t payload_offset)
        : payload_(payload), base_(payload_offset)
    {
    }
    // The next child and its payload.
    bool next(CEbmlElement &child, CByteView &data);
    // False when the children stopped before the payload's end.
    bool ok() const { return ok_; }

  private:
    CByteView payload_;
    uint64_t base_;
    size_t at_ = 0;
    bool ok_ = true;
};

#endif
