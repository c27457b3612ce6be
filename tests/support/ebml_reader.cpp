/*
 * Turns Matroska/WebM bytes into a tree of CElement nodes and supplies the helpers that look
 * values up, take blocks apart and print the tree. parse() runs a fresh CElementReader over the
 * buffer: read_children steps through a byte range, and read_element decodes each head by hand,
 * has the library identify it, then hands it to read_master, which recurses, or to read_leaf,
 * which reads the payload. These methods share the read limit inside input_ and the problem_ text,
 * whose first entry normally stands and ends the walk. Parse problems come back as text in
 * CFile::problem, whereas calling an accessor on the wrong element type or decoding a malformed
 * block throws.
 */
#include "tests/support/ebml_reader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include <ebml/EbmlBinary.h>
#include <ebml/EbmlDate.h>
#include <ebml/EbmlFloat.h>
#include <ebml/EbmlHead.h>
#include <ebml/EbmlMaster.h>
#include <ebml/EbmlSInteger.h>
#include <ebml/EbmlStream.h>
#include <ebml/EbmlString.h>
#include <ebml/EbmlUInteger.h>
#include <ebml/EbmlUnicodeString.h>
#include <matroska/KaxSeekHead.h>
#include <ebml/IOCallback.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxContexts.h>
#include <matroska/KaxSegment.h>

namespace readback {

namespace {

// Longest element ID and size field the library reads.
constexpr unsigned max_id_length = 4;
// Also the upper bound of coded_length(), which serves IDs and block track numbers as well;
// decode_head() applies the tighter ID bound afterwards.
constexpr unsigned max_size_length = 8;
// Masters nest a handful of levels in real files; deeper input is refused
// rather than recursed into.
constexpr int max_nesting_depth = 64;
// FindNextElement's own "fits in the parent" test is switched off: the
// reader checks sizes itself so that it can say what overflowed.
constexpr uint64_t no_size_limit = std::numeric_limits<uint64_t>::max();
// Leaf payload bytes shown by dump().
constexpr size_t dump_payload_bytes = 16;
// Block header: the flags' lacing bits and the invisible/keyframe/discardable bits.
constexpr unsigned lacing_shift = 1;
// Applied after shifting by lacing_shift: flags 0x06 give (0x06 >> 1) & 0x03 = 3.
constexpr uint8_t lacing_mask = 0x03;
constexpr uint8_t keyframe_bit = 0x80;
constexpr uint8_t invisible_bit = 0x08;
constexpr uint8_t discardable_bit = 0x01;
// With the flags byte and a one-byte track number this makes four bytes the shortest header
// decode_block() accepts.
constexpr size_t block_timecode_bytes = 2;
constexpr size_t block_flags_bytes = 1;

// Read-only IOCallback over a byte range. `limit` is how far the library may
// read at the moment: the reader narrows it to an element's head or payload so
// that a resynchronising search can never run past the element in question.
class CByteInput : public libebml::IOCallback {
  public:
    // Borrows the bytes without copying them, so the buffer must outlive this object. The limit
    // starts at the full size.
    CByteInput(const uint8_t *bytes, uint64_t size) : bytes_(bytes), size_(size), limit_(size) {}

    // Copies what lies between the position and the limit and returns that count. With position
    // 10, limit 14 and 8 bytes wanted, it copies 4, zeroes the other 4, advances to 14 and returns
    // 4.
    uint32_t read(void *buffer, size_t wanted) override
    {
        // setFilePointer() may leave the position past the limit; without this test the unsigned
        // subtraction would wrap to a huge count.
        const uint64_t available = position_ < limit_ ? limit_ - position_ : 0;
        // The third bound keeps the count representable in the 32-bit return value.
        const uint64_t count =
            std::min<uint64_t>({available, wanted, std::numeric_limits<uint32_t>::max()});
        auto *out = static_cast<uint8_t *>(buffer);
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (count != 0) {
            std::memcpy(out, bytes_ + position_, static_cast<size_t>(count));
        }
        // The library inspects its buffer even after a short read; give it zeros.
        std::memset(out + count, 0, wanted - static_cast<size_t>(count));
        position_ += count;
        return static_cast<uint32_t>(count);
    }

    // A target before the start is clamped to 0, but one past the end is kept as it is, since
    // read() then finds nothing available.
    void setFilePointer(int64_t offset, libebml::seek_mode mode) override
    {
        int64_t base = 0;
        if (mode == libebml::seek_current) {
            base = static_cast<int64_t>(position_);
        } else if (mode == libebml::seek_end) {
            // The end is that of the whole input, not the limit currently in force.
            base = static_cast<int64_t>(size_);
        }
        const int64_t target = base + offset;
        position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
    }

