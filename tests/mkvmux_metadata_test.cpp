// mkvmux's metadata: the file's title and tags (--title, --tag), a track's
// tags from its input's comments (FLAC, Ogg Vorbis and Opus, the ID3v2 tag
// of MP3) and from --tag after it, its name and TITLE kept in agreement,
// and attached files (--attach, --attach-type, --attach-fonts with
// --fonts-dir), with their errors.
#ifndef MKVMUX_NOT_BUILT

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;
using namespace libmatroska;
using readback::CElement;
using readback::id_of;

using CNamedValues = std::vector<std::pair<std::string, std::string>>;

// Mixes UTF-8 sequences of one to four bytes: r takes one, Æ and ø two, the dash and 東京 three per
// character, 🎬 four. A byte lost or a wrong re-encoding anywhere on the way shows up in an
// equality check.
constexpr const char *kWhole = "Ærø – 東京 🎬";
// Must stay the same text as kWhole, since tags written from this one are compared with that one.
// 🎬 lies above U+FFFF and so takes two code units here, a surrogate pair.
const std::u16string kWholeUtf16 = u"Ærø – 東京 🎬";

// ---------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------

// A Vorbis comment list: vendor, count, entries.
Bytes comment_list(const std::vector<std::string> &entries)
{
    Bytes out;
    const std::string vendor = "test vendor";
    // Lengths are 32-bit little-endian and count bytes, not characters, so a non-ASCII entry has a
    // larger length than it has letters.
    put_le32(out, static_cast<uint32_t>(vendor.size()));
    out.insert(out.end(), vendor.begin(), vendor.end());
    put_le32(out, static_cast<uint32_t>(entries.size()));
    for (const std::string &entry : entries) {
        put_le32(out, static_cast<uint32_t>(entry.size()));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    // No framing bit closes the list: an Ogg Vorbis comment packet needs one, a FLAC block does
    // not have it.
    return out;
}

// The sample FLAC file with a VORBIS_COMMENT block (and a PICTURE block)
// behind its STREAMINFO.
Bytes flac_with_comments(const std::vector<std::string> &entries, bool picture = false)
{
    // The "fLaC" marker takes 4 bytes, the block header 4 and the STREAMINFO body 34, so the next
    // block starts at byte 42.
    constexpr size_t kStreamInfoEnd = 4 + 4 + 34;
    Bytes flac = sample_flac();
    // The top bit of a block header's first byte marks the last metadata block. If STREAMINFO
    // carried it, it has to move to the last block added here, or a reader would take the new
    // blocks for audio. If other blocks follow, their own mark stays valid.
    const bool was_last = (flac[4] & 0x80) != 0;
    flac[4] &= 0x7F;
    Bytes blocks;
    const Bytes list = comment_list(entries);
    // Block type 4 is VORBIS_COMMENT. It becomes 0x84 when it ends the metadata; with a picture
    // behind it the mark goes to the picture instead.
    blocks.push_back(static_cast<uint8_t>(0x04 | (was_last && !picture ? 0x80 : 0x00)));
    // The block length is 24-bit big-endian and leaves out the four header bytes, unlike the
    // little-endian lengths inside the list.
    blocks.insert(blocks.end(),
                  {static_cast<uint8_t>(list.size() >> 16), static_cast<uint8_t>(list.size() >> 8),
                   static_cast<uint8_t>(list.size())});
    blocks.insert(blocks.end(), list.begin(), list.end());
    if (picture) {
        // Block type 6 is PICTURE, 0x86 when it is the last one; the 32 is its body length.
        blocks.insert(blocks.end(),
                      {static_cast<uint8_t>(0x06 | (was_last ? 0x80 : 0x00)), 0, 0, 32});
        // A PICTURE body has eight 32-bit fields besides its two strings and its data. With all of
        // these empty it is 32 zero bytes, the shortest well-formed body.
        blocks.insert(blocks.end(), 32, 0);
    }
    // FLAC requires STREAMINFO to be the first block, so the new blocks go right behind it and not
    // in front.
    flac.insert(flac.begin() + kStreamInfoEnd, blocks.begin(), blocks.end());
    return flac;
}

// Works on one code unit at a time: the byte order changes inside a unit, while the two units of a
// surrogate pair keep their order. For example, u"A" in big-endian with a mark gives FE FF 00 41,
// and in little-endian without one 41 00.
Bytes utf16(const std::u16string &text, bool big_endian, bool mark)
{
    Bytes out;
    if (mark) {
        const Bytes bom = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        out.insert(out.end(), bom.begin(), bom.end());
    }
    for (const char16_t unit : text) {
        const auto high = static_cast<uint8_t>(unit >> 8);
        const auto low = static_cast<uint8_t>(unit & 0xFF);
        const Bytes pair = big_endian ? Bytes{high, low} : Bytes{low, high};
        out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
}

// One text frame for id3v2(), which copies the id unchecked: it must have three characters for
// version 2 and four for versions 3 and 4, or the fields after it shift.
struct CId3Frame {
    std::string id;
    // ID3v2's encoding byte: 0 is Latin-1, 1 UTF-16 with a byte order mark, 2 big-endian UTF-16
    // without one, 3 UTF-8. Values 2 and 3 belong to version 4, but 2 is also used in the version
    // 2 row below.
    uint8_t encoding;
    // The bytes as they go into the file; they must already be in the encoding named above, as
    // nothing converts them.
    Bytes text;
};

// Puts seven bits into each byte, the highest first, so that no byte has its top bit set and the
// size cannot look like an MPEG frame sync. For example, 200 = 1 * 128 + 72 becomes 00 00 01 48.
// Four bytes hold 28 bits; anything above is dropped.
Bytes sync_safe(uint32_t value)
{
    return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
            static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

// An ID3v2 tag of the given version (2, 3 or 4) with text frames.
Bytes id3v2(int version, const std::vector<CId3Frame> &frames)
{
    Bytes body;
    for (const CId3Frame &frame : frames) {
        // The encoding byte is part of the frame's data, so the size computed below counts it: a
        // text of 4 bytes gives a size of 5.
        Bytes data = {frame.encoding};
        data.insert(data.end(), frame.text.begin(), frame.text.end());
        body.insert(body.end(), frame.id.begin(), frame.id.end());
        const auto size = static_cast<uint32_t>(data.size());
        // Version 2 has a six-byte frame header: three characters of id and a 24-bit size, with no
        // flags.
        if (version == 2) {
            body.insert(body.end(), {static_cast<uint8_t>(size >> 16),
                                     static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
        } else {
            // The frame size is sync-safe in version 4 but a plain big-endian number in version 3.
            // The two agree up to 127 and part from 128 on, where 00 00 00 80 stands against 00 00
            // 01 00.
            const Bytes field =
                version == 4
                    ? sync_safe(size)
                    : Bytes{static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                            static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
            body.insert(body.end(), field.begin(), field.end());
            body.insert(body.end(), {0, 0}); // flags
        }
        body.insert(body.end(), data.begin(), data.end());
    }
    // The zeros count towards the tag's size. A reader meets them where the next frame's id would
    // be and has to stop there.
    body.insert(body.end(), 16, 0); // padding
    // After the version come a revision of 0 and a flags byte of 0: no unsynchronisation and no
    // extended header.
    Bytes tag = {'I', 'D', '3', static_cast<uint8_t>(version), 0, 0};
    // The tag's own size is sync-safe in all three versions and leaves out the ten bytes of this
    // header.
    const Bytes size = sync_safe(static_cast<uint32_t>(body.size()));
    tag.insert(tag.end(), size.begin(), size.end());
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// The tag stands in front of the audio, so the muxer has to step over it by its size to reach the
// MP3 frames.
Bytes mp3_with_tag(const Bytes &tag)
{
    Bytes file = tag;
    const Bytes mp3 = sample_mp3(40);
    file.insert(file.end(), mp3.begin(), mp3.end());
    return file;
}

// A TrueType file of one 'name' table naming the font (family, full name)
// in the Windows encoding.
Bytes font_named(const std::string &family, const std::string &full)
{
    // Windows name records are big-endian UTF-16. Putting a zero before the character is enough
    // for ASCII but would be wrong for other text.
    auto utf16_of = [](const std::string &ascii) {
        Bytes out;
        for (const char c : ascii) {
            out.insert(out.end(), {0, static_cast<uint8_t>(c)});
        }
        return out;
    };
    const Bytes family_text = utf16_of(family);
    const Bytes full_text = utf16_of(full);
    auto be16 = [](Bytes &out, size_t value) {
        out.insert(out.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
    };
    Bytes name;
    be16(name, 0);          // format
    be16(name, 2);          // records
    // The strings begin behind the 6-byte header and two records of 12 bytes, at byte 30 of the
    // table. A third record would need this number and the record count changed together.
    be16(name, 6 + 2 * 12); // strings
    // Name id 1 is the family, 4 the full name. The order has to match the texts beside it, and
    // the records must be sorted by id.
    const size_t ids[] = {1, 4};
    const Bytes *texts[] = {&family_text, &full_text};
    size_t offset = 0;
    for (int i = 0; i < 2; ++i) {
        be16(name, 3);     // Windows
        be16(name, 1);     // Unicode BMP
        be16(name, 0x409); // English
        be16(name, ids[i]);
        be16(name, texts[i]->size());
        // The offset counts from the start of the strings, not of the table. For font_named("F",
        // "F") both texts take 2 bytes, the offsets are 0 and 2, and the table is 30 + 4 = 34
        // bytes long.
        be16(name, offset);
        offset += texts[i]->size();
    }
    name.insert(name.end(), family_text.begin(), family_text.end());
    name.insert(name.end(), full_text.begin(), full_text.end());
    Bytes font = {0x00, 0x01, 0x00, 0x00};
    be16(font, 1); // tables
    // The search fields that follow from the table count: for one table the range is 16 * 1, and
    // the selector and the shift are both 0.
    be16(font, 16);
    be16(font, 0);
    be16(font, 0);
    // The table record: its tag, then a checksum left at zero.
    font.insert(font.end(), {'n', 'a', 'm', 'e', 0, 0, 0, 0});
    // The one table starts right behind the 12-byte file header and its single 16-byte record.
    font.insert(font.end(), {0, 0, 0, 28}); // offset: 12 + 16
    const auto length = static_cast<uint32_t>(name.size());
    font.insert(font.end(), {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    font.insert(font.end(), name.begin(), name.end());
    return font;
}

// An ASS script whose styles name the fonts.
std::string ass_naming(const std::vector<std::string> &fonts)
{
    // The Format line gives the order of the fields, and the Style lines below must keep to it:
    // the font name is the second field.
    std::string script = "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                         "Format: Name, Fontname, Fontsize, PrimaryColour, Bold\n";
    for (size_t i = 0; i < fonts.size(); ++i) {
        // The styles are named S0, S1 and so on. The one dialogue line uses S0, so the list needs
        // at least one font; the others are named by styles that no line uses.
        script += "Style: S" + std::to_string(i) + "," + fonts[i] + ",20,&H00FFFFFF,0\n";
    }
    script += "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
              "Effect, Text\n"
              "Dialogue: 0,0:00:00.50,0:00:01.50,S0,,0,0,0,,Hello\n";
    return script;
}

// ---------------------------------------------------------------------------
// Reading the output back
// ---------------------------------------------------------------------------

struct CReadTag {
    // Stays 0 when the tag names no track, which is how a tag of the whole file is told apart.
    uint64_t track_uid = 0;
    // Kept in file order with repeated names, so the tests can check both; a map would lose them.
    CNamedValues simple;
};

// Gathers the tags from all the Tags elements of the segment, one entry per Tag, statistics
// included. It relies on each simple tag having a name and a text value, as it reads both without
// a check.
std::vector<CReadTag> tags_in(const CMuxed &muxed)
{
    std::vector<CReadTag> tags;
    for (const CElement *tags_element : muxed.file.segment()->children_with(id_of<KaxTags>())) {
        for (const CElement *tag : tags_element->children_with(id_of<KaxTag>())) {
            CReadTag read;
            if (const CElement *uid =
                    tag->find({id_of<KaxTagTargets>(), id_of<KaxTagTrackUID>()})) {
                read.track_uid = uid->uint_value();
            }
            for (const CElement *simple : tag->children_with(id_of<KaxTagSimple>())) {
                read.simple.emplace_back(simple->child(id_of<KaxTagName>())->string_value(),
                                         simple->child(id_of<KaxTagString>())->string_value());
            }
            tags.push_back(read);
        }
    }
    return tags;
}

// The host's tags of a target (0: the file), the statistics left out.
CNamedValues host_tags_of(const CMuxed &muxed, uint64_t track_uid)
{
    // A target may be spread over several Tag elements, the statistics in one and the host's in
    // another; their entries are joined in file order.
    CNamedValues values;
    for (const CReadTag &tag : tags_in(muxed)) {
        if (tag.track_uid != track_uid) {
            continue;
        }
        for (const auto &entry : tag.simple) {
            // rfind(prefix, 0) looks at position 0 alone, which makes it a test for a prefix:
            // NUMBER_OF_FRAMES is dropped, MY_NUMBER_OF_ would stay. A host tag called BPS or
            // DURATION would be dropped as well, so the tests here should not set one.
            if (entry.first != "BPS" && entry.first != "DURATION" &&
                entry.first.rfind("NUMBER_OF_", 0) != 0 &&
                entry.first.rfind("_STATISTICS", 0) != 0) {
                values.push_back(entry);
            }
        }
    }
    return values;
}

std::string track_name(const CMuxed &muxed, size_t track)
{
    const CElement *name = muxed.tracks.at(track).entry->child(id_of<KaxTrackName>());
    // The marker tells a track without a name element from one whose name is empty.
    return name != nullptr ? name->string_value() : "<none>";
}

struct CAttachmentRead {
    std::string name;
    std::string media_type;
    Bytes data;
};

std::vector<CAttachmentRead> attachments_in(const CMuxed &muxed)
{
    std::vector<CAttachmentRead> found;
    const CElement *attachments = muxed.file.segment()->child(id_of<KaxAttachments>());
    // A file without an Attachments element gives an empty list and not a failure, which the WebM
    // and the no-option checks depend on.
    if (attachments == nullptr) {
        return found;
    }
    for (const CElement *file : attachments->children_with(id_of<KaxAttached>())) {
        found.push_back({file->child(id_of<KaxFileName>())->string_value(),
                         file->child(id_of<KaxMimeType>())->string_value(),
                         file->child(id_of<KaxFileData>())->data});
    }
    return found;
}

// Runs the muxer with the given arguments and reads its output back. The output is out.mkv in the
// directory on each call, so a second call replaces the first one's file, and a test that needs
// both must rename it in between.
CMuxed mux(const CTempDir &dir, std::vector<std::string> args, CRun *run_out = nullptr)
{
    args.insert(args.begin(), {"-o", dir.file("out.mkv")});
    const CRun run = run_mkvmux(args);
    // This does not end the test: after a failed run the output is still read, and the error text
    // printed here is the first thing to look at.
    EXPECT_EQ(run.status, 0) << run.err;
    if (run_out != nullptr) {
        *run_out = run;
    }
    return read_muxed(dir.file("out.mkv"));
}

// ---------------------------------------------------------------------------
// Tags from the inputs
// ---------------------------------------------------------------------------

struct CInputRow {
    // Becomes part of the test's name, so it has to be unique among the rows and made of letters,
    // digits or underscores.
    std::string name;
    std::string file_name;
    // A function and not the bytes themselves, so that the encoders run inside the row's own test
    // and not while the tests are being registered.
    std::function<Bytes()> make;
    CNamedValues tags; // the track's, in their order
    std::string track_name;
    std::string warning; // a warning the input gives; empty: none
};

// GoogleTest prints a failing row through this, giving its short name instead of a dump of the
// object's bytes.
std::ostream &operator<<(std::ostream &out, const CInputRow &row)
{
    return out << row.name;
}

// Needs no state of its own; the type exists to tie the rows to the test body.
class InputComments : public testing::TestWithParam<CInputRow> {};

TEST_P(InputComments, BecomeTheTracksTagsAndItsNameIsTheTitle)
{
    const CInputRow &row = GetParam();
    const CTempDir dir;
    write_file(dir.file(row.file_name), row.make());
    CRun run;
    const CMuxed muxed = mux(dir, {dir.file(row.file_name)}, &run);
    ASSERT_EQ(muxed.tracks.size(), 1u);
    const uint64_t uid = muxed.tracks[0].value(id_of<KaxTrackUID>());
    // Compares order and repeats too: two ARTIST comments must come out as two tags, in their
    // places.
    EXPECT_EQ(host_tags_of(muxed, uid), row.tags);
    // An elementary input's comments describe its track, so none of them may turn up as tags of
    // the file.
    EXPECT_EQ(host_tags_of(muxed, 0), CNamedValues());
    EXPECT_EQ(track_name(muxed, 0), row.track_name);
    if (row.warning.empty()) {
        // Without an expected warning there must be none at all; with one, its text just has to
        // appear somewhere in the error output.
        EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    } else {
        EXPECT_NE(run.err.find(row.warning), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputComments,
    testing::Values(
        CInputRow{"Flac",
                  "tagged.flac",
                  [] {
                      // Names come out in upper case whatever their case in the file, the second
                      // artist stays a tag of its own, and the entry without an equals sign gives
                      // no tag.
                      return flac_with_comments({std::string("TITLE=") + kWhole, "artist=Somebody",
                                                 "Album=First", "ARTIST=Somebody Else",
                                                 "no equals sign"},
                                                true);
                  },
                  {{"TITLE", kWhole},
                   {"ARTIST", "Somebody"},
                   {"ALBUM", "First"},
                   {"ARTIST", "Somebody Else"}},
                  kWhole,
                  "1 cover picture is left out"},
        CInputRow{"OggVorbis",
                  "tagged.ogg",
                  [] {
                      // In Ogg a cover travels as a comment. It must be missing from the tags and
                      // be reported with the same warning as FLAC's picture block.
                      return encode_ogg_vorbis(48000, 48000, 2,
                                               {"TITLE=Tone", std::string("ARTIST=") + kWhole,
                                                "METADATA_BLOCK_PICTURE=AAAA"});
                  },
                  {{"TITLE", "Tone"}, {"ARTIST", kWhole}},
                  "Tone",
                  "1 cover picture is left out"},
        CInputRow{"OggOpus",
                  "tagged.opus",
                  [] {
                      // The title comes second and in lower case: it must still be found for the
                      // track's name, and the tags must keep the input's order instead of putting
                      // the title first.
                      COpusSpec spec;
                      spec.comments = {"DATE=2024-05-01", std::string("title=") + kWhole};
                      return encode_ogg_opus(spec).file;
                  },
                  {{"DATE", "2024-05-01"}, {"TITLE", kWhole}},
                  kWhole,
                  ""},
        CInputRow{"Mp3Id3v24Utf8",
                  "tagged.mp3",
                  [] {
                      // A zero byte inside a version 4 text frame separates values, so TPE1 gives
                      // two ARTIST tags. It is added as a character because a string literal would
                      // end at it. TCON is not among the frames that become tags, so its text must
                      // not show up.
                      return mp3_with_tag(
                          id3v2(4, {{"TIT2", 3, text_bytes(kWhole)},
                                    {"TPE1", 3, text_bytes(std::string("One") + '\0' + "Two")},
                                    {"TDRC", 3, text_bytes("2024")},
                                    {"TCON", 3, text_bytes("Not read")}}));
                  },
                  {{"TITLE", kWhole}, {"ARTIST", "One"}, {"ARTIST", "Two"}, {"DATE", "2024"}},
                  kWhole,
                  ""},
        CInputRow{"Mp3Id3v23Utf16",
                  "tagged.mp3",
                  [] {
                      // Covers the older encodings together: UTF-16 with a mark in both byte
                      // orders, and Latin-1, where C6 and F8 are Æ and ø and must come out as
                      // UTF-8. TYER gives DATE here, as TDRC does in version 4.
                      return mp3_with_tag(id3v2(3, {{"TIT2", 1, utf16(kWholeUtf16, false, true)},
                                                    {"TALB", 1, utf16(u"Album", true, true)},
                                                    {"TPE1", 0, {0xC6, 'r', 0xF8}},
                                                    {"TYER", 0, text_bytes("1999")}}));
                  },
                  {{"TITLE", kWhole}, {"ALBUM", "Album"}, {"ARTIST", "Ærø"}, {"DATE", "1999"}},
                  kWhole,
                  ""},
        CInputRow{"Mp3Id3v22",
                  "tagged.mp3",
                  [] {
                      // Version 2 has three-letter ids, and encoding 2 has no mark, so the
                      // big-endian order must be known from the encoding byte alone.
                      return mp3_with_tag(id3v2(2, {{"TT2", 2, utf16(u"Old", true, false)},
                                                    {"TP1", 0, text_bytes("Band")}}));
                  },
                  {{"TITLE", "Old"}, {"ARTIST", "Band"}},
                  "Old",
                  ""}),
    [](const testing::TestParamInfo<CInputRow> &row) { return row.param.name; });

struct CNameRow {
    std::string name;
    std::vector<std::string> options; // after the input
    std::string track_name;
    CNamedValues tags;
};

// The name and the TITLE tag must agree in each row, whichever source wins. A --tag removes all
// the input's values of that name and puts its own behind the remaining tags, so ARTIST=A with a
// new title gives ARTIST, TITLE; --name changes the input's TITLE where it stands. An empty value
// takes the tag away, and the name with it.
TEST(MkvmuxTrackTags, TheNameWinsOverATitleTagWhichWinsOverTheInputs)
{
    const CTempDir dir;
    write_file(dir.file("in.flac"), flac_with_comments({"TITLE=From the file", "ARTIST=A"}));
    const std::vector<CNameRow> rows = {
        {"the input's title", {}, "From the file", {{"TITLE", "From the file"}, {"ARTIST", "A"}}},
        {"--name", {"--name", "Named"}, "Named", {{"TITLE", "Named"}, {"ARTIST", "A"}}},
        {"--tag TITLE",
         {"--tag", "title=Tagged"},
         "Tagged",
         {{"ARTIST", "A"}, {"TITLE", "Tagged"}}},
        {"--name and --tag TITLE",
         {"--tag", "TITLE=Tagged", "--name", "Named"},
         "Named",
         {{"ARTIST", "A"}, {"TITLE", "Named"}}},
        {"TITLE taken away", {"--tag", "TITLE="}, "<none>", {{"ARTIST", "A"}}},
        {"--tag replaces the input's",
         {"--tag", "ARTIST=B", "--tag", "ARTIST=C", "--tag", "GENRE=" + std::string(kWhole)},
         "From the file",
         {{"TITLE", "From the file"}, {"ARTIST", "B"}, {"ARTIST", "C"}, {"GENRE", kWhole}}},
    };
    for (const CNameRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The input comes first because --name and --tag apply to the input before them.
        std::vector<std::string> args = {dir.file("in.flac")};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CMuxed muxed = mux(dir, args);
        ASSERT_EQ(muxed.tracks.size(), 1u);
        EXPECT_EQ(track_name(muxed, 0), row.track_name);
        EXPECT_EQ(host_tags_of(muxed, muxed.tracks[0].value(id_of<KaxTrackUID>())), row.tags);
    }
}

// The same --tag option is given in three positions. COMMENT is used for both tracks with
// different values, so a tag that lands on the wrong track, or on both, shows.
TEST(MkvmuxTags, TitleAndTagsBeforeTheFirstInputAreTheFilesAfterOneTheTracks)
{
    const CTempDir dir;
    write_file(dir.file("a.wav"), sample_wav(4800));
    write_file(dir.file("b.srt"), sample_srt());
    const CMuxed muxed = mux(dir, {"--title", kWhole, "--tag", std::string("ARTIST=") + kWhole,
                                   "--tag", "DATE_RELEASED=2024", dir.file("a.wav"), "--tag",
                                   "COMMENT=first", dir.file("b.srt"), "--tag", "COMMENT=second"});
    ASSERT_EQ(muxed.tracks.size(), 2u);
    const CElement *title = muxed.file.segment()->find({id_of<KaxInfo>(), id_of<KaxTitle>()});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string_value(), kWhole);
    // The inner parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into further macro arguments.
    EXPECT_EQ(host_tags_of(muxed, 0),
              (CNamedValues{{"ARTIST", kWhole}, {"DATE_RELEASED", "2024"}}));
    EXPECT_EQ(host_tags_of(muxed, muxed.tracks[0].value(id_of<KaxTrackUID>())),
              (CNamedValues{{"COMMENT", "first"}}));
    EXPECT_EQ(host_tags_of(muxed, muxed.tracks[1].value(id_of<KaxTrackUID>())),
              (CNamedValues{{"COMMENT", "second"}}));

    const std::string missing = mediainfo::unavailable();
    // The skip leaves the test at this point, so the checks that need no outside tool stand before
    // it and have already counted.
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + dir.file("out.mkv"));
    // A count of exactly one catches a value that is missing as well as one written twice.
    EXPECT_EQ(report.count(std::string("\"Title\": \"") + kWhole + "\""), 1) << report.json;
    EXPECT_EQ(report.count(std::string("\"ARTIST\": \"") + kWhole + "\""), 1) << report.json;
    EXPECT_EQ(report.count("\"Comment\": \"first\""), 1) << report.json;
    EXPECT_EQ(report.count("\"Comment\": \"second\""), 1) << report.json;
}

TEST(MkvmuxTags, MalformedOptionsAreRefused)
{
    const CTempDir dir;
    write_file(dir.file("a.wav"), sample_wav(4800));
    // The byte FF occurs in no UTF-8 text, and C3 starts a two-byte character whose second byte is
    // missing; both must be refused rather than written. "=value" has the equals sign but an empty
    // name.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"--tag", "ARTIST"}, "--tag needs NAME=VALUE (such as ARTIST=Somebody), not \"ARTIST\""},
        {{"--tag", "=value"}, "--tag needs NAME=VALUE"},
        {{"--tag", "A=\xFF"}, "--tag needs UTF-8 text"},
        {{"--title", "\xC3"}, "--title needs UTF-8 text"},
    };
    for (const auto &[options, message] : rows) {
        std::vector<std::string> args = {"-o", dir.file("bad.mkv"), dir.file("a.wav")};
        args.insert(args.end(), options.begin(), options.end());
        const CRun run = run_mkvmux(args);
        // Status 2 is what these tests expect for a wrong command line, against 1 for a file that
        // cannot be used.
        EXPECT_EQ(run.status, 2) << options[0];
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    // The options must be refused before any output is made: neither bad.mkv nor a temporary file
    // may be left beside the input.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.wav"});
}

// A Matroska input gives the output its title, tags and attachments; the
// statistics of the mux that made it are made anew.
TEST(MkvmuxTags, AMatroskaInputKeepsItsTitleTagsAndAttachments)
{
    const CTempDir dir;
    write_file(dir.file("a.opus"), encode_ogg_opus(COpusSpec()).file);
    write_file(dir.file("font.ttf"), font_named("F", "F"));
    mux(dir, {"--title", kWhole, "--tag", "ARTIST=Somebody", dir.file("a.opus"), "--tag",
              std::string("TITLE=") + kWhole, "--attach", dir.file("font.ttf")});
    // mux() writes out.mkv again, so the first result has to move away or the second run would
    // have its own output as input.
    ASSERT_EQ(::rename(dir.file("out.mkv").c_str(), dir.file("first.mkv").c_str()), 0);
    CRun run;
    const CMuxed again = mux(dir, {dir.file("first.mkv"), "--tag", "COMMENT=again"}, &run);
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    const CElement *title = again.file.segment()->find({id_of<KaxInfo>(), id_of<KaxTitle>()});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string_value(), kWhole);
    EXPECT_EQ(host_tags_of(again, 0), (CNamedValues{{"ARTIST", "Somebody"}}));
    ASSERT_EQ(again.tracks.size(), 1u);
    EXPECT_EQ(track_name(again, 0), kWhole);
    // The tag carried over from the input comes first and the command line's is added behind it,
    // as COMMENT replaces nothing there.
    EXPECT_EQ(host_tags_of(again, again.tracks[0].value(id_of<KaxTrackUID>())),
              (CNamedValues{{"TITLE", kWhole}, {"COMMENT", "again"}}));
    // Counted from the raw tags, since host_tags_of() leaves the statistics out. One track must
    // give one NUMBER_OF_FRAMES; two would mean that the old statistics were copied beside the new
    // ones.
    int statistics = 0;
    for (const CReadTag &tag : tags_in(again)) {
        for (const auto &entry : tag.simple) {
            statistics += entry.first == "NUMBER_OF_FRAMES" ? 1 : 0;
        }
    }
    EXPECT_EQ(statistics, 1);
    const std::vector<CAttachmentRead> files = attachments_in(again);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "font.ttf");
    EXPECT_EQ(files[0].media_type, "font/ttf");
    // font_named() gives the same bytes for the same names, so the file can be built again for the
    // comparison after two passes through the muxer.
    EXPECT_EQ(files[0].data, font_named("F", "F"));

    // --title and --tag before the first input go over the input's; WebM
    // leaves the attachments out.
    const CRun webm = run_mkvmux({"-o", dir.file("again.webm"), "--title", "New", "--tag",
                                  "ARTIST=Else", dir.file("first.mkv")});
    EXPECT_EQ(webm.status, 0) << webm.err;
    EXPECT_EQ(lines_with(webm.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("first.mkv") +
                                       ": 1 attachment is left out: WebM files carry none"});
    const CMuxed in_webm = read_muxed(dir.file("again.webm"));
    EXPECT_EQ(in_webm.file.segment()->find({id_of<KaxInfo>(), id_of<KaxTitle>()})->string_value(),
              "New");
    // The input's ARTIST=Somebody must be gone, not joined by the new value.
    EXPECT_EQ(host_tags_of(in_webm, 0), (CNamedValues{{"ARTIST", "Else"}}));
    EXPECT_TRUE(attachments_in(in_webm).empty());
}

// ---------------------------------------------------------------------------
// Attachments
// ---------------------------------------------------------------------------

TEST(MkvmuxAttach, FilesAreAttachedWithTheirNamesAndTypes)
{
    const CTempDir dir;
    write_file(dir.file("a.wav"), sample_wav(4800));
    const Bytes ttf = font_named("Test Sans", "Test Sans Regular");
    write_file(dir.file("plain.ttf"), ttf);
    // The same bytes as plain.ttf under an extension that says nothing; its type is given on the
    // command line in an older spelling and must come out as font/ttf.
    write_file(dir.file("legacy.font"), ttf);
    // The content is not a font, so the type can come from the extension alone. The name also
    // checks that non-ASCII file names are kept whole.
    write_file(dir.file("Ærø – 東京 🎬.woff2"), text_bytes("not looked into"));
    // The eight bytes of the PNG signature under a neutral extension: here the type has to come
    // from the content.
    write_file(dir.file("cover.bin"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    // Neither an extension nor a known signature, which leaves the general type for unknown data.
    write_file(dir.file("notes"), text_bytes("plain words"));
    write_file(dir.file("typed.dat"), text_bytes("typed"));
    CRun run;
    // An --attach may stand before or after the input, and --attach-type applies to the --attach
    // just before it. plain.ttf is given first and again last; it must be attached once, in its
    // first place.
    const CMuxed muxed =
        mux(dir,
            {"--attach", dir.file("plain.ttf"), dir.file("a.wav"), "--attach",
             dir.file("legacy.font"), "--attach-type", "Application/X-TrueType-Font", "--attach",
             dir.file("Ærø – 東京 🎬.woff2"), "--attach", dir.file("cover.bin"), "--attach",
             dir.file("notes"), "--attach", dir.file("typed.dat"), "--attach-type",
             "text/x-custom+plain", "--attach", dir.file("plain.ttf")},
            &run);
    // One track, numbered 1: the attachments come after it.
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxTrackNumber>()), 1u);
    const std::vector<CAttachmentRead> files = attachments_in(muxed);
    // Has to end the test on a mismatch, because the loop below uses the same index for the
    // expected list.
    ASSERT_EQ(files.size(), 6u) << "a file given twice is attached once";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"plain.ttf", "font/ttf"},
        {"legacy.font", "font/ttf"},
        {"Ærø – 東京 🎬.woff2", "font/woff2"},
        {"cover.bin", "image/png"},
        {"notes", "application/octet-stream"},
        {"typed.dat", "text/x-custom+plain"}};
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].first);
        EXPECT_EQ(files[i].media_type, expected[i].second) << files[i].name;
    }
    EXPECT_EQ(files[0].data, ttf);
    EXPECT_NE(run.out.find("1 track (PCM 16-bit 48000 Hz 2 ch), 6 attachments"), std::string::npos)
        << run.out;

    const std::string missing = mediainfo::unavailable();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + dir.file("out.mkv"));
    EXPECT_EQ(report.count("\"Attachments\": \"plain.ttf / legacy.font / Ærø – 東京 🎬.woff2 / "
                           "cover.bin / notes / typed.dat\""),
              1)
        << report.json;
}

TEST(MkvmuxAttach, WhatCannotBeAttachedFailsNamingTheFile)
{
    const CTempDir dir;
    write_file(dir.file("a.wav"), sample_wav(4800));
    write_file(dir.file("font.ttf"), font_named("F", "F"));
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    // Nobody writes to this pipe, so opening it for reading in the usual way would block. The
    // muxer must recognise it before it opens it, or this row hangs instead of failing.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    struct CRow {
        std::string name;
        std::vector<std::string> args; // after -o OUTPUT
        // The rows expect 2 where the options are wrong or do not fit the output format, and 1
        // where a named file cannot be used.
        int status;
        std::string message;
    };
    const std::vector<CRow> rows = {
        {"a missing file",
         {dir.file("a.wav"), "--attach", dir.file("none.ttf")},
         1,
         "mkvmux: --attach " + dir.file("none.ttf") + ": No such file or directory"},
        {"a directory",
         {dir.file("a.wav"), "--attach", dir.file("folder")},
         1,
         "mkvmux: --attach " + dir.file("folder") + ": is a directory, not a file"},
        {"a pipe",
         {dir.file("a.wav"), "--attach", dir.file("pipe")},
         1,
         "mkvmux: --attach " + dir.file("pipe") + ": not a regular file"},
        {"a WebM output",
         {"--format", "webm", dir.file("a.wav"), "--attach", dir.file("font.ttf")},
         2,
         "mkvmux: " + dir.file("font.ttf") + ": WebM files carry no attachments (--attach)"},
        {"a type before any file",
         {"--attach-type", "font/ttf", dir.file("a.wav")},
         2,
         "--attach-type must follow the --attach it applies to"},
        {"a malformed type",
         {dir.file("a.wav"), "--attach", dir.file("font.ttf"), "--attach-type", "font"},
         2,
         "--attach-type needs a media type TYPE/SUBTYPE such as font/ttf or image/png, not "
         "\"font\""},
        {"the output as an attachment",
         {dir.file("a.wav"), "--attach", dir.file("out.mkv")},
         1,
         "the output " + dir.file("out.mkv") + " is the input " + dir.file("out.mkv")},
    };
    // Has to exist before the runs: the rows check that a failed run leaves an older output as it
    // was, and the last row names this very file as its attachment.
    write_file(dir.file("out.mkv"), text_bytes("kept"));
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"-o", dir.file("out.mkv")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CRun run = run_mkvmux(args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        // Checked after each row, so that a row that damages the output is the one reported and
        // not a later one.
        EXPECT_EQ(read_file(dir.file("out.mkv")), text_bytes("kept"));
    }
    {
        SCOPED_TRACE("a --dash presentation");
        // Kept out of the table because this form takes --dash with a directory in place of -o
        // with a file.
        const CRun run = run_mkvmux({"--dash", dir.file("presentation"), dir.file("a.wav"),
                                     "--attach", dir.file("font.ttf")});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(dir.file("font.ttf") +
                               ": --dash writes WebM files, which carry no attachments (--attach)"),
                  std::string::npos)
            << run.err;
        struct stat info {};
        // stat() has to fail here: the refusal must come before the directory is created.
        EXPECT_NE(::stat(dir.file("presentation").c_str(), &info), 0) << "DIR was made";
    }
    // Root may read a file whatever its mode, so the run would succeed there and the check would
    // mean nothing.
    if (::geteuid() != 0) {
        write_file(dir.file("locked.ttf"), font_named("F", "F"));
        ASSERT_EQ(::chmod(dir.file("locked.ttf").c_str(), 0), 0);
        const CRun run = run_mkvmux(
            {"-o", dir.file("out.mkv"), dir.file("a.wav"), "--attach", dir.file("locked.ttf")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("--attach " + dir.file("locked.ttf") +
                               ": cannot be read: Permission denied"),
                  std::string::npos)
            << run.err;
    }
}

TEST(MkvmuxAttachFonts, TheStylesFontsAreFoundBesideTheScriptOrInAFontsDir)
{
    const CTempDir dir;
    ASSERT_EQ(::mkdir(dir.file("subs").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("fonts").c_str(), 0755), 0);
    // Found by the name the font gives itself, with its bold face.
    const Bytes regular = font_named("Test Sans", "Test Sans");
    // The family is the same and the full name differs, so it is the family that brings this face
    // in beside the regular one.
    const Bytes bold = font_named("Test Sans", "Test Sans Bold");
    write_file(dir.file("subs/ts-r.ttf"), regular);
    write_file(dir.file("subs/ts-b.ttf"), bold);
    // Lies in the searched folder but no style names it, so it must stay out: being beside the
    // script is not enough.
    write_file(dir.file("subs/unrelated.otf"), font_named("Other", "Other"));
    // Found by its file name in the folder of fonts.
    write_file(dir.file("fonts/Open-Sans.woff"), text_bytes("wOFF, not looked into"));
    // The leading @ asks for vertical writing and is not part of the font's name, so "@Open Sans"
    // must still match Open-Sans.woff, with the hyphen taken for the space. "test sans" differs
    // from the first name in case alone and must not add the font again. The last one exists
    // nowhere and causes the warning.
    write_text(dir.file("subs/styled.ass"),
               ass_naming({"Test Sans", "@Open Sans", "test sans", "Nowhere Mono"}));
    CRun run;
    const CMuxed muxed = mux(dir,
                             {"--fonts-dir", dir.file("fonts"), dir.file("subs/styled.ass"),
                              "--attach-fonts", "--attach", dir.file("subs/ts-b.ttf")},
                             &run);
    const std::vector<CAttachmentRead> files = attachments_in(muxed);
    // ts-b.ttf is both given with --attach and found through the styles, yet counts once: the
    // explicit file comes first, then the fonts in the order of the styles.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "ts-b.ttf");
    EXPECT_EQ(files[1].name, "ts-r.ttf");
    EXPECT_EQ(files[1].data, regular);
    EXPECT_EQ(files[1].media_type, "font/ttf");
    EXPECT_EQ(files[2].name, "Open-Sans.woff");
    EXPECT_EQ(files[2].media_type, "font/woff");
    // Comparing the whole list shows that the fonts that were found gave no warning and the
    // missing one gave a single one.
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("subs/styled.ass") +
                                       ": font \"Nowhere Mono\" of its styles is neither beside "
                                       "it nor in a --fonts-dir: not attached"})
        << run.err;

    // Without --attach-fonts, nothing is looked for.
    EXPECT_TRUE(attachments_in(mux(dir, {dir.file("subs/styled.ass")})).empty());
}

