// Holds a file read back with tests/support/ebml_reader to the format's
// EBML schema (the rules of tests/support/schema_rules): every element in
// a place it may stand, of its type, with a value in its range, occurring
// as often as it may, with its mandatory children, of a version the EBML
// head declares, and in a WebM file only elements WebM keeps. Every fault
// found is reported with the element's path and position.
#ifndef MATROSKAENC_TESTS_SUPPORT_SCHEMA_CHECK_H
#define MATROSKAENC_TESTS_SUPPORT_SCHEMA_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ebml_reader.h"

namespace schema {

// The kind of rule a fault breaks.
enum class EFault {
    unreadable, // the file does not parse to its end
    head,       // the EBML head: missing, not first, a DocType or versions out of place
    unknown,    // an element that may not stand where it is
    type,       // a payload its type cannot hold
    range,      // a value outside the element's range, a binary of the wrong length
    language,   // a language code not in the form the element takes
    missing,    // a mandatory child without a default left out
    occurs,     // more occurrences than the element may have
    version,    // an element of a version the EBML head does not declare
    webm,       // an element WebM does not keep, in a WebM file
    size,       // an unknown size where none is allowed
};

const char *fault_name(EFault kind);

struct CFault {
    EFault kind;
    std::string path;      // "\Segment\Tracks\TrackEntry[2]\Audio\Channels"
    uint64_t position = 0; // absolute offset of the element's ID
    std::string text;      // what is wrong, with the value found
};

std::vector<CFault> check(const readback::CFile &file);
std::vector<CFault> check(const std::vector<uint8_t> &bytes);

// "\Segment\Info\Duration @71: range: 0 is not above 0"
std::string describe(const CFault &fault);
// One fault a line, at most `most` of them, then how many more.
std::string describe(const std::vector<CFault> &faults, size_t most = 40);

} // namespace schema

#endif