    // Nothing is stored; reporting zero bytes written tells a caller so.
    size_t write(const void *, size_t) override { return 0; }
    uint64_t getFilePointer() override { return position_; }
    void close() override {}

    // Clamped to the input size, so that read() stays inside the buffer whatever end an element
    // claims.
    void set_limit(uint64_t limit) { limit_ = std::min(limit, size_); }
    void clear_limit() { limit_ = size_; }

  private:
    const uint8_t *bytes_;
    uint64_t size_;
    uint64_t limit_;
    uint64_t position_ = 0;
};

// Prints without zero padding, so a one-byte ID reads 0xEC. Eight digits, the prefix and the
// terminator take 11 of the 16 characters.
std::string format_id(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, id);
    return text;
}

std::string at_offset(uint64_t position)
{
    return " at offset " + std::to_string(position);
}

// Length of an EBML coded number from its first byte (1..8), 0 for a zero byte.
unsigned coded_length(uint8_t first)
{
    // The position of the highest set bit gives the length: 0xEC has bit 0x80 set and yields 1,
    // while 0x1A has 0x10 as its highest bit and yields 4.
    for (unsigned length = 1; length <= max_size_length; ++length) {
        if (first & (0x80u >> (length - 1))) {
            return length;
        }
    }
    return 0;
}

// The head of an element as the bytes spell it. The reader decodes it itself
// only to bound and describe what the library is then asked to identify.
struct CRawHead {
    // Keeps the length marker bits, which are part of an EBML ID, so it compares directly with the
    // library's ID values.
    uint32_t id = 0;
    unsigned id_length = 0;
    unsigned size_length = 0;
    // Has the length marker bit removed. Eight size bytes leave 56 value bits, the largest number
    // this can hold.
    uint64_t size = 0;
    bool unknown_size = false; // every value bit of the size field set
    uint64_t length() const { return id_length + size_length; }
};

// Decodes the head at `position`, which must lie inside [position, end).
// Returns "" or what is wrong with it.
std::string decode_head(const uint8_t *bytes, uint64_t position, uint64_t end, uint64_t input_size,
                        CRawHead &head)
{
    // Words a head that does not fit: an `end` at the input's end means the data was cut short, an
    // earlier one means the enclosing element is too small.
    const auto crosses = [&](const std::string &part) {
        if (end >= input_size) {
            return "the input ends inside the " + part + at_offset(position);
        }
        return "the " + part + at_offset(position) + " crosses the end of its parent at offset " +
               std::to_string(end);
    };
    // This byte is read before any bounds test, which is why the caller must pass a position below
    // `end`.
    head.id_length = coded_length(bytes[position]);
    if (head.id_length == 0 || head.id_length > max_id_length) {
        char text[64];
        std::snprintf(text, sizeof text, "invalid element ID byte 0x%02X", bytes[position]);
        return text + at_offset(position);
    }
    // An ID that stops exactly at `end` passes here and is caught by the next test. With position
    // 8, end 10 and a two-byte ID, 8 + 2 is not above 10, but the size field would then start at
    // 10, outside the range.
    if (position + head.id_length > end) {
        return crosses("element ID");
    }
    head.id = 0;
    for (unsigned i = 0; i < head.id_length; ++i) {
        head.id = (head.id << 8) | bytes[position + i];
    }
    const uint64_t size_position = position + head.id_length;
    if (size_position >= end) {
        return crosses("head of element " + format_id(head.id));
    }
    head.size_length = coded_length(bytes[size_position]);
    if (head.size_length == 0) {
        return "invalid size field of element " + format_id(head.id) + at_offset(position);
    }
    if (size_position + head.size_length > end) {
        return crosses("head of element " + format_id(head.id));
    }
    // The mask drops the marker bit and the zeros before it. For the bytes 0x40 0x7F the length is
    // 2, the mask is 0x3F, the first byte contributes 0 and the size becomes 127.
    head.size = bytes[size_position] & (0xFFu >> head.size_length);
    for (unsigned i = 1; i < head.size_length; ++i) {
        head.size = (head.size << 8) | bytes[size_position + i];
    }
    // Each size byte gives up one bit to the length marker. The single byte 0xFF therefore means
    // unknown (127 equals 2^7 - 1), while 0x40 0x7F also decodes to 127 but is an ordinary size,
    // because two bytes hold up to 16383.
    const unsigned value_bits = 7 * head.size_length;
    head.unknown_size = head.size == (uint64_t{1} << value_bits) - 1;
    return "";
}

// Maps the library's class hierarchy to EValueType. store_value() casts statically on the strength
// of this result, so a type added here needs a matching case there if its value is to be kept.
EValueType value_type_of(const libebml::EbmlElement &element)
{
    if (element.IsMaster()) {
        return EValueType::master;
    }
    // Must come before the casts: the library's dummy class derives from EbmlBinary, so an unknown
    // ID would otherwise be reported as binary.
    if (element.IsDummy()) {
        return EValueType::unknown;
    }
    if (dynamic_cast<const libebml::EbmlUInteger *>(&element)) {
        return EValueType::uinteger;
    }
    if (dynamic_cast<const libebml::EbmlSInteger *>(&element)) {
        return EValueType::sinteger;
    }
    if (dynamic_cast<const libebml::EbmlFloat *>(&element)) {
        return EValueType::floating;
    }
    if (dynamic_cast<const libebml::EbmlString *>(&element)) {
        return EValueType::string;
    }
    if (dynamic_cast<const libebml::EbmlUnicodeString *>(&element)) {
        return EValueType::utf8;
    }
    if (dynamic_cast<const libebml::EbmlDate *>(&element)) {
        return EValueType::date;
    }
    if (dynamic_cast<const libebml::EbmlBinary *>(&element)) {
        return EValueType::binary;
    }
    return EValueType::unknown;
}

// Gives messages a uniform form such as "EBMLVoid (0xEC) at offset 40", with the word "element"
// standing in for a name the library does not know.
std::string describe(const CElement &element)
{
    const std::string name = element.name.empty() ? "element" : element.name;
    return name + " (" + format_id(element.id) + ")" + at_offset(element.position);
}

// Throws instead of letting an accessor return the zero or empty default of a value field that was
// never filled for this type.
void require_type(const CElement &element, std::initializer_list<EValueType> accepted,
                  const char *accessor)
{
    if (std::find(accepted.begin(), accepted.end(), element.type) == accepted.end()) {
        throw std::logic_error(std::string(accessor) + " called on " + describe(element) +
                               ", which holds a " + value_type_name(element.type));
    }
}

} // namespace

