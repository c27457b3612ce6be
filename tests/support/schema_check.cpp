/*
 * Walks a parsed Matroska or WebM element tree against a table of rules and collects the faults
 * instead of stopping at the first. CChecker::run() reads the EBML head before the walk, because
 * the declared type and version steer the later checks. check_children() then looks up a rule for
 * each child by id and parent, and check_element() either recurses into a master or passes the
 * payload on to the check for its value type. Once a level has been walked, its counts show which
 * mandatory children are missing. The faults come back as a list that describe() turns into text.
 */
#include "tests/support/schema_check.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "tests/support/language_tags.h"
#include "tests/support/schema_rules.h"

namespace schema {
namespace {

using readback::CElement;

constexpr uint32_t kEbmlId = 0x1A45DFA3;
constexpr uint32_t kDocTypeId = 0x4282;
constexpr uint32_t kDocTypeVersionId = 0x4287;
constexpr uint32_t kDocTypeReadVersionId = 0x4285;
constexpr uint64_t kFirstVersion = 1;
constexpr size_t kMostIntegerBytes = 8;
constexpr size_t kFloatBytes = 4;
constexpr size_t kDoubleBytes = 8;
constexpr size_t kDateBytes = 8;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr const char *kDocTypeMatroska = "matroska";
constexpr const char *kDocTypeWebm = "webm";

std::string hex_id(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, id);
    return text;
}

// 17 significant digits are enough to tell any two doubles apart, so a bound or value is shown
// exactly enough to compare: 0.1 appears as 0.10000000000000001.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Reads big-endian, as EBML stores integers: 01 00 gives 256, and no bytes give 0. More than eight
// bytes would push the first ones out of the result; check_payload() reports such data before it
// gets here.
uint64_t unsigned_of(const std::vector<uint8_t> &data)
{
    uint64_t value = 0;
    for (uint8_t byte : data) {
        value = value << 8 | byte;
    }
    return value;
}

// Puts the big-endian bytes together as an integer and copies the bits over, so 3F 80 00 00 gives
// 1.0. No bytes give 0.0, which is what an empty EBML float means; check_payload() turns other odd
// lengths away first.
double float_of(const std::vector<uint8_t> &data)
{
    if (data.size() == kFloatBytes) {
        const auto bits = static_cast<uint32_t>(unsigned_of(data));
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    if (data.size() == kDoubleBytes) {
        const uint64_t bits = unsigned_of(data);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    return 0.0;
}

// The text of a string element: its bytes up to the zeros that may pad it.
std::string text_of(const std::vector<uint8_t> &data)
{
    std::string text(data.begin(), data.end());
    const size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

// Everything after the first zero byte is zero as well.
bool padded_with_zeros(const std::vector<uint8_t> &data)
{
    // "eng" followed by two zeros passes, while "en", a zero and "g" does not. Data without a zero
    // passes too.
    bool zero_seen = false;
    for (uint8_t byte : data) {
        if (zero_seen && byte != 0) {
            return false;
        }
        zero_seen = zero_seen || byte == 0;
    }
    return true;
}

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        // The lowest code point that needs this many bytes; a decoded value below it was written
        // in an overlong form.
        uint32_t smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1Fu, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0Fu, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07u, smallest = 0x10000;
        } else {
            // Reached by a continuation byte (80 to BF) in lead position and by F8 and above,
            // which begin no sequence.
            return false;
        }
        // The text ends inside a sequence; without this test the loop below would read past the
        // end.
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC builds up 2, then 82, then 20AC in
            // hex, the euro sign.
            code = code << 6 | (next & 0x3Fu);
        }
        // Examples that end here: C0 80 decodes to 0, below 0x80, and ED A0 80 decodes to the
        // surrogate D800.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Makes text from a file fit for a one-line message: a tab becomes \x09 and a double quote \x22. A
// backslash is left as it is, so the result is for reading and not for turning back into bytes.
std::string quoted(const std::string &text)
{
    std::string shown = "\"";
    // unsigned char keeps bytes from 0x80 up positive, so the escape has two digits and fits its
    // buffer.
    for (unsigned char c : text) {
        if (c >= kFirstPrintable && c <= kLastPrintable && c != '"') {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    return shown + "\"";
}

// What the EBML head declares.
struct CDocument {
    std::string doc_type;
    // Both versions stay at 1 when the head leaves them out. A missing DocType leaves doc_type
    // empty, so webm() is false and the WebM restriction is not applied.
    uint64_t version = kFirstVersion;
    uint64_t read_version = kFirstVersion;
    bool webm() const { return doc_type == kDocTypeWebm; }
};

// Serves for one run: it holds the file by reference, so the file must outlive it, and run() moves
// the collected faults out.
class CChecker {
  public:
    explicit CChecker(const readback::CFile &file) : file_(file) {}

    std::vector<CFault> run()
    {
        if (!file_.complete) {
            // No return here: the elements that could be read are still checked, so one broken end
            // does not hide other faults.
            add(EFault::unreadable, "", 0, "the file does not read to its end: " + file_.problem);
        }
        // Must precede the walk, which compares elements with document_.
        read_head();
        check_children(file_.top, kTopLevel, "", 0);
        return std::move(faults_);
    }

  private:
    void add(EFault kind, const std::string &path, uint64_t position, const std::string &text)
    {
        faults_.push_back({kind, path, position, text});
    }

    void read_head()
    {
        if (file_.top.empty() || file_.top.front().id != kEbmlId) {
            add(EFault::head, "", 0, "the file does not begin with an EBML head");
            // document_ keeps its defaults, so the walk that follows judges the elements as
            // version 1 of a file that is not WebM.
            return;
        }
        // Only what later checks need is picked out here; the head's children get their own type
        // and range checks when the walk reaches them.
        const CElement &head = file_.top.front();
        if (const CElement *doc_type = head.child(kDocTypeId)) {
            document_.doc_type = text_of(doc_type->data);
        }
        if (const CElement *version = head.child(kDocTypeVersionId)) {
            document_.version = unsigned_of(version->data);
        }
        if (const CElement *read_version = head.child(kDocTypeReadVersionId)) {
            document_.read_version = unsigned_of(read_version->data);
        }
        // A reader needs at least the read version, so it cannot exceed the version of the file: 4
        // against 2 is a fault, equal values are not.
        if (document_.read_version > document_.version) {
            add(EFault::head, "\\EBML", head.position,
                "DocTypeReadVersion " + std::to_string(document_.read_version) +
                    " is above DocTypeVersion " + std::to_string(document_.version));
        }
    }

    // The children of one master (or the top level): each in its place,
    // then how often each may occur.
    void check_children(const std::vector<CElement> &children, uint32_t parent,
                        const std::string &parent_path, uint64_t parent_position)
    {
        // Counts by id within this one parent; each recursion starts with a fresh map.
        std::map<uint32_t, unsigned> seen;
        for (const CElement &child : children) {
            const unsigned index = ++seen[child.id];
            // The lookup takes the parent as well as the id, so an element that is valid elsewhere
            // is still unknown under the wrong parent.
            const CElementRule *rule = rule_for(child.id, parent);
            if (rule == nullptr) {
                report_unknown(child, parent_path);
                // Without a rule there is nothing to hold its contents to, so its children are not
                // visited.
                continue;
            }
            std::string path = parent_path + "\\" + rule->name;
            // Elements that may repeat carry a one-based index, so the third child of a repeatable
            // rule named Cluster ends in \Cluster[3]. Those limited to one go without.
            if (rule->occurs.max != 1) {
                path += "[" + std::to_string(index) + "]";
            }
            // Equality rather than "greater" reports an excess once: with a limit of 1 and four
            // occurrences, only the second adds this fault. The surplus ones still have their
            // contents checked.
            if (rule->occurs.max != kUnbounded && index == rule->occurs.max + 1) {
                add(EFault::occurs, path, child.position,
                    std::string(rule->name) + " may occur at most " +
                        std::to_string(rule->occurs.max) + " time(s) here");
            }
            check_element(child, *rule, path);
        }
        // Waits for the whole loop, because an element may stand anywhere among its siblings.
        check_mandatory(seen, parent, parent_path, parent_position);
    }

    void report_unknown(const CElement &child, const std::string &parent_path)
    {
        // Looks the id up without regard to the parent, so that a known element in the wrong place
        // is reported by name; an id the table lacks appears in hex.
        const CElementRule *elsewhere = rule_of(child.id);
        const std::string where = parent_path.empty() ? "at the top level" : "in " + parent_path;
        const std::string name = elsewhere != nullptr
                                     ? std::string(elsewhere->name) + " (" + hex_id(child.id) + ")"
                                     : "element " + hex_id(child.id);
        const std::string path =
            parent_path + "\\" + (elsewhere != nullptr ? elsewhere->name : hex_id(child.id));
        add(EFault::unknown, path, child.position, name + " may not stand " + where);
    }

    void check_mandatory(const std::map<uint32_t, unsigned> &seen, uint32_t parent,
                         const std::string &parent_path, uint64_t parent_position)
    {
        for (const CElementRule *rule = rules_begin(); rule != rules_end(); ++rule) {
            // An element with a default may be left out even if it is mandatory, since its absence
            // stands for that default.
            if (rule->parent != parent || rule->occurs.min == 0 || (rule->flags & kDefault) != 0) {
                continue;
            }
            if (seen.count(rule->id) == 0) {
                // A missing element has no position, so the fault points at the parent; the top
                // level, whose path is empty, is shown as a lone backslash.
                add(EFault::missing, parent_path.empty() ? "\\" : parent_path, parent_position,
                    std::string("the mandatory ") + rule->name + " is missing");
            }
        }
    }

    void check_element(const CElement &element, const CElementRule &rule, const std::string &path)
    {
        const auto fault = [&](EFault kind, const std::string &text) {
            add(kind, path, element.position, text);
        };
        // A min_version of 0 or less sets no lower limit. The sign is tested before the cast,
        // because a negative number would turn into a huge unsigned one. A rule with 4 under a
        // head that declares 2 is a fault.
        if (rule.min_version > 0 && document_.version < static_cast<uint64_t>(rule.min_version)) {
            fault(EFault::version, std::string(rule.name) + " needs DocTypeVersion " +
                                       std::to_string(rule.min_version) + "; the head declares " +
                                       std::to_string(document_.version));
        }
        // max_version has three readings: 0 means no version has the element, a positive number is
        // the last version that does, and a negative one sets no upper limit.
        if (rule.max_version == 0) {
            fault(EFault::version, std::string(rule.name) + " is in no version of the format");
        } else if (rule.max_version > 0 &&
                   document_.version > static_cast<uint64_t>(rule.max_version)) {
            fault(EFault::version, std::string(rule.name) + " ends with version " +
                                       std::to_string(rule.max_version) + "; the head declares " +
                                       std::to_string(document_.version));
        }
        if (document_.webm() && (rule.flags & kWebm) == 0) {
            fault(EFault::webm, std::string(rule.name) + " is not an element WebM keeps");
        }
        // One rule flag excuses both an unknown size and a cut-off element. When both apply and
        // the flag is absent, the message speaks of the cut.
        if ((element.unknown_size || element.truncated) && (rule.flags & kUnknownSize) == 0) {
            fault(EFault::size, element.truncated ? "the element runs past its parent"
                                                  : "the size of a " + std::string(rule.name) +
                                                        " may not be unknown");
        }
        if (rule.type == EValue::master) {
            if (!element.is_master) {
                fault(EFault::type, "not read as a master");
                // Stops here because the element has no children to show, and going on would
                // report its mandatory ones as missing on top.
                return;
            }
            check_children(element.children, rule.id, path, element.position);
            return;
        }
        check_payload(element, rule, fault);
    }

    // fault is the lambda from check_element() that already carries the path and position, so the
    // checks below supply just a kind and a text. It returns void, which lets them report and
    // leave in one statement.
    template <typename Fault>
    void check_payload(const CElement &element, const CElementRule &rule, const Fault &fault)
    {
        const std::vector<uint8_t> &data = element.data;
        const std::string bytes = std::to_string(data.size()) + " bytes";
        switch (rule.type) {
        case EValue::uinteger:
        case EValue::sinteger:
            // Lengths from 0 to 8 are valid, and 0 bytes mean the value 0. Signed integers are
            // checked for length alone.
            if (data.size() > kMostIntegerBytes) {
                return fault(EFault::type, "an integer of " + bytes);
            }
            if (rule.type == EValue::uinteger) {
                check_unsigned(unsigned_of(data), rule, fault);
            }
            return;
        case EValue::floating:
            // An empty payload is allowed and goes on to the range check as 0.0; three bytes, for
            // example, are a fault.
            if (!data.empty() && data.size() != kFloatBytes && data.size() != kDoubleBytes) {
                return fault(EFault::type, "a float of " + bytes);
            }
            return check_float(float_of(data), rule, fault);
        case EValue::date:
            if (!data.empty() && data.size() != kDateBytes) {
                return fault(EFault::type, "a date of " + bytes);
            }
            return;
        case EValue::string:
        case EValue::utf8:
            return check_text(data, rule, fault);
        case EValue::binary:
            // Applies to rules with a fixed length: 15 bytes under a rule of 16 are reported.
            if (rule.length != kAnyLength && data.size() != static_cast<size_t>(rule.length)) {
                fault(EFault::range, std::string(rule.name) + " holds " + bytes + ", not " +
                                         std::to_string(rule.length));
            }
            // all_of is true for an empty range, so a payload without bytes counts as having no
            // bit set.
            if (rule.value.kind == ERange::not_zero &&
                std::all_of(data.begin(), data.end(), [](uint8_t byte) { return byte == 0; })) {
                fault(EFault::range, std::string(rule.name) + " has no bit set");
            }
            return;
        case EValue::master:
            return;
        }
    }

    template <typename Fault>
    static void check_unsigned(uint64_t value, const CElementRule &rule, const Fault &fault)
    {
        const CValueRule &range = rule.value;
        const std::string shown = std::to_string(value);
        switch (range.kind) {
        case ERange::not_zero:
            if (value == 0) {
                fault(EFault::range, std::string(rule.name) + " may not be 0");
            }
            return;
        case ERange::between:
            // The bounds are doubles and belong to the range themselves. The value is compared as
            // a double too, which is exact up to 2^53.
            if (static_cast<double>(value) < range.low || static_cast<double>(value) > range.high) {
                fault(EFault::range,
                      shown + " is outside " + number(range.low) + ".." + number(range.high));
            }
            return;
        case ERange::one_of:
            if (std::find(range.values, range.values + range.value_count, value) ==
                range.values + range.value_count) {
                fault(EFault::range, shown + " is not a value " + rule.name + " takes");
            }
            return;
        // The remaining kinds put no condition on an unsigned value here.
        default:
            return;
        }
    }

    template <typename Fault>
    static void check_float(double value, const CElementRule &rule, const Fault &fault)
    {
        const CValueRule &range = rule.value;
        const std::string shown = number(value);
        bool inside = true;
        switch (range.kind) {
        case ERange::above:
            // Leaves the bound out: with low 0, a value of 0 fails here but passes under at_least.
            inside = value > range.low;
            break;
        case ERange::at_least:
            inside = value >= range.low;
            break;
        case ERange::float_between:
            inside = value >= range.low && value <= range.high;
            break;
        default:
            // Without one of the three float ranges nothing is compared, so a NaN passes as well.
            return;
        }
        // NaN fails each comparison above and so is never inside a range.
        if (!inside || std::isnan(value)) {
            fault(EFault::range, shown + " breaks the range of " + rule.name);
        }
    }

    template <typename Fault>
    static void check_text(const std::vector<uint8_t> &data, const CElementRule &rule,
                           const Fault &fault)
    {
        const std::string text = text_of(data);
        // Has to look at the raw bytes, because text_of() has already dropped everything from the
        // first zero on.
        if (!padded_with_zeros(data)) {
            return fault(EFault::type, "bytes after the zero that ends the text");
        }
        // The two string types differ here: a string element is held to bytes 20 to 7E, a utf8
        // element to well-formed UTF-8. Each failure returns, so the checks on meaning below see
        // only text that passed.
        if (rule.type == EValue::string) {
            for (unsigned char c : text) {
                if (c < kFirstPrintable || c > kLastPrintable) {
                    return fault(EFault::type,
                                 quoted(text) + " is not printable ASCII in a string element");
                }
            }
        } else if (!valid_utf8(text)) {
            return fault(EFault::type, quoted(text) + " is not UTF-8");
        }
        // Empty text gets through the character checks and is judged here by the rule's kind of
        // text.
        switch (rule.text) {
        case EText::iso639_2:
            if (!is_iso639_2(text)) {
                fault(EFault::language, quoted(text) + " is not an ISO 639-2 language code");
            }
            return;
        case EText::bcp47:
            if (!is_bcp47(text)) {
                fault(EFault::language, quoted(text) + " is not a BCP 47 language tag");
            }
            return;
        case EText::doc_type:
            if (text != kDocTypeMatroska && text != kDocTypeWebm) {
                // Filed under head rather than type, since it concerns what the file declares
                // itself to be.
                fault(EFault::head, quoted(text) + " is neither \"matroska\" nor \"webm\"");
            }
            return;
        case EText::plain:
            return;
        }
    }

    const readback::CFile &file_;
    CDocument document_;
    std::vector<CFault> faults_;
};

} // namespace

// There is no default label, so a compiler that warns about unhandled enumerators points out a new
// kind without a name. The "?" answers for values outside the enumeration.
const char *fault_name(EFault kind)
{
    switch (kind) {
    case EFault::unreadable:
        return "unreadable";
    case EFault::head:
        return "head";
    case EFault::unknown:
        return "unknown";
    case EFault::type:
        return "type";
    case EFault::range:
        return "range";
    case EFault::language:
        return "language";
    case EFault::missing:
        return "missing";
    case EFault::occurs:
        return "occurs";
    case EFault::version:
        return "version";
    case EFault::webm:
        return "webm";
    case EFault::size:
        return "size";
    }
    return "?";
}

std::vector<CFault> check(const readback::CFile &file)
{
    return CChecker(file).run();
}

std::vector<CFault> check(const std::vector<uint8_t> &bytes)
{
    // The parsed file is a temporary that lives until this statement ends, which covers the whole
    // run of the checker that refers to it.
    return check(readback::parse(bytes));
}

// A fault of kind head at position 0 reads: \EBML @0: head: DocTypeReadVersion 4 is above
// DocTypeVersion 2. An empty path, used for faults of the file as a whole, becomes (file).
std::string describe(const CFault &fault)
{
    return (fault.path.empty() ? std::string("(file)") : fault.path) + " @" +
           std::to_string(fault.position) + ": " + fault_name(fault.kind) + ": " + fault.text;
}

// Gives one line per fault up to the limit and then a count of the rest: 12 faults with most at 10
// make ten lines and "... and 2 more". No faults give an empty string.
std::string describe(const std::vector<CFault> &faults, size_t most)
{
    std::string text;
    for (size_t i = 0; i < faults.size() && i < most; ++i) {
        text += describe(faults[i]) + "\n";
    }
    if (faults.size() > most) {
        text += "... and " + std::to_string(faults.size() - most) + " more\n";
    }
    return text;
}

} // namespace schema
