// Independent read-back of written Matroska/WebM bytes for tests.
//
// The bytes are parsed with libebml's EbmlStream and libmatroska's semantic
// contexts (never with the writer's code) into a plain tree of elements with
// their positions, sizes, raw payloads and the values the library's element
// classes read. Parsing never aborts and never reads past the input: whatever
// stops it is reported in File::problem, and the elements read whole until
// then stay in the tree.
#ifndef MATROSKAENC_TESTS_SUPPORT_EBML_READER_H
#define MATROSKAENC_TESTS_SUPPORT_EBML_READER_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <ebml/EbmlElement.h>

namespace readback {

// How the library's element class for an ID reads its payload.
enum class EValueType {
    master,   // EbmlMaster: the payload is children
    uinteger, // EbmlUInteger
    sinteger, // EbmlSInteger
    floating, // EbmlFloat
    string,   // EbmlString (ASCII)
    utf8,     // EbmlUnicodeString
    date,     // EbmlDate
    binary,   // EbmlBinary and its kin: Void, CRC-32, SimpleBlock, Block, ...
    unknown,  // an ID the library does not know in that place (read as binary)
};

const char *value_type_name(EValueType type);

struct CElement {
    uint32_t id = 0;           // EBML ID value as written, e.g. 0x1A45DFA3, 0xEC, 0x4489
    std::string name;          // the library's name ("EBMLVoid", "Segment"), "" when unknown
    uint64_t position = 0;     // absolute offset of the element's ID
    uint64_t head_size = 0;    // ID plus size field bytes
    uint64_t size_length = 0;  // bytes of the coded size field
    uint64_t data_size = 0;    // payload bytes; for an unknown size: up to where the element ends
    bool unknown_size = false; // the size field held the "unknown" marker
    bool truncated = false;    // a master whose declared size runs past its parent or the input
    bool is_master = false;
    EValueType type = EValueType::unknown;
    std::vector<uint8_t> data;      // raw payload of a leaf
    std::vector<CElement> children; // children of a master, in file order

    // Values as the library's element class read them; each throws
    // std::logic_error when the element is of another type.
    uint64_t uint_value() const;      // EbmlUInteger
    int64_t int_value() const;        // EbmlSInteger; EbmlDate: seconds since the Unix epoch
    double float_value() const;       // EbmlFloat
    std::string string_value() const; // EbmlString or EbmlUnicodeString (UTF-8 bytes)

    // First direct child with that ID, or nullptr.
    const CElement *child(uint32_t child_id) const;
    std::vector<const CElement *> children_with(uint32_t child_id) const;
    // Walks direct children by IDs: find({tracks, entry, codec_id}); nullptr if a step is missing.
    const CElement *find(std::initializer_list<uint32_t> path) const;
    uint64_t data_start() const { return position + head_size; }
    uint64_t end() const { return position + head_size + data_size; }

  private:
    friend class CElementReader; // fills in the values from the library's element object
    uint64_t uint_ = 0;
    int64_t int_ = 0;
    double float_ = 0.0;
    std::string string_;
};

struct CFile {
    std::vector<CElement> top; // top-level elements in order (EBML head, Segment, anything after)
    bool complete = false;     // parsed to the end with every element inside its parent
    std::string problem;       // what stopped the parse when !complete

    const CElement *segment() const;   // first top-level Segment, or nullptr
    const CElement *ebml_head() const; // first top-level EBML head, or nullptr
    // Absolute position of the first Segment's data; throws std::logic_error without one.
    uint64_t segment_data_start() const;
};

CFile parse(const std::vector<uint8_t> &bytes);
CFile parse(const uint8_t *bytes, size_t size);
CFile parse_file(const std::string &path);

// An indented listing of the tree ("Segment 0x18538067 @40 head 9 data 120 [unknown size]"),
// for failure messages.
std::string dump(const CFile &file);
std::string dump(const CElement &element, int depth = 0);

// The library's ID value for an element class: id_of<libmatroska::KaxCluster>().
template <class TElement> uint32_t id_of()
{
    return EBML_ID(TElement).GetValue();
}

// A SimpleBlock or Block payload taken apart: track number, relative
// timecode, flags and the frame bytes after the block header.
struct CBlockView {
    uint64_t track = 0;
    int16_t timecode = 0;       // relative to the cluster, in timecode-scale ticks
    uint8_t flags = 0;          // the raw flags byte
    bool keyframe = false;      // SimpleBlock only (bit 0x80)
    bool invisible = false;     // bit 0x08
    bool discardable = false;   // SimpleBlock only (bit 0x01)
    int lacing = 0;             // 0 none, 1 Xiph, 2 fixed-size, 3 EBML
    size_t frame_count = 1;     // from the lace header when laced
    std::vector<uint8_t> frame; // the bytes after the block header (the whole lace when laced)
};

// Throws std::invalid_argument for an element that is neither a SimpleBlock
// nor a Block, and std::runtime_error for a payload too short for its header.
CBlockView decode_block(const CElement &simple_block_or_block);

// One block of a file: where its cluster is, its track and absolute time
// (the cluster's timecode plus the block's), and the block taken apart.
struct CFileBlock {
    uint64_t cluster_position = 0; // absolute offset of the cluster's ID
    uint64_t track = 0;
    int64_t time = 0;
    CBlockView view;
};

// Every SimpleBlock and every BlockGroup's Block of every cluster of the
// first segment, in file order; clusters without a ClusterTimecode are
// skipped.
std::vector<CFileBlock> blocks_of(const CFile &file);

// (element ID, segment-relative position) of every Seek of a SeekHead that
// holds both, in file order.
std::vector<std::pair<uint32_t, uint64_t>> seek_entries(const CElement &seek_head);

// "1A 45 DF A3": upper-case hex bytes separated by single spaces.
std::string hex(const uint8_t *bytes, size_t size);
std::string hex(const std::vector<uint8_t> &bytes);
// Parses hex digit pairs, ignoring whitespace; throws std::invalid_argument on anything else.
std::vector<uint8_t> unhex(const std::string &text);

} // namespace readback

#endif