// Walks the input with libebml's EbmlStream, one element at a time, and
// builds the tree. The first problem found stops the walk.
class CElementReader {
  public:
    CElementReader(const uint8_t *bytes, uint64_t size)
        : bytes_(bytes), size_(size), input_(bytes, size)
    {
    }

    // Meant to run once per reader, because problem_ is not reset between runs.
    CFile read_file()
    {
        CFile file;
        // Without this case the loop in read_children() would not run at all, no problem would be
        // recorded, and an empty input would count as complete.
        if (size_ == 0) {
            fail("the input is empty");
        } else {
            read_children(libmatroska::KaxMatroska_Context, 0, size_, false, 0, file.top);
        }
        file.complete = problem_.empty();
        file.problem = problem_;
        return file;
    }

  private:
    // Taken means the element is in `out` and the walk goes on; belongs_above means nothing was
    // consumed and an enclosing level must read it again; stopped means problem_ is set, though a
    // partly read master may still have been added.
    enum class EOutcome { taken, belongs_above, stopped };

    // Reads the elements in [position, end) into `out`. For an unknown-size
    // parent (`open_ended`) it also stops before an element that belongs to an
    // upper level. Returns where it stopped.
    uint64_t read_children(const libebml::EbmlSemanticContext &context, uint64_t position,
                           uint64_t end, bool open_ended, int depth, std::vector<CElement> &out)
    {
        while (position < end) {
            const EOutcome outcome = read_element(context, position, end, open_ended, depth, out);
            if (outcome == EOutcome::belongs_above) {
                break;
            }
            if (outcome == EOutcome::stopped) {
                // An unknown-size parent is taken to run to the end it was given.
                return end;
            }
            // Each element taken has a head of at least two bytes, so the position moves forward
            // and the loop ends. A master of unknown size has its data_size settled by now, which
            // makes end() usable here.
            position = out.back().end();
        }
        return position;
    }

