/*
 * Walks the start of a Matroska or WebM stream in file order and gathers what it says into one
 * CMatroskaHead, which the readers fill by reference. After the EBML header and the start of the
 * segment, read_matroska_head steps from child to child by size and hands them to
 * read_segment_child, until a cluster, the end, or damage behind the track list stops it. Payloads
 * are fetched whole through payload_of and taken apart by nested CEbmlChildren walks; the file
 * offset travels down with them so that errors can name the byte. Ids without a reader are passed
 * over.
 */
#include "tools/mkvmux/inputs/matroska_head.h"

#include <algorithm>
#include <cmath>

#include "tools/mkvmux/inputs/source_bytes.h"
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"
#include "tools/mkvmux/inputs/parsers/matroska_ids.h"
#include "tools/mkvmux/media_time.h"

namespace {

constexpr uint64_t kContentCompression = 0; // ContentEncodingType
constexpr uint64_t kHeaderStripping = 3;    // ContentCompAlgo
constexpr uint64_t kZlib = 0;
constexpr int64_t kNanosecondsPerMs = 1000000;
// A head element larger than this is taken for damage.
constexpr uint64_t kMaxHeadElementSize = uint64_t{1} << 31;

std::string at_byte(uint64_t offset)
{
    return " at byte " + std::to_string(offset);
}

// The head at offset; throws when there is none.
CEbmlElement head_at(IByteSource &source, uint64_t offset, const char *what)
{
    CEbmlElement element;
    const CByteView bytes = source_bytes(source, offset, kEbmlMaxHeadSize);
    // needs_more means the bytes ran out inside a head, so the message speaks of a cut file;
    // invalid leaves the switch for the message that no element starts here.
    switch (read_ebml_head(bytes, offset, element)) {
    case EEbmlHead::ok:
        return element;
    case EEbmlHead::needs_more:
        throw CInputError(std::string("the file is cut short") + at_byte(offset) + ", within " +
                          what);
    case EEbmlHead::invalid:
        break;
    }
    throw CInputError(std::string("no EBML element") + at_byte(offset) + " (in " + what + ")");
}

// The payload of a head element, held whole.
CByteView payload_of(IByteSource &source, const CEbmlElement &element, const char *what)
{
    // Tested before the cast to size_t and before the bytes are asked for, so a damaged size does
    // not become a huge request. The limit is 2^31 = 2147483648 bytes, which itself still passes.
    if (element.unknown_size() || element.size > kMaxHeadElementSize) {
        throw CInputError(std::string(what) + at_byte(element.offset) + " has no usable size");
    }
    const CByteView data =
        source_bytes(source, element.data_offset(), static_cast<size_t>(element.size));
    // source_bytes may give back less than was asked for; with this test the callers get the
    // complete payload or an exception.
    if (data.size() < element.size) {
        throw CInputError(std::string("the file is cut short within ") + what +
                          at_byte(element.offset));
    }
    return data;
}

// The strict reading of an integer: a payload that ebml_uint refuses ends the reading of the head,
// with its length and its element's offset in the message.
uint64_t uint_of(CByteView data, const CEbmlElement &element)
{
    uint64_t value = 0;
    if (!ebml_uint(data, value)) {
        throw CInputError("an integer element of " + std::to_string(data.size()) + " bytes" +
                          at_byte(element.offset));
    }
    return value;
}

// Does not judge the number itself; read_info and read_entry_field test Duration and
// TrackTimestampScale for NaN, infinity and sign after the call.
double float_of(CByteView data, const CEbmlElement &element)
{
    double value = 0.0;
    if (!ebml_float(data, value)) {
        throw CInputError("a float element of " + std::to_string(data.size()) + " bytes" +
                          at_byte(element.offset));
    }
    return value;
}

// Insists on an EBML header at byte 0 and, through payload_of, on a known size for it;
// read_matroska_head relies on both when it steps over the header.
std::string read_doc_type(IByteSource &source)
{
    const CEbmlElement ebml = head_at(source, 0, "the EBML header");
    if (ebml.id != mkv::kEbml) {
        throw CInputError("not a Matroska or WebM file (it does not begin with an EBML header)");
    }
    CEbmlChildren children(payload_of(source, ebml, "the EBML header"), ebml.data_offset());
    CEbmlElement child;
    CByteView data;
    // Stays in force when the header has no DocType child, so such a file is read as Matroska.
    std::string doc_type = "matroska";
    while (children.next(child, data)) {
        if (child.id == mkv::kDocType) {
            doc_type = ebml_string(data);
        }
    }
    if (doc_type != "matroska" && doc_type != "webm") {
        throw CInputError("an EBML file of type \"" + doc_type + "\", not Matroska or WebM");
    }
    return doc_type;
}

void read_info(CByteView payload, uint64_t offset, CMatroskaHead &head)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        if (child.id == mkv::kTimestampScale) {
            head.timestamp_scale_ns = uint_of(data, child);
            // Times in the file are multiples of this scale, so 0 would collapse them to nothing.
            // When the element is absent, the default of 1000000 ns, or 1 ms a unit, stays.
            if (head.timestamp_scale_ns == 0) {
                throw CInputError("a TimestampScale of 0" + at_byte(child.offset));
            }
        } else if (child.id == mkv::kDuration) {
            const double duration = float_of(data, child);
            // NaN, infinities and negative lengths become -1.0, the mark for no duration, so a
            // user of the head needs to test no more than duration >= 0.
            head.duration = std::isfinite(duration) && duration >= 0 ? duration : -1.0;
        } else if (child.id == mkv::kTitle) {
            head.title = ebml_string(data);
        }
    }
}

