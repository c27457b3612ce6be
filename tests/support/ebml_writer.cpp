/*
 * Builds EBML elements and Matroska block payloads in memory. The typed element functions turn
 * their value into payload bytes and pass these to element(), which puts the ID and the payload's
 * length in front. As the length comes first, nested elements are built from the inside out:
 * children, then join(), then the parent's element().
 */
#include "tests/support/ebml_writer.h"

#include <cstring>
#include <stdexcept>

namespace ebml_writer {

namespace {

// An ID carries its own length marker, so its bytes go out unchanged, less the leading zero bytes:
// 0x4286 becomes 42 86.
void put_id(Bytes &out, uint32_t id)
{
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<uint8_t>(id >> shift);
        if (byte != 0 || started) {
            out.push_back(byte);
            started = true;
        }
    }
}

// The shortest EBML variable-length integer for value.
void put_vint(Bytes &out, uint64_t value)
{
    int length = 1;
    // A field with all value bits set means "unknown size", so a value of that pattern takes the
    // next length: 126 is FE, but 127 is 40 7F. Values must stay below 2^56 - 1.
    while (length < 8 && value >= (uint64_t{1} << (7 * length)) - 1) {
        ++length;
    }
    const uint64_t coded = value | (uint64_t{1} << (7 * length));
    for (int i = length - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(coded >> (8 * i)));
    }
}

Bytes big_endian(uint64_t value)
{
    Bytes bytes;
    int length = 1;
    // Zero still gives one byte. The limit of 8 keeps the shift below 64 bits, where it would be
    // undefined.
    while (length < 8 && (value >> (8 * length)) != 0) {
        ++length;
    }
    for (int i = length - 1; i >= 0; --i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

} // namespace

void append(Bytes &to, const Bytes &bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts) {
        append(out, part);
    }
    return out;
}

Bytes element(uint32_t id, const Bytes &payload)
{
    Bytes out;
    put_id(out, id);
    put_vint(out, payload.size());
    append(out, payload);
    return out;
}

Bytes unknown_size_element(uint32_t id, const Bytes &payload)
{
    Bytes out;
    put_id(out, id);
    const uint8_t unknown[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    out.insert(out.end(), unknown, unknown + sizeof unknown);
    append(out, payload);
    return out;
}

Bytes uint_element(uint32_t id, uint64_t value)
{
    return element(id, big_endian(value));
}

Bytes int_element(uint32_t id, int64_t value)
{
    Bytes bytes;
    for (int i = 7; i >= 0; --i) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    return element(id, bytes);
}

Bytes float_element(uint32_t id, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes bytes;
    for (int i = 7; i >= 0; --i) {
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return element(id, bytes);
}

Bytes string_element(uint32_t id, const std::string &text)
{
    return element(id, Bytes(text.begin(), text.end()));
}

Bytes binary_element(uint32_t id, const Bytes &data)
{
    return element(id, data);
}

Bytes block_payload(uint64_t track, int16_t timecode, uint8_t flags,
                    const std::vector<Bytes> &frames, ELacing lacing)
{
    Bytes out;
    put_vint(out, track);
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(timecode) >> 8));
    out.push_back(static_cast<uint8_t>(timecode));
    const uint8_t bits[] = {0x00, 0x02, 0x04, 0x06};
    // The table follows the order of ELacing. Bits are only added, so `flags` must come with its
    // lacing bits clear.
    out.push_back(static_cast<uint8_t>(flags | bits[static_cast<int>(lacing)]));
    if (lacing != ELacing::none) {
        // The count is stored less one in a single byte, so a laced block needs 1 to 256 frames.
        out.push_back(static_cast<uint8_t>(frames.size() - 1));
    }
    if (lacing == ELacing::xiph) {
        // The last size is left out, as a reader gets it from the bytes that remain. A size of 600
        // is written as 255, 255, 90, and 255 as 255, 0.
        for (size_t i = 0; i + 1 < frames.size(); ++i) {
            size_t size = frames[i].size();
            for (; size >= 255; size -= 255) {
                out.push_back(255);
            }
            out.push_back(static_cast<uint8_t>(size));
        }
    } else if (lacing == ELacing::ebml && frames.size() > 1) {
        put_vint(out, frames[0].size());
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            // A signed difference in a 2-byte vint: biased by 2^13 - 1.
            const int64_t difference =
                static_cast<int64_t>(frames[i].size()) - static_cast<int64_t>(frames[i - 1].size());
            // Sizes 100, 90, 95 give 100 as a plain vint, then -10 + 8191 = 8181 as 5F F5; the 95
            // is implied. Differences must lie between -8191 and 8191.
            const uint64_t coded = static_cast<uint64_t>(difference + 8191) | 0x4000;
            out.push_back(static_cast<uint8_t>(coded >> 8));
            out.push_back(static_cast<uint8_t>(coded));
        }
    } else if (lacing == ELacing::fixed) {
        // This lacing writes no sizes: a reader divides the remaining bytes by the frame count,
        // which needs equal frames.
        for (const Bytes &frame : frames) {
            if (frame.size() != frames[0].size()) {
                throw std::invalid_argument("fixed lacing needs frames of one size");
            }
        }
    }
    for (const Bytes &frame : frames) {
        append(out, frame);
    }
    return out;
}

Bytes ebml_header(const std::string &doc_type)
{
    return element(0x1A45DFA3,
                   join({uint_element(0x4286, 1), uint_element(0x42F7, 1), uint_element(0x42F2, 4),
                         uint_element(0x42F3, 8), string_element(0x4282, doc_type),
                         uint_element(0x4287, 4), uint_element(0x4285, 2)}));
}

} // namespace ebml_writer