    // Reads one element at `position`, which must be below `end`. The head is decoded and bounded
    // first, so the library is not asked to look at bytes outside it.
    EOutcome read_element(const libebml::EbmlSemanticContext &context, uint64_t position,
                          uint64_t end, bool open_ended, int depth, std::vector<CElement> &out)
    {
        CRawHead head;
        const std::string bad_head = decode_head(bytes_, position, end, size_, head);
        if (!bad_head.empty()) {
            return fail(bad_head);
        }
        int upper_level = 0;
        std::unique_ptr<libebml::EbmlElement> found =
            identify(context, position, head, upper_level);
        if (!found) {
            return fail("the library does not accept element " + format_id(head.id) +
                        at_offset(position) + " with data size " + std::to_string(head.size));
        }
        // An unknown-size master has no declared end, so the first element the library places on a
        // higher level closes it. Inside a master of known size upper_level is ignored and the
        // element stays a child, since the declared size decides where the parent ends.
        if (open_ended && upper_level > 0) {
            return EOutcome::belongs_above;
        }
        CElement element = describe_found(*found);
        // Compares the library's view of the head with the bytes. The offsets calculated from here
        // on use head_size, so a disagreement would misplace the payload and whatever follows it.
        if (element.head_size != head.length() || element.unknown_size != head.unknown_size) {
            return fail(describe(element) + ": the library reads its head as " +
                        std::to_string(element.head_size) + " bytes" +
                        (element.unknown_size ? " of unknown size" : "") + ", the bytes spell " +
                        std::to_string(head.length()) +
                        (head.unknown_size ? " of unknown size" : ""));
        }
        // Masters branch off before the size check because one that overflows is still worth
        // keeping with its children, whereas a leaf that overflows is dropped. For an unknown
        // size, head.size is merely the all-ones pattern, and read_master() disregards it.
        if (element.is_master) {
            return read_master(*found, std::move(element), head.size, end, depth, out);
        }
        // The subtraction cannot wrap: decode_head() has made sure that the head ends at or before
        // `end`.
        if (head.size > end - element.data_start()) {
            return fail(overflow_text(element, head.size, end));
        }
        // Has to be set before read_leaf(), which takes the end of the payload from element.end().
        element.data_size = head.size;
        if (!read_leaf(*found, element)) {
            return EOutcome::stopped;
        }
        out.push_back(std::move(element));
        return EOutcome::taken;
    }

    // Reads a master's children with the master's own context. A master that
    // runs past `end` is kept, marked truncated, with the children read whole.
    EOutcome read_master(const libebml::EbmlElement &found, CElement element,
                         uint64_t declared_size, uint64_t end, int depth,
                         std::vector<CElement> &out)
    {
        // Top-level elements have depth 0, so 64 nested masters are accepted and a master at depth
        // 64 is refused. The refused one is left out of the tree, but its ancestors remain.
        if (depth >= max_nesting_depth) {
            return fail(describe(element) + " nests deeper than " +
                        std::to_string(max_nesting_depth) + " levels");
        }
        const uint64_t data_start = element.data_start();
        // For a master whose data starts at 49, with a declared size of 120 and a parent ending at
        // 100, 51 bytes remain, so it overflows and its children are read up to 100.
        const bool overflows = !element.unknown_size && declared_size > end - data_start;
        const uint64_t children_end =
            element.unknown_size || overflows ? end : data_start + declared_size;
        // Unknown size is passed on as open_ended, which lets the children's loop end at an
        // element of a higher level. The returned stop offset then serves as this master's end.
        const uint64_t stop = read_children(EBML_CONTEXT(&found), data_start, children_end,
                                            element.unknown_size, depth + 1, element.children);
        // An overflowing master keeps its declared size, so its end() lies beyond the range it was
        // read from. The walk does not continue from there, because an overflow also records a
        // problem.
        element.data_size = element.unknown_size ? stop - data_start : declared_size;
        element.truncated = overflows;
        if (overflows && end < size_) {
            // Overflowing the parent is the cause of whatever the children ran into.
            problem_ = overflow_text(element, declared_size, end);
        } else if (overflows) {
            // A cut input: the innermost element the cut went through says most.
            fail(overflow_text(element, declared_size, end));
        }
        // Added even when a child stopped the walk, so that the tree keeps the path down to the
        // place where reading failed and the elements read before it.
        out.push_back(std::move(element));
        return problem_.empty() ? EOutcome::taken : EOutcome::stopped;
    }

    std::string overflow_text(const CElement &element, uint64_t declared_size, uint64_t end) const
    {
        return describe(element) + " claims " + std::to_string(declared_size) +
               " data bytes but only " + std::to_string(end - element.data_start()) +
               " remain in " + (end >= size_ ? "the input" : "its parent");
    }

