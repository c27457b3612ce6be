// Chapters as written: one edition holding one atom per host chapter, in
// host order, read back from the written bytes.
#include <cstdint>
#include <iterator>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <matroska/KaxChapters.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "header/chapters.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

using readback::CElement;
using readback::CFile;
using readback::id_of;
using namespace libmatroska;

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// One past the largest draw: the generator's result is masked with 0x7FFF, so 32767 is the highest
// UID a correct edition can carry.
constexpr uint64_t kEditionUidLimit = 32768;

// Lists direct children only, in stored order and with duplicates kept. Comparing the result with
// a full list therefore checks presence, order and the absence of extra elements in one go.
std::vector<uint32_t> ids_of(const CElement &master)
{
    std::vector<uint32_t> ids;
    for (const CElement &child : master.children) {
        ids.push_back(child.id);
    }
    return ids;
}

// A missing child records a failure and yields the all-ones value instead of dereferencing null.
// The test runs on, and the caller's own comparison with a small expected number fails as well.
uint64_t uint_child(const CElement &master, uint32_t id)
{
    const CElement *child = master.child(id);
    EXPECT_NE(child, nullptr) << readback::dump(master);
    return child != nullptr ? child->uint_value() : ~uint64_t{0};
}

// The EditionUID an output written at second `seconds` carries: the first
// draw of the classic linear congruential generator seeded with the clock,
// with 0 (which the format forbids) written as 1.
uint64_t edition_uid_at(int64_t seconds)
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; the cast keeps the low
    // 32 bits of the clock.
    const uint32_t state = static_cast<uint32_t>(seconds) * 214013u + 2531011u;
    // Takes bits 16 to 30 of the state. For second 0 the state is 2531011 and the draw is 38; for
    // second 1 it is 2745024 and the draw is 41.
    const uint64_t uid = (state >> 16) & 0x7FFFu;
    return uid != 0 ? uid : 1;
}

// Returns null when the segment has no Chapters element or that element holds no edition, so
// callers assert on the result before using it. A count other than one is recorded as a failure
// without stopping the test.
const CElement *edition_of(const CFile &file)
{
    const CElement *chapters = file.segment()->child(id_of<KaxChapters>());
    if (chapters == nullptr) {
        return nullptr;
    }
    EXPECT_EQ(chapters->children_with(id_of<KaxEditionEntry>()).size(), 1u)
        << readback::dump(*chapters);
    return chapters->child(id_of<KaxEditionEntry>());
}

} // namespace

TEST(Chapters, OneChapterGivesOneEditionWithOneTitledAtom)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    output.add_chapter(0, 1, 1000, 1, "Intro");
    // The UID depends on the second in which the header is written, and the clock may tick during
    // that call. Reading it on both sides bounds the seconds that could have been the seed.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(output.header(), 0);
    const int64_t after = static_cast<int64_t>(std::time(nullptr));

    // Only the header has been written at this point, so this test does not ask for file.complete
    // as those that also call trailer() do.
    const CFile file = readback::parse(output.bytes());
    const CElement *edition = edition_of(file);
    ASSERT_NE(edition, nullptr) << readback::dump(file);
    const std::vector<uint32_t> edition_children = {
        id_of<KaxEditionFlagHidden>(), id_of<KaxEditionFlagDefault>(), id_of<KaxEditionUID>(),
        id_of<KaxChapterAtom>()};
    EXPECT_EQ(ids_of(*edition), edition_children) << readback::dump(*edition);
    EXPECT_EQ(uint_child(*edition, id_of<KaxEditionFlagHidden>()), 0u);
    EXPECT_EQ(uint_child(*edition, id_of<KaxEditionFlagDefault>()), 1u);
    const uint64_t uid = uint_child(*edition, id_of<KaxEditionUID>());
    // Holds whatever the clock said, and also rejects the all-ones value uint_child returns for a
    // missing UID.
    EXPECT_LT(uid, kEditionUidLimit);
    // One candidate per second from before to after, both included: usually a single value, two if
    // the clock ticked once in between.
    std::set<uint64_t> possible;
    for (int64_t second = before; second <= after; ++second) {
        possible.insert(edition_uid_at(second));
    }
    EXPECT_EQ(possible.count(uid), 1u) << "EditionUID " << uid;

    const CElement *atom = edition->child(id_of<KaxChapterAtom>());
    ASSERT_NE(atom, nullptr);
    const std::vector<uint32_t> atom_children = {
        id_of<KaxChapterUID>(), id_of<KaxChapterTimeStart>(), id_of<KaxChapterFlagHidden>(),
        id_of<KaxChapterFlagEnabled>(), id_of<KaxChapterDisplay>()};
    EXPECT_EQ(ids_of(*atom), atom_children) << readback::dump(*atom);
    // The UID is the host id plus one, so id 0 becomes 1 and avoids the forbidden 0.
    EXPECT_EQ(uint_child(*atom, id_of<KaxChapterUID>()), 1u);
    // Start 1 in units of 1/1000 s is 1 ms, written as 1000000 ns.
    EXPECT_EQ(uint_child(*atom, id_of<KaxChapterTimeStart>()), 1000000u);
    EXPECT_EQ(uint_child(*atom, id_of<KaxChapterFlagHidden>()), 0u);
    EXPECT_EQ(uint_child(*atom, id_of<KaxChapterFlagEnabled>()), 1u);

    const CElement *display = atom->child(id_of<KaxChapterDisplay>());
    ASSERT_NE(display, nullptr);
    const std::vector<uint32_t> display_children = {id_of<KaxChapterString>(),
                                                    id_of<KaxChapterLanguage>()};
    EXPECT_EQ(ids_of(*display), display_children) << readback::dump(*display);
    EXPECT_EQ(display->child(id_of<KaxChapterString>())->string_value(), "Intro");
    EXPECT_EQ(display->child(id_of<KaxChapterLanguage>())->string_value(), "eng");
}

