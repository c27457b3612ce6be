// The code points of ITU-T H.273 a stream's colour is described by: its
// colour primaries, transfer characteristics and matrix coefficients. A
// code the standard reserves describes nothing.
#ifndef MATROSKAENC_CODECS_BITSTREAM_H273_CODES_H
#define MATROSKAENC_CODECS_BITSTREAM_H273_CODES_H

#include <cstdint>
#include <optional>

enum class EH273Field { primaries, transfer, matrix };

// The code every field takes for "unspecified".
constexpr uint64_t kH273Unspecified = 2;

// True when the standard defines `code` for the field (unspecified
// included); false for a reserved code.
bool is_h273_code(EH273Field field, uint64_t code);

// The field's name in the standard, for messages: "colour primaries".
const char *h273_field_name(EH273Field field);

// The code a bitstream states, when it states one: nothing for
// "unspecified" and for a reserved code.
std::optional<uint64_t> stated_h273_code(EH273Field field, uint64_t code);

#endif