    // Asks the library what the element at `position` is, letting it read
    // nothing but the element's head.
    std::unique_ptr<libebml::EbmlElement> identify(const libebml::EbmlSemanticContext &context,
                                                   uint64_t position, const CRawHead &head,
                                                   int &upper_level)
    {
        // Both the limit and the file pointer are set anew before each use of input_, since the
        // previous call may have left the pointer elsewhere.
        input_.set_limit(position + head.length());
        input_.setFilePointer(static_cast<int64_t>(position), libebml::seek_beginning);
        libebml::EbmlStream stream(input_);
        std::unique_ptr<libebml::EbmlElement> found;
        try {
            // The final argument admits dummy elements, so an ID that is unknown in this context
            // still comes back as an object and ends up in the tree with an empty name. The
            // upper_level reference receives how many levels up the element belongs.
            found.reset(stream.FindNextElement(context, upper_level, no_size_limit, true));
        } catch (const std::exception &) {
            // An exception is treated like a head the library rejects: the caller receives null
            // and words the problem itself.
            found.reset();
        }
        input_.clear_limit();
        // On a rejected head the library searches on byte by byte; anything it
        // finds further on is not the element at `position`.
        if (found && found->GetElementPosition() != position) {
            found.reset();
        }
        // FindNextElement marks an element infinite for the unknown-size
        // marker but never marks one finite, and a KaxSegment starts out
        // infinite: set the state the size field spells.
        if (found && !head.unknown_size) {
            found->SetSizeInfinite(false);
        }
        return found;
    }

    CElement describe_found(const libebml::EbmlElement &found) const
    {
        CElement element;
        const libebml::EbmlId &id = found;
        element.id = id.GetValue();
        // A dummy gets an empty name, which describe() and dump() replace with their own
        // placeholders.
        element.name = found.IsDummy() ? "" : EBML_NAME(&found);
        element.position = found.GetElementPosition();
        element.head_size = found.HeadSize();
        element.size_length = static_cast<uint64_t>(found.GetSizeLength());
        element.unknown_size = !found.IsFiniteSize();
        element.is_master = found.IsMaster();
        element.type = value_type_of(found);
        return element;
    }

    // Lets the library read the payload, checks that it consumed exactly the declared bytes, then
    // stores both the raw bytes and the typed value. On failure problem_ is set and the caller
    // leaves the element out.
    bool read_leaf(libebml::EbmlElement &found, CElement &element)
    {
        const uint64_t data_start = element.data_start();
        const uint64_t data_end = element.end();
        input_.set_limit(data_end);
        input_.setFilePointer(static_cast<int64_t>(data_start), libebml::seek_beginning);
        try {
            // Blocks are read as the binaries they are; decode_block takes them apart.
            if (auto *block = dynamic_cast<libmatroska::KaxInternalBlock *>(&found)) {
                // The qualified call bypasses virtual dispatch, so the block class's own parsing
                // of the header and laces does not run.
                block->EbmlBinary::ReadData(input_, libebml::SCOPE_ALL_DATA);
            } else {
                found.ReadData(input_, libebml::SCOPE_ALL_DATA);
            }
        } catch (const std::exception &error) {
            input_.clear_limit();
            fail(describe(element) + " could not be read: " + error.what());
            return false;
        }
        input_.clear_limit();
        // A library class that stops short of the payload's end or moves past it would have
        // produced a value from the wrong bytes, so the element is rejected.
        if (input_.getFilePointer() != data_end) {
            fail(describe(element) + ": the library read to offset " +
                 std::to_string(input_.getFilePointer()) + " instead of " +
                 std::to_string(data_end));
            return false;
        }
        // Copied from the input, not from the library object, so that each leaf carries its bytes
        // as written, whatever its type.
        element.data.assign(bytes_ + data_start, bytes_ + data_end);
        store_value(found, element);
        return true;
    }

    // The static casts hold because element.type was derived from this same object by
    // dynamic_cast. Strings of both kinds share string_, and dates share int_ with signed
    // integers; binary and unknown elements have their payload in data alone.
    static void store_value(const libebml::EbmlElement &found, CElement &element)
    {
        switch (element.type) {
        case EValueType::uinteger:
            element.uint_ = static_cast<const libebml::EbmlUInteger &>(found).GetValue();
            break;
        case EValueType::sinteger:
            element.int_ = static_cast<const libebml::EbmlSInteger &>(found).GetValue();
            break;
        case EValueType::floating:
            element.float_ = static_cast<const libebml::EbmlFloat &>(found).GetValue();
            break;
        case EValueType::string:
            element.string_ = static_cast<const libebml::EbmlString &>(found).GetValue();
            break;
        case EValueType::utf8:
            element.string_ = static_cast<const libebml::EbmlUnicodeString &>(found).GetValueUTF8();
            break;
        case EValueType::date:
            element.int_ = static_cast<const libebml::EbmlDate &>(found).GetEpochDate();
            break;
        default:
            break;
        }
    }