TEST(Chapters, AtomsFollowHostOrderWithRescaledStarts)
{
    // The first five fields are what the host hands over; uid and start_ns are what must be read
    // back.
    struct CRow {
        int32_t id;
        int32_t num;
        int32_t den;
        int64_t start;
        const char *title; // nullptr: no "title" entry
        uint64_t uid;
        uint64_t start_ns;
    };
    // A start is start * num / den seconds in nanoseconds: 45000 at 1/90000 is 0.5 s, or
    // 500000000. The starts are deliberately out of time order (5 s, 2 s, 0.5 s), so sorting the
    // atoms would fail. For INT32_MAX the sum id + 1 is expected as the 32-bit pattern 0x80000000
    // sign-extended to 64 bits.
    const CRow rows[] = {
        {4, 1, 1000, 5000, "Third", 5, 5000000000},
        {0, 1, 1, 2, nullptr, 1, 2000000000},
        {1, 1, 90000, 45000, "Zwölf Ünïcödé", 2, 500000000},
        {INT32_MAX, 1, 1000, 0, "Last", 0xFFFFFFFF80000000u, 0},
        // A UID of 0 is forbidden: id -1 is written as UID 1. A start before
        // 0, or the saturated value of a zero divisor, is the file's start.
        {-1, 1, 1000, 100, "Minus one", 1, 100000000},
        {6, 1, 1000, -5000, "Before the start", 7, 0},
        {7, 1, 0, 10, "Zero divisor", 8, 0},
    };
    harness::COutput output;
    output.add_audio(HOST_CODEC_PCM_S16LE);
    for (const CRow &row : rows) {
        output.add_chapter(row.id, row.num, row.den, row.start, row.title);
    }
    ASSERT_EQ(output.header(), 0);

    const CFile file = readback::parse(output.bytes());
    const CElement *edition = edition_of(file);
    ASSERT_NE(edition, nullptr) << readback::dump(file);
    const std::vector<const CElement *> atoms = edition->children_with(id_of<KaxChapterAtom>());
    // Must stop the test on a mismatch, because the loop below uses the atom index to read rows.
    ASSERT_EQ(atoms.size(), std::size(rows)) << readback::dump(*edition);
    for (size_t i = 0; i < atoms.size(); ++i) {
        const CRow &row = rows[i];
        SCOPED_TRACE("chapter " + std::to_string(i));
        EXPECT_EQ(uint_child(*atoms[i], id_of<KaxChapterUID>()), row.uid);
        EXPECT_EQ(uint_child(*atoms[i], id_of<KaxChapterTimeStart>()), row.start_ns);
        const CElement *display = atoms[i]->child(id_of<KaxChapterDisplay>());
        if (row.title == nullptr) {
            EXPECT_EQ(display, nullptr);
            // UID, start and the two flags remain; a chapter without a title gets no display at
            // all, not one with an empty string.
            EXPECT_EQ(atoms[i]->children.size(), 4u);
            continue;
        }
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->child(id_of<KaxChapterString>())->string_value(), row.title);
        EXPECT_EQ(display->child(id_of<KaxChapterLanguage>())->string_value(), "eng");
    }
}

