// The rules of the format's EBML schema for the elements a Matroska or
// WebM file of ours may hold, as our own table: where each element may
// stand, its type, how often it may occur, the values it may take, the
// document versions that have it and whether WebM keeps it.
#ifndef MATROSKAENC_TESTS_SUPPORT_SCHEMA_RULES_H
#define MATROSKAENC_TESTS_SUPPORT_SCHEMA_RULES_H

#include <cstddef>
#include <cstdint>

namespace schema {

// How an element's payload is coded.
enum class EValue { master, uinteger, sinteger, floating, string, utf8, date, binary };

// What the value must be, beyond its type.
enum class ERange {
    any,
    not_zero,      // integers: not 0; binary: at least one bit set
    between,       // integers: low..high
    above,         // floats: > low
    at_least,      // floats: >= low
    float_between, // floats: low..high
    one_of,        // integers: one of `values`
};

// Text elements whose content has a form of its own.
enum class EText {
    plain,
    iso639_2, // the Matroska form of a language: an ISO 639-2 code
    bcp47,    // a well-formed BCP 47 language tag
    doc_type, // "matroska" or "webm"
};

// Where an element stands: a parent's ID, or one of these.
constexpr uint32_t kTopLevel = 0;
constexpr uint32_t kAnyMaster = 1; // EBML's global elements: Void, CRC-32

constexpr unsigned kUnbounded = 0;
constexpr int kNoMaxVersion = -1;
constexpr int kAnyLength = -1;
constexpr size_t kMostValues = 16;

struct COccurs {
    unsigned min;
    unsigned max; // kUnbounded: no limit
};
constexpr COccurs kOnce = {1, 1};
constexpr COccurs kOptional = {0, 1};
constexpr COccurs kSome = {1, kUnbounded};
constexpr COccurs kAny = {0, kUnbounded};

// Flags of a rule.
constexpr unsigned kWebm = 1u << 0;        // WebM keeps it
constexpr unsigned kDefault = 1u << 1;     // it has a default: a mandatory one may be left out
constexpr unsigned kRecursive = 1u << 2;   // it may also stand inside itself
constexpr unsigned kUnknownSize = 1u << 3; // its size may be "unknown"

struct CValueRule {
    ERange kind = ERange::any;
    double low = 0;
    double high = 0;
    uint64_t values[kMostValues] = {};
    size_t value_count = 0;
};

struct CElementRule {
    uint32_t id;
    const char *name;
    uint32_t parent;
    EValue type;
    COccurs occurs;
    unsigned flags;
    CValueRule value{};
    int length = kAnyLength; // exact payload bytes of a binary
    int min_version = 1;
    int max_version = kNoMaxVersion; // 0: in no version of the format
    EText text = EText::plain;
};

// Every rule, parents before their children.
const CElementRule *rules_begin();
const CElementRule *rules_end();
// The rule for `id` standing in a master whose ID is `parent` (kTopLevel at
// the top), or nullptr when no element with that ID may stand there.
const CElementRule *rule_for(uint32_t id, uint32_t parent);
// The rule of the element with that ID wherever it stands (IDs are unique
// in the format), or nullptr.
const CElementRule *rule_of(uint32_t id);

} // namespace schema

#endif