    // Keeps the first problem, since later ones tend to follow from it, and returns stopped so
    // that callers can write `return fail(...)`. read_master() assigns problem_ directly in the
    // one case where a later finding explains an earlier one.
    EOutcome fail(const std::string &text)
    {
        if (problem_.empty()) {
            problem_ = text;
        }
        return EOutcome::stopped;
    }

    const uint8_t *bytes_;
    uint64_t size_;
    // A single cursor for the whole walk; identify() and read_leaf() narrow its limit and lift it
    // again before they return.
    CByteInput input_;
    std::string problem_;
};

const char *value_type_name(EValueType type)
{
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // out a new one. The return after the switch covers unknown.
    switch (type) {
    case EValueType::master:
        return "master";
    case EValueType::uinteger:
        return "unsigned integer";
    case EValueType::sinteger:
        return "signed integer";
    case EValueType::floating:
        return "float";
    case EValueType::string:
        return "string";
    case EValueType::utf8:
        return "UTF-8 string";
    case EValueType::date:
        return "date";
    case EValueType::binary:
        return "binary";
    case EValueType::unknown:
        break;
    }
    return "unknown element";
}

uint64_t CElement::uint_value() const
{
    require_type(*this, {EValueType::uinteger}, "uint_value");
    return uint_;
}

int64_t CElement::int_value() const
{
    require_type(*this, {EValueType::sinteger, EValueType::date}, "int_value");
    return int_;
}

double CElement::float_value() const
{
    require_type(*this, {EValueType::floating}, "float_value");
    return float_;
}

std::string CElement::string_value() const
{
    require_type(*this, {EValueType::string, EValueType::utf8}, "string_value");
    return string_;
}

// The pointer refers into `children` and becomes invalid when that vector changes or this element
// is destroyed.
const CElement *CElement::child(uint32_t child_id) const
{
    for (const CElement &candidate : children) {
        if (candidate.id == child_id) {
            return &candidate;
        }
    }
    return nullptr;
}

// Returns pointers into `children` in file order, with the same lifetime as that of child(); the
// result is empty when nothing matches.
std::vector<const CElement *> CElement::children_with(uint32_t child_id) const
{
    std::vector<const CElement *> found;
    for (const CElement &candidate : children) {
        if (candidate.id == child_id) {
            found.push_back(&candidate);
        }
    }
    return found;
}

// Follows the first match at each step and does not backtrack: if the first of two entries lacks
// the next ID, the result is nullptr even when the second has it. An empty path returns this
// element.
const CElement *CElement::find(std::initializer_list<uint32_t> path) const
{
    const CElement *current = this;
    for (uint32_t step : path) {
        current = current->child(step);
        if (current == nullptr) {
            return nullptr;
        }
    }
    return current;
}

namespace {

const CElement *first_top(const CFile &file, uint32_t id)
{
    for (const CElement &element : file.top) {
        if (element.id == id) {
            return &element;
        }
    }
    return nullptr;
}

} // namespace

const CElement *CFile::segment() const
{
    return first_top(*this, id_of<libmatroska::KaxSegment>());
}

const CElement *CFile::ebml_head() const
{
    return first_top(*this, id_of<libebml::EbmlHead>());
}

uint64_t CFile::segment_data_start() const
{
    const CElement *found = segment();
    if (found == nullptr) {
        throw std::logic_error("segment_data_start: the file has no Segment");
    }
    return found->data_start();
}

// Turns exceptions that escape the reader, such as a failed allocation, into a CFile with a
// problem. Its `complete` keeps the default false and its tree is empty, because the partly built
// one is lost with the exception.
CFile parse(const uint8_t *bytes, size_t size)
{
    try {
        return CElementReader(bytes, size).read_file();
    } catch (const std::exception &error) {
        CFile file;
        file.problem = std::string("the reader failed: ") + error.what();
        return file;
    }
}

CFile parse(const std::vector<uint8_t> &bytes)
{
    return parse(bytes.data(), bytes.size());
}

