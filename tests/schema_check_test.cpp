// The schema check of the test support on small files made by hand: a
// sound Matroska and a sound WebM file pass, and each fault put into one
// is found, with its kind and the path of the element it is about.
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/language_tags.h"
#include "tests/support/schema_check.h"

namespace {

using Bytes = std::vector<uint8_t>;
using schema::CFault;
using schema::EFault;

// The ID constants already hold their EBML length marker, so the bytes to write are the value
// without its leading zero bytes: 0x4286 becomes 42 86, 0xA3 stays one byte, and 0x1A45DFA3 takes
// all four.
Bytes id_bytes(uint32_t id)
{
    Bytes bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Once a first byte is in, later ones are kept even when zero. An ID of 0 would give no
        // bytes at all.
        if (!bytes.empty() || (id >> shift) != 0) {
            bytes.push_back(static_cast<uint8_t>(id >> shift));
        }
    }
    return bytes;
}

// An 8-byte size field: any payload fits.
Bytes size_bytes(uint64_t size)
{
    // The marker byte 0x01 leaves 56 bits for the value, written below as seven bytes with the
    // highest first: a size of 5 is 01 00 00 00 00 00 00 05.
    Bytes bytes = {0x01};
    for (int shift = 48; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(size >> shift));
    }
    return bytes;
}