// Elements that are absent leave the defaults of CMatroskaTrackEntry in place, and one given twice
// leaves its last value.
void read_video(CByteView payload, uint64_t offset, CMatroskaTrackEntry &entry)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        switch (child.id) {
        case mkv::kPixelWidth:
            entry.pixel_width = uint_of(data, child);
            break;
        case mkv::kPixelHeight:
            entry.pixel_height = uint_of(data, child);
            break;
        case mkv::kDisplayWidth:
            entry.display_width = uint_of(data, child);
            break;
        case mkv::kDisplayHeight:
            entry.display_height = uint_of(data, child);
            break;
        case mkv::kDisplayUnit:
            entry.display_unit = uint_of(data, child);
            break;
        case mkv::kFlagInterlaced:
            // Not a plain flag: in Matroska 2 stands for progressive and 0 for undetermined, so
            // the nonzero test of the track flags would be wrong here.
            entry.interlaced = uint_of(data, child) == 1;
            break;
        case mkv::kColour:
            entry.colour = ebml_bytes(data);
            break;
        default:
            break;
        }
    }
}

void read_audio(CByteView payload, uint64_t offset, CMatroskaTrackEntry &entry)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        switch (child.id) {
        case mkv::kSamplingFrequency:
            entry.sampling_frequency = float_of(data, child);
            break;
        case mkv::kOutputSamplingFrequency:
            entry.output_sampling_frequency = float_of(data, child);
            break;
        case mkv::kChannels:
            entry.channels = uint_of(data, child);
            break;
        case mkv::kBitDepth:
            entry.bit_depth = uint_of(data, child);
            break;
        default:
            break;
        }
    }
}

// Turns one ContentEncoding into either a prefix to put back in front of the frames or a reason
// why the track cannot be used. The decision waits until the loop is done, since it needs the
// type, the algorithm and the settings together.
void read_encoding(CByteView payload, uint64_t offset, CMatroskaTrackEntry &entry)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    // These hold when the elements are absent, as Matroska lets a writer omit defaults: an
    // encoding that states neither counts as zlib compression.
    uint64_t type = kContentCompression;
    uint64_t algorithm = kZlib;
    std::vector<uint8_t> settings;
    while (children.next(child, data)) {
        if (child.id == mkv::kContentEncodingType) {
            type = uint_of(data, child);
        } else if (child.id == mkv::kContentCompression) {
            CEbmlChildren compression(data, child.data_offset());
            CEbmlElement field;
            CByteView value;
            while (compression.next(field, value)) {
                if (field.id == mkv::kContentCompAlgo) {
                    algorithm = uint_of(value, field);
                } else if (field.id == mkv::kContentCompSettings) {
                    settings = ebml_bytes(value);
                }
            }
        }
    }
    // The type is judged first, because with encryption the algorithm is just the default from
    // above. A reason set here is not cleared by a later header stripping, so one encoding that
    // cannot be undone marks the whole track.
    if (type != kContentCompression) {
        entry.unsupported_encoding = "encrypted";
    } else if (algorithm != kHeaderStripping) {
        entry.unsupported_encoding = algorithm == kZlib ? "zlib-compressed" : "compressed";
    } else {
        entry.stripped_header.insert(entry.stripped_header.begin(), settings.begin(),
                                     settings.end());
    }
}