// A file that cannot be opened is reported through CFile::problem like a parse failure, so callers
// have one place to check.
CFile parse_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CFile file;
        file.problem = "cannot open " + path;
        return file;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad()) {
        CFile file;
        file.problem = "cannot read " + path;
        return file;
    }
    return parse(bytes);
}

namespace {

std::string dump_value(const CElement &element)
{
    switch (element.type) {
    case EValueType::master:
        return "";
    case EValueType::uinteger:
        return " = " + std::to_string(element.uint_value());
    case EValueType::sinteger:
    case EValueType::date:
        return " = " + std::to_string(element.int_value());
    case EValueType::floating: {
        char text[32];
        // Seventeen significant digits identify a double exactly. The longest such text is 24
        // characters, which fits the buffer together with the prefix and terminator.
        std::snprintf(text, sizeof text, " = %.17g", element.float_value());
        return text;
    }
    case EValueType::string:
    case EValueType::utf8:
        return " = \"" + element.string_value() + "\"";
    default:
        break;
    }
    // Binary and unknown payloads arrive here. A 16-byte payload is shown whole; one of 17 bytes
    // shows the first 16 and then " ...".
    const size_t shown = std::min(element.data.size(), dump_payload_bytes);
    std::string text = " = " + hex(element.data.data(), shown);
    if (shown < element.data.size()) {
        text += " ...";
    }
    return text;
}

} // namespace

// Writes one line for the element and then its children one level deeper, indented by two spaces
// per level.
std::string dump(const CElement &element, int depth)
{
    std::string text(static_cast<size_t>(depth) * 2, ' ');
    text += (element.name.empty() ? "?" : element.name) + " " + format_id(element.id) + " @" +
            std::to_string(element.position) + " head " + std::to_string(element.head_size) +
            " data " + std::to_string(element.data_size);
    if (element.unknown_size) {
        text += " [unknown size]";
    }
    if (element.truncated) {
        text += " [truncated]";
    }
    text += dump_value(element) + "\n";
    for (const CElement &child : element.children) {
        text += dump(child, depth + 1);
    }
    return text;
}

std::string dump(const CFile &file)
{
    std::string text;
    for (const CElement &element : file.top) {
        text += dump(element);
    }
    text += file.complete ? "(complete)\n" : "(incomplete: " + file.problem + ")\n";
    return text;
}

// Reads the header from block.data, the raw payload kept by read_leaf(). For example, 81 00 05 80
// AA gives track 1, timecode 5, flags 0x80 and the single frame byte AA; in a SimpleBlock those
// flags also mark a keyframe.
CBlockView decode_block(const CElement &block)
{
    if (block.id != id_of<libmatroska::KaxSimpleBlock>() &&
        block.id != id_of<libmatroska::KaxBlock>()) {
        throw std::invalid_argument("decode_block called on " + describe(block));
    }
    const std::vector<uint8_t> &data = block.data;
    const size_t track_length = data.empty() ? 0 : coded_length(data[0]);
    // A zero first byte is no valid track number and is reported in the same way as a short
    // payload. Passing this test is what makes the unchecked indexing up to the flags byte valid;
    // a block with no frame bytes still passes.
    if (track_length == 0 ||
        data.size() < track_length + block_timecode_bytes + block_flags_bytes) {
        throw std::runtime_error(describe(block) + " is too short for a block header");
    }
    CBlockView view;
    // Track numbers are coded like element sizes, with the marker bit removed: 0x40 0x81 gives 0,
    // then (0 << 8) | 0x81 = 129.
    view.track = data[0] & (0xFFu >> track_length);
    for (size_t i = 1; i < track_length; ++i) {
        view.track = (view.track << 8) | data[i];
    }
    size_t offset = track_length;
    // Big-endian and signed, since a block may precede its cluster's timecode: FF FE is 65534
    // before the cast and -2 after it.
    view.timecode = static_cast<int16_t>((data[offset] << 8) | data[offset + 1]);
    offset += block_timecode_bytes;
    view.flags = data[offset];
    offset += block_flags_bytes;
    const bool simple = block.id == id_of<libmatroska::KaxSimpleBlock>();
    // In a plain Block these two bits do not carry this meaning, so keyframe and discardable stay
    // false there even if the bits are set; view.flags still shows them.
    view.keyframe = simple && (view.flags & keyframe_bit) != 0;
    view.discardable = simple && (view.flags & discardable_bit) != 0;
    view.invisible = (view.flags & invisible_bit) != 0;
    view.lacing = (view.flags >> lacing_shift) & lacing_mask;
    if (view.lacing != 0) {
        if (offset >= data.size()) {
            throw std::runtime_error(describe(block) + " is laced but has no frame count");
        }
        // The byte stores the number of frames minus one, so 0x02 means three. The offset is not
        // advanced past it, which is why view.frame begins with this count byte when the block is
        // laced.
        view.frame_count = static_cast<size_t>(data[offset]) + 1;
    }
    view.frame.assign(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end());
    return view;
}