TEST(MkvmuxAttachFonts, MisplacedOptionsAreRefused)
{
    const CTempDir dir;
    write_file(dir.file("a.wav"), sample_wav(4800));
    write_text(dir.file("s.ass"), ass_naming({"X"}));
    // --attach-fonts follows the script it applies to, while --fonts-dir stands before it. In the
    // last row a.wav serves as a path that exists but is no directory.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{dir.file("a.wav"), "--attach-fonts"},
         dir.file("a.wav") + ": --attach-fonts applies to SSA/ASS inputs"},
        {{"--fonts-dir", dir.file("none"), dir.file("s.ass"), "--attach-fonts"},
         "--fonts-dir " + dir.file("none") + ": No such file or directory"},
        {{"--fonts-dir", dir.file("a.wav"), dir.file("s.ass"), "--attach-fonts"},
         "--fonts-dir " + dir.file("a.wav") + ": not a directory"},
    };
    for (const auto &[args, message] : rows) {
        std::vector<std::string> command = {"-o", dir.file("out.mkv")};
        command.insert(command.end(), args.begin(), args.end());
        const CRun run = run_mkvmux(command);
        // A bad --fonts-dir counts as a wrong command line and gives 2, unlike a missing --attach
        // file, which gives 1.
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

} // namespace

#else
#include <gtest/gtest.h>
// Takes the place of the tests above when MKVMUX_NOT_BUILT is defined, so the run reports a skip
// with its reason instead of silently having no metadata tests.
TEST(MkvmuxMetadata, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