void read_encodings(CByteView payload, uint64_t offset, CMatroskaTrackEntry &entry)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        if (child.id == mkv::kContentEncoding) {
            read_encoding(data, child.data_offset(), entry);
        }
    }
}

// Handles one child of a TrackEntry independently of the others, so their order does not matter.
// Nested lists go on to their own readers with the file offset of their first payload byte.
void read_entry_field(const CEbmlElement &child, CByteView data, CMatroskaTrackEntry &entry)
{
    switch (child.id) {
    case mkv::kTrackNumber:
        entry.number = uint_of(data, child);
        break;
    case mkv::kTrackUid:
        entry.uid = uint_of(data, child);
        break;
    case mkv::kTrackType:
        entry.type = uint_of(data, child);
        break;
    case mkv::kFlagEnabled:
        entry.flag_enabled = uint_of(data, child) != 0;
        break;
    case mkv::kFlagDefault:
        entry.flag_default = uint_of(data, child) != 0;
        break;
    case mkv::kFlagForced:
        entry.flag_forced = uint_of(data, child) != 0;
        break;
    case mkv::kDefaultDuration:
        entry.default_duration_ns = uint_of(data, child);
        break;
    case mkv::kTrackTimestampScale: {
        const double scale = float_of(data, child);
        // This is a factor on the track's times, so an unusable value falls back to 1.0, which
        // changes nothing, instead of rejecting the file as a TimestampScale of 0 does.
        entry.track_timestamp_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
        break;
    }
    case mkv::kName:
        entry.name = ebml_string(data);
        break;
    case mkv::kLanguage:
        entry.language = ebml_string(data);
        break;
    case mkv::kCodecId:
        entry.codec_id = ebml_string(data);
        break;
    case mkv::kCodecPrivate:
        entry.codec_private = ebml_bytes(data);
        break;
    case mkv::kCodecDelay:
        entry.codec_delay_ns = uint_of(data, child);
        break;
    case mkv::kSeekPreRoll:
        entry.seek_preroll_ns = uint_of(data, child);
        break;
    case mkv::kVideo:
        read_video(data, child.data_offset(), entry);
        break;
    case mkv::kAudio:
        read_audio(data, child.data_offset(), entry);
        break;
    case mkv::kContentEncodings:
        read_encodings(data, child.data_offset(), entry);
        break;
    default:
        break;
    }
}

void read_tracks(CByteView payload, uint64_t offset, CMatroskaHead &head)
{
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        if (child.id != mkv::kTrackEntry) {
            continue;
        }
        CMatroskaTrackEntry entry;
        CEbmlChildren fields(data, child.data_offset());
        CEbmlElement field;
        CByteView value;
        while (fields.next(field, value)) {
            read_entry_field(field, value, entry);
        }
        // Blocks name their track by this number. 0 is what an entry without the element keeps, so
        // a stated 0 is refused as well.
        if (entry.number == 0) {
            throw CInputError("a track entry without a track number" + at_byte(child.offset));
        }
        // head.tracks also holds the entries of an earlier Tracks element, so the numbers stay
        // unique across the whole head.
        for (const CMatroskaTrackEntry &other : head.tracks) {
            if (other.number == entry.number) {
                throw CInputError("two track entries with track number " +
                                  std::to_string(entry.number) + at_byte(child.offset));
            }
        }
        head.tracks.push_back(std::move(entry));
    }
    // The loop ends the same way at the end of the list and where the walker gives up; ok() tells
    // the two apart. A list cut short unnoticed would lose tracks, so here it is an error.
    if (!children.ok()) {
        throw CInputError("the track list is damaged" + at_byte(offset));
    }
}