// Takes the high half of each byte first and puts a space before every byte but the first, so
// there is no trailing space. Size 0 gives an empty string without touching the pointer.
std::string hex(const uint8_t *bytes, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        if (i != 0) {
            text += ' ';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
    return hex(bytes.data(), bytes.size());
}

// Whitespace may separate bytes but not the two digits of one byte: "1A45" and "1A 45" give the
// same result, while "1 A" throws at the space and "1A 4" throws at the end.
std::vector<uint8_t> unhex(const std::string &text)
{
    const auto digit_value = [&](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        throw std::invalid_argument("unhex: '" + std::string(1, c) + "' is not a hex digit");
    };
    std::vector<uint8_t> bytes;
    // Holds the first digit of a byte until its partner arrives; -1 means none is waiting, as 0 is
    // a valid digit.
    int pending = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (pending >= 0) {
                throw std::invalid_argument("unhex: odd number of digits in a byte");
            }
            continue;
        }
        const int value = digit_value(c);
        if (pending < 0) {
            pending = value;
        } else {
            // For "1A" this is 1 << 4 | 10, which is 26 or 0x1A.
            bytes.push_back(static_cast<uint8_t>(pending << 4 | value));
            pending = -1;
        }
    }
    if (pending >= 0) {
        throw std::invalid_argument("unhex: odd number of digits at the end");
    }
    return bytes;
}

// Positions are returned as stored, relative to the start of the segment's data, so add
// segment_data_start() to compare them with CElement::position.
std::vector<std::pair<uint32_t, uint64_t>> seek_entries(const CElement &seek_head)
{
    std::vector<std::pair<uint32_t, uint64_t>> entries;
    for (const CElement *seek : seek_head.children_with(id_of<libmatroska::KaxSeek>())) {
        const CElement *id = seek->child(id_of<libmatroska::KaxSeekID>());
        const CElement *position = seek->child(id_of<libmatroska::KaxSeekPosition>());
        if (id == nullptr || position == nullptr) {
            continue;
        }
        uint32_t value = 0;
        // The payload is an element ID as written, marker bits included, so 1F 43 B6 75 becomes
        // 0x1F43B675 and can be compared with CElement::id.
        for (uint8_t byte : id->data) {
            value = (value << 8) | byte;
        }
        entries.emplace_back(value, position->uint_value());
    }
    return entries;
}

// Works on incomplete files too, returning blocks from whatever clusters the tree holds. A
// malformed block is not skipped: the exception from decode_block() reaches the caller.
std::vector<CFileBlock> blocks_of(const CFile &file)
{
    std::vector<CFileBlock> blocks;
    const CElement *segment = file.segment();
    if (segment == nullptr) {
        return blocks;
    }
    for (const CElement *cluster : segment->children_with(id_of<libmatroska::KaxCluster>())) {
        const CElement *timecode = cluster->child(id_of<libmatroska::KaxClusterTimecode>());
        if (timecode == nullptr) {
            continue;
        }
        // Signed, because the block's relative timecode may be negative: a cluster at 1000 with a
        // block at -2 gives the time 998.
        const auto base = static_cast<int64_t>(timecode->uint_value());
        for (const CElement &child : cluster->children) {
            // Stays null for children that are no block, such as the timecode itself, and for a
            // BlockGroup without a Block; both are passed over.
            const CElement *block = nullptr;
            if (child.id == id_of<libmatroska::KaxSimpleBlock>()) {
                block = &child;
            } else if (child.id == id_of<libmatroska::KaxBlockGroup>()) {
                block = child.child(id_of<libmatroska::KaxBlock>());
            }
            if (block == nullptr) {
                continue;
            }
            CFileBlock found;
            found.cluster_position = cluster->position;
            found.view = decode_block(*block);
            found.track = found.view.track;
            found.time = base + found.view.timecode;
            blocks.push_back(std::move(found));
        }
    }
    return blocks;
}

} // namespace readback
