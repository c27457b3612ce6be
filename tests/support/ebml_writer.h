// A small EBML writer for test inputs that the plug-in never writes: laced
// blocks, unknown sizes, BlockGroups of every kind, other timestamp scales
// and codec IDs. Elements are byte strings put together by hand.
#ifndef MATROSKAENC_TESTS_SUPPORT_EBML_WRITER_H
#define MATROSKAENC_TESTS_SUPPORT_EBML_WRITER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ebml_writer {

using Bytes = std::vector<uint8_t>;

enum class ELacing { none, xiph, fixed, ebml };

// ID, size (in the shortest form) and payload.
Bytes element(uint32_t id, const Bytes &payload);
// The same with the size field's "unknown" marker (8 bytes).
Bytes unknown_size_element(uint32_t id, const Bytes &payload);
Bytes uint_element(uint32_t id, uint64_t value);
Bytes int_element(uint32_t id, int64_t value);
Bytes float_element(uint32_t id, double value);
Bytes string_element(uint32_t id, const std::string &text);
Bytes binary_element(uint32_t id, const Bytes &data);
Bytes join(std::initializer_list<Bytes> parts);
void append(Bytes &to, const Bytes &bytes);

// A SimpleBlock's or Block's payload: track number, timecode, flags (the
// lacing bits are set from `lacing`) and the frames.
Bytes block_payload(uint64_t track, int16_t timecode, uint8_t flags,
                    const std::vector<Bytes> &frames, ELacing lacing = ELacing::none);

// The EBML header of a "matroska" or "webm" file.
Bytes ebml_header(const std::string &doc_type = "matroska");

} // namespace ebml_writer

#endif