// A chapter atom of the first edition; false when it is not shown.
bool read_atom(CByteView payload, uint64_t offset, CChapter &chapter, size_t &nested)
{
    CEbmlChildren fields(payload, offset);
    CEbmlElement field;
    CByteView value;
    bool hidden = false;
    bool titled = false;
    while (fields.next(field, value)) {
        if (field.id == mkv::kChapterTimeStart) {
            const uint64_t start = uint_of(value, field);
            // Clamped while still unsigned: a start of 2^63 or more would turn negative in the
            // cast. After the clamp the rounded result is at most kMaxTimestampMs.
            chapter.start_ms = nanoseconds_to_ms(static_cast<int64_t>(
                std::min<uint64_t>(start, static_cast<uint64_t>(kMaxTimestampMs) *
                                              static_cast<uint64_t>(kNanosecondsPerMs))));
        } else if (field.id == mkv::kChapterFlagHidden) {
            hidden = uint_of(value, field) != 0;
        } else if (field.id == mkv::kChapterAtom) {
            // Counted for the caller's tally but not read, which keeps the chapters a flat list.
            ++nested;
        } else if (field.id == mkv::kChapterDisplay && !titled) {
            // titled is set by a ChapString and not by the display itself, so a display without
            // one leaves the next display its chance. Once there is a title, further displays,
            // such as other languages, are passed over.
            CEbmlChildren display(value, field.data_offset());
            CEbmlElement text;
            CByteView string;
            while (display.next(text, string)) {
                if (text.id == mkv::kChapString) {
                    chapter.title = ebml_string(string);
                    titled = true;
                }
            }
        }
    }
    return !hidden;
}

// Keeps the shown top-level atoms of the first edition and counts the others. Three atoms in the
// first edition, one of them hidden and a shown one holding two nested atoms, then a second
// edition of four plain atoms, give 2 chapters and 1 + 2 + 4 = 7 left out.
void read_chapters(CByteView payload, uint64_t offset, const std::string &source,
                   CMatroskaHead &head)
{
    CEbmlChildren editions(payload, offset);
    CEbmlElement edition;
    CByteView data;
    bool first = true;
    while (editions.next(edition, data)) {
        if (edition.id != mkv::kEditionEntry) {
            continue;
        }
        CEbmlChildren atoms(data, edition.data_offset());
        CEbmlElement atom;
        CByteView atom_data;
        while (atoms.next(atom, atom_data)) {
            if (atom.id != mkv::kChapterAtom) {
                continue;
            }
            CChapter chapter;
            chapter.source = source;
            size_t nested = 0;
            // read_atom has to stand before the test of first: with the operands swapped it would
            // not run for later editions, and their nested atoms would be missing from the count.
            if (read_atom(atom_data, atom.data_offset(), chapter, nested) && first) {
                head.chapters.push_back(chapter);
            } else {
                ++head.chapters_left_out;
            }
            head.chapters_left_out += nested;
        }
        // Reached after an edition without atoms too, so an empty first edition is not replaced by
        // the second.
        first = false;
    }
}

// Stores an attachment with whatever its fields gave; an absent name or absent data stays empty.
// The size limit in payload_of applies to the Attachments element as a whole.
void read_attachments(CByteView payload, uint64_t offset, CMatroskaHead &head)
{
    CEbmlChildren files(payload, offset);
    CEbmlElement file;
    CByteView data;
    while (files.next(file, data)) {
        if (file.id != mkv::kAttachedFile) {
            continue;
        }
        CMatroskaAttachment attachment;
        CEbmlChildren fields(data, file.data_offset());
        CEbmlElement field;
        CByteView value;
        while (fields.next(field, value)) {
            switch (field.id) {
            case mkv::kFileName:
                attachment.name = ebml_string(value);
                break;
            case mkv::kFileMediaType:
                attachment.media_type = ebml_string(value);
                break;
            case mkv::kFileDescription:
                attachment.description = ebml_string(value);
                break;
            case mkv::kFileUid:
                attachment.uid = uint_of(value, field);
                break;
            case mkv::kFileData:
                attachment.data = ebml_bytes(value);
                break;
            default:
                break;
            }
        }
        head.attachments.push_back(std::move(attachment));
    }
}