// The size counts the payload alone, not the ID or the size field, so a one-byte ID with five
// payload bytes makes 1 + 8 + 5 = 14 bytes.
Bytes element(uint32_t id, const Bytes &payload)
{
    Bytes bytes = id_bytes(id);
    const Bytes size = size_bytes(payload.size());
    bytes.insert(bytes.end(), size.begin(), size.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The children must be finished elements; they are joined in the order given. An empty child adds
// nothing, which is how file_of leaves out optional elements, and an empty list gives an element
// of size 0.
Bytes master(uint32_t id, std::initializer_list<Bytes> children)
{
    Bytes payload;
    for (const Bytes &child : children) {
        payload.insert(payload.end(), child.begin(), child.end());
    }
    return element(id, payload);
}

// The fewest bytes that hold the value (one for 0).
Bytes uint_el(uint32_t id, uint64_t value)
{
    Bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8) {
        // The test for shift 0 forces out the last byte, so 0 is written as 00 and not as an empty
        // payload. 1000000 comes out as 0F 42 40.
        if (!payload.empty() || (value >> shift) != 0 || shift == 0) {
            payload.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return element(id, payload);
}

// Always writes the 8-byte form, highest byte first whatever the byte order of the machine:
// 48000.0 becomes 40 E7 70 00 00 00 00 00.
Bytes float_el(uint32_t id, double value)
{
    uint64_t bits = 0;
    // Copying the bits avoids reading a double through an integer pointer, which the language does
    // not allow.
    std::memcpy(&bits, &value, sizeof bits);
    Bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8) {
        payload.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return element(id, payload);
}

// The bytes go in unchanged and without a terminator, so a case can store text that is not valid
// UTF-8.
Bytes text_el(uint32_t id, const std::string &text)
{
    return element(id, Bytes(text.begin(), text.end()));
}

// Joins siblings without a header around them, where master would wrap them in a parent. Use it to
// put several elements into one field of CParts.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes &part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// The parts of a small file, each replaceable by a case.
struct CParts {
    std::string doc_type = "matroska";
    // Must not be below read_version. The default of 4 also admits CodecDelay and SeekPreRoll,
    // which file_of writes into every file.
    uint64_t version = 4;
    uint64_t read_version = 2;
    // Like the other extra fields, holds whole encoded elements, and when empty leaves the file as
    // it was.
    Bytes info_extra;     // more children of Info
    Bytes entry_extra;    // more children of the TrackEntry
    // Written into the TrackEntry as it stands, so a case may put another element here, as
    // PixelHeightZero does with a Video.
    Bytes audio;          // the TrackEntry's Audio element
    Bytes segment_extra;  // more children of the Segment, after the cluster
    Bytes cluster;        // the Cluster
    // When false the element is left out, and a case can supply its own through info_extra without
    // making a second one.
    bool with_uid = true; // Info holds a SegmentUUID
    bool with_track_number = true;
    std::string language = "eng";
    double duration = 40.0;
    uint64_t track_type = 2;
};

// The sound starting point that the cases alter. audio and cluster have no defaults in CParts, so
// a bare CParts would lack both.
CParts matroska_parts()
{
    CParts parts;
    parts.audio = master(0xE1, {float_el(0xB5, 48000.0), uint_el(0x9F, 2)});
    // The block begins with 0x81, track number 1 in EBML's variable-length form, which agrees with
    // the TrackNumber that file_of writes.
    parts.cluster = master(0x1F43B675, {uint_el(0xE7, 0), element(0xA3, {0x81, 0, 0, 0x80, 0xAA})});
    return parts;
}

// Changing the DocType is not enough: a SegmentUUID in a WebM file is itself a fault, as
// WebmWithSegmentUid expects, so it has to go too.
CParts webm_parts()
{
    CParts parts = matroska_parts();
    parts.doc_type = "webm";
    parts.with_uid = false;
    return parts;
}

// Builds from the inside out, because a parent's size is known only when its children are
// complete. All sizes therefore stay right when a case swaps a part, and the fault lies in the
// content; only raw bytes, as in CutShort, break the structure.
Bytes file_of(const CParts &parts)
{
    const Bytes head =
        master(0x1A45DFA3, {uint_el(0x4286, 1), uint_el(0x42F7, 1), uint_el(0x42F2, 4),
                            uint_el(0x42F3, 8), text_el(0x4282, parts.doc_type),
                            uint_el(0x4287, parts.version), uint_el(0x4285, parts.read_version)});
    // The filler is not zero because an all-zero UUID is a range fault, the one SegmentUidZero
    // looks for.
    const Bytes uid = parts.with_uid ? element(0x73A4, Bytes(16, 0x5A)) : Bytes();
    const Bytes info = master(
        0x1549A966, {uint_el(0x2AD7B1, 1000000), text_el(0x4D80, "hand"), text_el(0x5741, "hand"),
                     float_el(0x4489, parts.duration), uid, parts.info_extra});
    const Bytes number = parts.with_track_number ? uint_el(0xD7, 1) : Bytes();
    // CodecDelay (0x56AA) and SeekPreRoll (0x56BB) are written for every version, so lowering the
    // version to 2 is enough to make both faulty. The extra children come last, so a repeated
    // element follows the sound one.
    const Bytes entry = master(0xAE, {number, uint_el(0x73C5, 1), uint_el(0x83, parts.track_type),
                                      text_el(0x86, "A_OPUS"), text_el(0x22B59C, parts.language),
                                      uint_el(0x56AA, 6500000), uint_el(0x56BB, 80000000),
                                      parts.audio, parts.entry_extra});
    const Bytes tracks = master(0x1654AE6B, {entry});
    // segment_extra comes last, so a second Tracks put there follows the sound one.
    const Bytes segment = master(0x18538067, {info, tracks, parts.cluster, parts.segment_extra});
    return cat({head, segment});
}

std::vector<CFault> faults_of(const CParts &parts)
{
    return schema::check(file_of(parts));
}

// One row of the table: how to make the file, and the fault that the check must report for it.
struct CCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    std::function<CParts()> parts;
    EFault kind;
    // Names run from the root, and a number in brackets counts from 1 among siblings of the same
    // name. A missing child has no place of its own, so these rows name its parent.
    const char *path;
};

const char *const kAudio = "\\Segment\\Tracks\\TrackEntry[1]\\Audio";
const char *const kEntry = "\\Segment\\Tracks\\TrackEntry[1]";

// Makes exactly one Chapters with one EditionEntry, so the paths of the chapter cases all run
// through EditionEntry[1].
Bytes chapters(std::initializer_list<Bytes> edition_children)
{
    return master(0x1043A770, {master(0x45B9, edition_children)});
}

// Always writes a ChapterUID and a start time of 0, then the further children, which may be atoms
// themselves. A uid of 0 is still written, as a present but bad value; an atom with no UID has to
// be put together by hand.
Bytes atom(uint64_t uid, std::initializer_list<Bytes> more = {})
{
    Bytes children = cat({uint_el(0x73C4, uid), uint_el(0x91, 0)});
    for (const Bytes &child : more) {
        children.insert(children.end(), child.begin(), child.end());
    }
    return element(0xB6, children);
}

const std::vector<CCase> &cases()
{
    // A local static is built on the first call and lives until the program ends, so the returned
    // reference stays valid. Each row starts from a sound file and changes just what it needs for
    // its fault.
    static const std::vector<CCase> rows = {
        {"ChannelsZero",
         [] {
             CParts p = matroska_parts();
             // The whole Audio element is replaced, so the sound sampling rate has to be written
             // again beside the bad Channels.
             p.audio = master(0xE1, {float_el(0xB5, 48000.0), uint_el(0x9F, 0)});
             return p;
         },
         EFault::range, "\\Segment\\Tracks\\TrackEntry[1]\\Audio\\Channels"},
        {"SamplingFrequencyNegative",
         [] {
             CParts p = matroska_parts();
             p.audio = master(0xE1, {float_el(0xB5, -8000.0), uint_el(0x9F, 2)});
             return p;
         },
         EFault::range, "\\Segment\\Tracks\\TrackEntry[1]\\Audio\\SamplingFrequency"},
        {"PixelHeightZero",
         [] {
             CParts p = matroska_parts();
             p.audio = master(0xE0, {uint_el(0xB0, 320), uint_el(0xBA, 0)});
             return p;
         },
         EFault::range, "\\Segment\\Tracks\\TrackEntry[1]\\Video\\PixelHeight"},
        {"LanguageNotPrintable",
         [] {
             CParts p = matroska_parts();
             // These are the UTF-8 bytes of an accented e, then "ng". The text is valid UTF-8 but
             // not printable ASCII, so the wanted kind is type, not language.
             p.language = "\xC3\xA9ng";
             return p;
         },
         EFault::type, "\\Segment\\Tracks\\TrackEntry[1]\\Language"},
        {"LanguageNotIso639_2",
         [] {
             CParts p = matroska_parts();
             // Three lower-case letters have the right shape, so only a look at the list of codes
             // can reject this.
             p.language = "xyz";
             return p;
         },
         EFault::language, "\\Segment\\Tracks\\TrackEntry[1]\\Language"},
        {"SecondCodecId",
         [] {
             CParts p = matroska_parts();
             // file_of already writes one CodecID, so this is the second in the same TrackEntry.
             p.entry_extra = text_el(0x86, "A_OPUS");
             return p;
         },
         EFault::occurs, "\\Segment\\Tracks\\TrackEntry[1]\\CodecID"},
        {"LanguageBcp47Malformed",
         [] {
             CParts p = matroska_parts();
             // The hyphen at the end leaves an empty subtag.
             p.entry_extra = text_el(0x22B59D, "english-");
             return p;
         },
         EFault::language, "\\Segment\\Tracks\\TrackEntry[1]\\LanguageBCP47"},
        {"LanguageBcp47InVersion2",
         [] {
             CParts p = matroska_parts();
             // Version 2 still equals the default read_version, so the head stays sound. The tag
             // below is well formed, so the element is wrong for its version alone.
             p.version = 2;
             p.entry_extra = text_el(0x22B59D, "en-US");
             return p;
         },
         EFault::version, "\\Segment\\Tracks\\TrackEntry[1]\\LanguageBCP47"},
        {"CodecDelayInVersion2",
         [] {
             CParts p = matroska_parts();
             p.version = 2;
             return p;
         },
         EFault::version, "\\Segment\\Tracks\\TrackEntry[1]\\CodecDelay"},
        {"MinCacheInNoVersion",
         [] {
             CParts p = matroska_parts();
             // The version stays at 4 here: the fault is wanted even in the newest version these
             // files use.
             p.entry_extra = uint_el(0x6DE7, 0);
             return p;
         },
         EFault::version, "\\Segment\\Tracks\\TrackEntry[1]\\MinCache"},
        {"SegmentUidZero",
         [] {
             CParts p = matroska_parts();
             // Without this the file would hold two SegmentUUIDs, the sound one and the zero one.
             p.with_uid = false;
             p.info_extra = element(0x73A4, Bytes(16, 0));
             return p;
         },
         EFault::range, "\\Segment\\Info\\SegmentUUID"},
        {"DurationZero",
         [] {
             CParts p = matroska_parts();
             p.duration = 0.0;
             return p;
         },
         EFault::range, "\\Segment\\Info\\Duration"},
        {"TrackNumberMissing",
         [] {
             CParts p = matroska_parts();
             p.with_track_number = false;
             return p;
         },
         EFault::missing, kEntry},
        {"FlagDefaultTwo",
         [] {
             CParts p = matroska_parts();
             p.entry_extra = uint_el(0x88, 2);
             return p;
         },
         EFault::range, "\\Segment\\Tracks\\TrackEntry[1]\\FlagDefault"},
        {"TrackTypeUnknown",
         [] {
             CParts p = matroska_parts();
             p.track_type = 4;
             return p;
         },
         EFault::range, "\\Segment\\Tracks\\TrackEntry[1]\\TrackType"},
        {"ClusterWithoutTimestamp",
         [] {
             CParts p = matroska_parts();
             // The same block as in matroska_parts, with the timestamp left out.
             p.cluster = master(0x1F43B675, {element(0xA3, {0x81, 0, 0, 0x80, 0xAA})});
             return p;
         },
         EFault::missing, "\\Segment\\Cluster[1]"},
        {"TracksWithoutEntry",
         [] {
             CParts p = matroska_parts();
             // A second, empty Tracks beside the sound one. The path carries no number, so it does
             // not tell the two apart.
             p.segment_extra = master(0x1654AE6B, {});
             return p;
         },
         EFault::missing, "\\Segment\\Tracks"},
        {"SeekOutsideSeekHead",
         [] {
             CParts p = matroska_parts();
             p.segment_extra =
                 master(0x4DBB, {element(0x53AB, {0x15, 0x49, 0xA9, 0x66}), uint_el(0x53AC, 0)});
             return p;
         },
         EFault::unknown, "\\Segment\\Seek"},
        {"ElementOfNoKind",
         [] {
             CParts p = matroska_parts();
             p.audio =
                 master(0xE1, {float_el(0xB5, 48000.0), uint_el(0x9F, 2), uint_el(0x7D7B, 1)});
             return p;
         },
         EFault::unknown, "\\Segment\\Tracks\\TrackEntry[1]\\Audio\\0x7D7B"},
        {"SeekIdOfThreeBytes",
         [] {
             CParts p = matroska_parts();
             p.segment_extra = master(
                 0x114D9B74,
                 {master(0x4DBB, {element(0x53AB, {0x49, 0xA9, 0x66}), uint_el(0x53AC, 0)})});
             return p;
         },
         EFault::range, "\\Segment\\SeekHead[1]\\Seek[1]\\SeekID"},
        {"ThreeSeekHeads",
         [] {
             CParts p = matroska_parts();
             const Bytes seek_head = master(
                 0x114D9B74,
                 {master(0x4DBB, {element(0x53AB, {0x15, 0x49, 0xA9, 0x66}), uint_el(0x53AC, 0)})});
             // The same SeekHead three times; the fault is wanted at the third.
             p.segment_extra = cat({seek_head, seek_head, seek_head});
             return p;
         },
         EFault::occurs, "\\Segment\\SeekHead[3]"},
        {"TitleNotUtf8",
         [] {
             CParts p = matroska_parts();
             // ED A0 80 follows the bit pattern of a three-byte sequence but stands for U+D800,
             // which UTF-8 does not allow.
             p.info_extra = text_el(0x7BA9, "caf\xED\xA0\x80"); // a surrogate
             return p;
         },
         EFault::type, "\\Segment\\Info\\Title"},
        {"ReadVersionAboveVersion",
         [] {
             CParts p = matroska_parts();
             // One above the default version of 4. The fault is in the relation of two children,
             // so the path names the EBML head itself.
             p.read_version = 5;
             return p;
         },
         EFault::head, "\\EBML"},
        {"DocTypeOfNoKind",
         [] {
             CParts p = matroska_parts();
             p.doc_type = "mkv";
             return p;
         },
         EFault::head, "\\EBML\\DocType"},
        {"NestedAtomWithoutUid",
         [] {
             CParts p = matroska_parts();
             // The outer atom is complete and the inner one has only a start time, so the wanted
             // path ends at the inner atom.
             p.segment_extra = chapters({element(0xB6, cat({uint_el(0x73C4, 1), uint_el(0x91, 0),
                                                            element(0xB6, uint_el(0x91, 5))}))});
             return p;
         },
         EFault::missing, "\\Segment\\Chapters\\EditionEntry[1]\\ChapterAtom[1]\\ChapterAtom[1]"},
        {"ChapterUidZero",
         [] {
             CParts p = matroska_parts();
             p.segment_extra = chapters({atom(0)});
             return p;
         },
         EFault::range, "\\Segment\\Chapters\\EditionEntry[1]\\ChapterAtom[1]\\ChapterUID"},
        {"ChapLanguageNotIso639_2",
         [] {
             CParts p = matroska_parts();
             // "en" is a good BCP 47 tag, but this element needs a three-letter code.
             p.segment_extra = chapters(
                 {atom(1, {master(0x80, {text_el(0x85, "Intro"), text_el(0x437C, "en")})})});
             return p;
         },
         EFault::language,
         "\\Segment\\Chapters\\EditionEntry[1]\\ChapterAtom[1]\\ChapterDisplay[1]\\ChapLanguage["
         "1]"},
        {"WebmWithSegmentUid",
         [] {
             CParts p = webm_parts();
             p.with_uid = true;
             return p;
         },
         EFault::webm, "\\Segment\\Info\\SegmentUUID"},
        {"WebmWithEditionUid",
         [] {
             CParts p = webm_parts();
             p.segment_extra = chapters({uint_el(0x45BC, 7), atom(1)});
             return p;
         },
         EFault::webm, "\\Segment\\Chapters\\EditionEntry[1]\\EditionUID"},
        {"WebmWithChapterFlag",
         [] {
             CParts p = webm_parts();
             // The value is 0, so the fault is that the element is there at all, not what it says.
             // MaxBlockAdditionID below works the same way.
             p.segment_extra = chapters({atom(1, {uint_el(0x98, 0)})});
             return p;
         },
         EFault::webm, "\\Segment\\Chapters\\EditionEntry[1]\\ChapterAtom[1]\\ChapterFlagHidden"},
        {"WebmWithAttachments",
         [] {
             CParts p = webm_parts();
             // The attached file has its name, type, data and UID, so the fault is about
             // Attachments as such and not about a child it lacks.
             p.segment_extra = master(
                 0x1941A469, {master(0x61A7, {text_el(0x466E, "a.ttf"), text_el(0x4660, "font/ttf"),
                                              element(0x465C, {1, 2}), uint_el(0x46AE, 9)})});
             return p;
         },
         EFault::webm, "\\Segment\\Attachments"},
        {"WebmWithMaxBlockAdditionId",
         [] {
             CParts p = webm_parts();
             p.entry_extra = uint_el(0x55EE, 0);
             return p;
         },
         EFault::webm, "\\Segment\\Tracks\\TrackEntry[1]\\MaxBlockAdditionID"},
        {"CutShort",
         [] {
             CParts p = matroska_parts();
             // A Cluster ID and then the size byte 0x88, which announces 8 bytes where none
             // follow. The Segment's own size counts only these five bytes, so the child runs past
             // the end of both its parent and the file.
             p.segment_extra = Bytes{0x1F, 0x43, 0xB6, 0x75, 0x88};
             return p;
         },
         EFault::unreadable, ""},
    };
    return rows;
}

class SchemaCheckFinds : public testing::TestWithParam<CCase> {};

TEST_P(SchemaCheckFinds, TheFaultAndItsPath)
{
    const CCase &row = GetParam();
    const std::vector<CFault> faults = faults_of(row.parts());
    // One fault must match in both kind and path; others may stand beside it.
    // LanguageBcp47InVersion2, for one, also has a CodecDelay too new for its version.
    const bool found = std::any_of(faults.begin(), faults.end(), [&](const CFault &fault) {
        return fault.kind == row.kind && fault.path == row.path;
    });
    EXPECT_TRUE(found) << "wanted " << schema::fault_name(row.kind) << " at " << row.path
                       << "; found:\n"
                       << schema::describe(faults);
}

// Naming the tests after their rows, not their index, keeps a filter on one case valid when rows
// are added.
INSTANTIATE_TEST_SUITE_P(HandMadeFiles, SchemaCheckFinds, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CCase> &row) {
                             return std::string(row.param.name);
                         });

TEST(SchemaCheck, SoundFilesPass)
{
    for (const CParts &parts : {matroska_parts(), webm_parts()}) {
        SCOPED_TRACE(parts.doc_type);
        CParts with_chapters = parts;
        // Adds a chapter with a display and a nested atom, so the recursion into atoms is also
        // tried on sound input, for both document types.
        with_chapters.segment_extra = chapters(
            {atom(1, {master(0x80, {text_el(0x85, "Intro"), text_el(0x437C, "eng")}), atom(2)})});
        for (const CParts &sound : {parts, with_chapters}) {
            const std::vector<CFault> faults = faults_of(sound);
            EXPECT_TRUE(faults.empty()) << schema::describe(faults);
        }
    }
}

// Each fault is reported on its own, with the element's position.
TEST(SchemaCheck, ReportsEveryFaultWithItsPosition)
{
    CParts parts = matroska_parts();
    // Gives two version faults, CodecDelay and SeekPreRoll; the Audio below adds two range faults,
    // which makes the four counted further down.
    parts.version = 2;
    parts.audio = master(0xE1, {float_el(0xB5, 0.0), uint_el(0x9F, 0)});
    const Bytes bytes = file_of(parts);
    const std::vector<CFault> faults = schema::check(bytes);
    // Stops the test on a wrong count, since the choice of ID in the loop knows only these four
    // faults.
    ASSERT_EQ(faults.size(), 4u) << schema::describe(
        faults); // CodecDelay, SeekPreRoll, rate, channels
    for (const CFault &fault : faults) {
        // Must hold before the position is used as an offset into the bytes below.
        ASSERT_LT(fault.position, bytes.size());
        // Picks the ID that should stand at the reported position, first by kind and then by path.
        // The position is thus that of the element's first ID byte, not of its payload.
        const Bytes id =
            fault.kind == EFault::version
                ? (fault.path == std::string(kEntry) + "\\CodecDelay" ? Bytes{0x56, 0xAA}
                                                                      : Bytes{0x56, 0xBB})
                : (fault.path == std::string(kAudio) + "\\Channels" ? Bytes{0x9F} : Bytes{0xB5});
        EXPECT_TRUE(std::equal(id.begin(), id.end(), bytes.begin() + fault.position))
            << schema::describe(fault);
    }
}

TEST(LanguageTags, Iso639_2CodesFromTheSystemList)
{
    // "ger" and "deu", like "fre" and "fra", are the two codes of one language, and both count.
    // "qaa" and "qtz" are the ends of the range kept for local use.
    for (const char *code :
         {"eng", "ger", "deu", "fre", "fra", "und", "mul", "zxx", "qaa", "qtz"}) {
        EXPECT_TRUE(schema::is_iso639_2(code)) << code;
    }
    // "qua" lies just outside the local range, as u comes after t. The match is on the whole
    // string and on case, so "ENG" and "eng " with its space fail.
    for (const char *code : {"", "en", "ENG", "xyz", "qua", "english", "en-US", "eng "}) {
        EXPECT_FALSE(schema::is_iso639_2(code)) << code;
    }
}

TEST(LanguageTags, Bcp47Grammar)
{
    // "i-klingon" and "sgn-BE-FR" do not fit the regular pattern and are valid only as listed old
    // tags. In "en-a-bbb-x-a-ccc" the second "a" follows "x" and so is private text, not a
    // repeated extension.
    for (const char *tag : {"en", "en-US", "zh-Hant-TW", "de-CH-1996", "sgn-BE-FR", "x-private",
                            "es-419", "sl-rozaj-biske", "en-a-bbb-x-a-ccc", "i-klingon", "gsw"}) {
        EXPECT_TRUE(schema::is_bcp47(tag)) << tag;
    }
    // "de-a" opens an extension with nothing in it, and "a-DE" has a single letter where the
    // language belongs.
    for (const char *tag :
         {"", "e", "en_US", "english-", "123", "en--US", "en-US-", "de-a", "a-DE", "ünd"}) {
        EXPECT_FALSE(schema::is_bcp47(tag)) << tag;
    }
}

} // namespace