TEST(Chapters, ChaptersFollowTracksAndAreIndexed)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    output.add_chapter(0, 1, 1000, 0, "Only");
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.trailer(), 0);

    const CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &segment = *file.segment();
    const CElement *tracks = segment.child(id_of<KaxTracks>());
    const CElement *chapters = segment.child(id_of<KaxChapters>());
    ASSERT_NE(tracks, nullptr);
    ASSERT_NE(chapters, nullptr);
    // Equality, not just a later position: no other element may lie between the tracks and the
    // chapters.
    EXPECT_EQ(chapters->position, tracks->end());

    const CElement *seek_head = segment.child(id_of<KaxSeekHead>());
    ASSERT_NE(seek_head, nullptr);
    // Seek entries count from the first byte of the segment's data, while position counts from the
    // start of the file, so the segment's data start is subtracted.
    const uint64_t relative = chapters->position - file.segment_data_start();
    // Collects every entry for the chapters, so that a duplicate fails the comparison just as a
    // missing or wrong one does.
    std::vector<uint64_t> positions;
    for (const auto &[id, position] : readback::seek_entries(*seek_head)) {
        if (id == id_of<KaxChapters>()) {
            positions.push_back(position);
        }
    }
    EXPECT_EQ(positions, std::vector<uint64_t>{relative}) << readback::dump(*seek_head);
}

TEST(Chapters, NoChaptersWriteNoChaptersElement)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.trailer(), 0);
    const CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    EXPECT_EQ(file.segment()->child(id_of<KaxChapters>()), nullptr) << readback::dump(file);
}

// WebM keeps the chapters in the subset its players read: one edition
// without UID or flags, atoms with their UID, start and display, no flags.
TEST(Chapters, WebmWritesTheWebmSubset)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_VP8);
    output.add_chapter(0, 1, 1000, 0, "Anfang");
    output.add_chapter(4, 1, 1000, 90500, "Mitte");
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.trailer(), 0);
    const CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *edition =
        file.segment()->find({id_of<KaxChapters>(), id_of<KaxEditionEntry>()});
    ASSERT_NE(edition, nullptr) << readback::dump(file);
    const std::vector<const CElement *> atoms = edition->children_with(id_of<KaxChapterAtom>());
    ASSERT_EQ(atoms.size(), 2u);
    // With as many children as atoms, the edition has no room for a UID, a flag or anything else.
    EXPECT_EQ(edition->children.size(), atoms.size()) << readback::dump(*edition);
    // Ids 0 and 4 give UIDs 1 and 5, and 90500 ms is 90500000000 ns.
    const struct {
        uint64_t uid;
        uint64_t start_ns;
        const char *title;
    } expected[] = {{1, 0, "Anfang"}, {5, 90500000000, "Mitte"}};
    for (size_t i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint32_t> ids = {id_of<KaxChapterUID>(), id_of<KaxChapterTimeStart>(),
                                           id_of<KaxChapterDisplay>()};
        std::vector<uint32_t> found;
        for (const CElement &child : atoms[i]->children) {
            found.push_back(child.id);
        }
        EXPECT_EQ(found, ids) << readback::dump(*atoms[i]);
        EXPECT_EQ(atoms[i]->child(id_of<KaxChapterUID>())->uint_value(), expected[i].uid);
        EXPECT_EQ(atoms[i]->child(id_of<KaxChapterTimeStart>())->uint_value(),
                  expected[i].start_ns);
        EXPECT_EQ(
            atoms[i]->find({id_of<KaxChapterDisplay>(), id_of<KaxChapterString>()})->string_value(),
            expected[i].title);
        EXPECT_EQ(atoms[i]
                      ->find({id_of<KaxChapterDisplay>(), id_of<KaxChapterLanguage>()})
                      ->string_value(),
                  "eng");
    }
    bool listed = false;
    // Reads the segment's first child as the seek head, so the index has to come first. Only the
    // presence of a chapters entry is checked here, not its position.
    for (const auto &[id, position] : readback::seek_entries(file.segment()->children[0])) {
        listed = listed || id == id_of<KaxChapters>();
    }
    EXPECT_TRUE(listed);
}

// The generator gives 0 for a few seconds every week; those seconds write 1.
TEST(Chapters, EditionUidIsNeverZero)
{
    int zero_seconds = 0;
    for (uint32_t seconds = 1767225600; seconds < 1767225600 + 7 * 86400; ++seconds) {
        // The raw draw is worked out again here because edition_uid_at already turns 0 into 1 and
        // would hide the seconds this test looks for.
        const uint32_t state = seconds * 214013u + 2531011u;
        const bool raw_zero = ((state >> 16) & 0x7FFFu) == 0;
        // Stops at the first bad second rather than reporting up to 604800 of them.
        ASSERT_NE(edition_uid_for(seconds), 0u) << seconds;
        if (raw_zero) {
            ++zero_seconds;
            EXPECT_EQ(edition_uid_for(seconds), 1u) << seconds;
        }
    }
    // Without at least one zero draw in the range, the checks above would pass without ever
    // exercising the replacement by 1.
    EXPECT_GT(zero_seconds, 0) << "the week holds no second whose draw is 0";
}