// A segment child before the first cluster.
void read_segment_child(IByteSource &source, const CEbmlElement &child, CMatroskaHead &head)
{
    // The payload is fetched inside the cases, so for other ids, such as Cues, no bytes are
    // requested here and the size limit does not apply.
    switch (child.id) {
    case mkv::kInfo:
        read_info(payload_of(source, child, "the segment information"), child.data_offset(), head);
        return;
    case mkv::kTracks:
        read_tracks(payload_of(source, child, "the track list"), child.data_offset(), head);
        return;
    case mkv::kChapters:
        read_chapters(payload_of(source, child, "the chapters"), child.data_offset(), source.name(),
                      head);
        return;
    case mkv::kAttachments:
        read_attachments(payload_of(source, child, "the attachments"), child.data_offset(), head);
        return;
    case mkv::kTags: {
        // Fetched first for the checks in payload_of; once they pass, head_size plus the payload's
        // size is the full length of the element, which the next step reads again with its head.
        // Several Tags elements end up one after the other in head.tags, the form
        // read_matroska_tags walks.
        const CByteView payload = payload_of(source, child, "the tags");
        const CByteView whole =
            source_bytes(source, child.offset, child.head_size + payload.size());
        head.tags.insert(head.tags.end(), whole.data(), whole.data() + whole.size());
        return;
    }
    default:
        return;
    }
}

} // namespace

int64_t nanoseconds_to_ms(int64_t ns)
{
    const int64_t half = kNanosecondsPerMs / 2;
    // Integer division cuts toward zero, so the half is added to the magnitude and the sign put
    // back afterwards: 1499999 gives 1, 1500000 gives 2 and -1500000 gives -2. The addition needs
    // ns to lie at least half a millisecond inside the int64_t range.
    return ns >= 0 ? (ns + half) / kNanosecondsPerMs : -((-ns + half) / kNanosecondsPerMs);
}

CMatroskaHead read_matroska_head(IByteSource &source)
{
    CMatroskaHead head;
    head.doc_type = read_doc_type(source);
    uint64_t offset = 0;
    // Read again for its end, which is usable because read_doc_type has already refused a header
    // of unknown size.
    CEbmlElement element = head_at(source, 0, "the EBML header");
    offset = element.end();
    element = head_at(source, offset, "the segment");
    // Steps over padding in front of the segment. A Void of unknown size has no end to step to, so
    // it leaves the loop and fails the Segment test.
    while (element.id == mkv::kVoid && !element.unknown_size()) {
        offset = element.end();
        element = head_at(source, offset, "the segment");
    }
    if (element.id != mkv::kSegment) {
        throw CInputError("no Segment after the EBML header" + at_byte(offset));
    }
    head.segment_data_offset = element.data_offset();
    // With UINT64_MAX this bound does not end the loop below; the end of the source or a cluster
    // does.
    head.segment_end = element.unknown_size() ? UINT64_MAX : element.end();
    bool has_tracks = false;
    offset = element.data_offset();
    while (offset < head.segment_end && !source.ends_at(offset)) {
        CEbmlElement child;
        // Once the tracks are known, a damaged or incomplete element ends the head without an
        // error, so what was read is kept. The look ahead must come before head_at, which would
        // throw on the same bytes. A cluster whose stated size runs past the end of the file stops
        // here too, with the same offset as at the cluster test.
        if (has_tracks &&
            (read_ebml_head(source_bytes(source, offset, kEbmlMaxHeadSize), offset, child) !=
                 EEbmlHead::ok ||
             (!child.unknown_size() && !source.has(child.offset, child.end() - child.offset)))) {
            break; // the cluster reader tells what is wrong there
        }
        child = head_at(source, offset, "the segment's head");
        if (child.id == mkv::kCluster) {
            break;
        }
        // Must follow the cluster test, since a cluster may have an unknown size, as in live
        // streams. For another element there would be no end from which to go on.
        if (child.unknown_size()) {
            throw CInputError("an element of unknown size" + at_byte(offset) +
                              " before the first cluster");
        }
        read_segment_child(source, child, head);
        head.has_cues = head.has_cues || child.id == mkv::kCues;
        has_tracks = has_tracks || child.id == mkv::kTracks;
        offset = child.end();
        // Comes last, when read_segment_child has taken what it needs from the child and offset
        // has moved past it.
        source.release(offset);
    }
    if (!has_tracks) {
        throw CInputError(source.ends_at(offset)
                              ? "the file is cut short" + at_byte(offset) +
                                    ", before its track list"
                              : "no track list before the first cluster" + at_byte(offset) +
                                    " (mkvmux reads Matroska files front to back)");
    }
    // The position of the cluster's head, not of its payload. If the loop stopped for another
    // reason, it is the end reached or the start of the damaged element.
    head.clusters_offset = offset;
    return head;
}
