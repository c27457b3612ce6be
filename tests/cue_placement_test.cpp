// Where the Cues go: into the space reserved behind the seek head when they
// fit there (a player then has them with the file's head), else after the
// last cluster; the seek head finds them either way, and a Void fills the
// rest of the reserved space to the byte.
#include <cstdint>
#include <string>
#include <vector>

#include <ebml/EbmlVoid.h>
#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>

#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::SchemaCheckedOutputs kSchemaChecked;

using readback::Element;
using readback::id_of;
using namespace libmatroska;

// A key frame a second for `seconds`, in Matroska or WebM, with the
// reserved space the host asks for (0: the default).
std::vector<uint8_t> mux(int seconds, bool webm, uint64_t reserved_space)
{
    harness::Output output(webm ? harness::webm() : harness::matroska());
    output.add_video(HOST_CODEC_VP8);
    if (reserved_space != 0)
        output.set_format_option(MKV_OPTION_RESERVED_SPACE, std::to_string(reserved_space).c_str());
    EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
    for (int64_t pts = 0; pts < seconds * 1000; pts += 250)
        EXPECT_EQ(output.packet(0, pts, {0x10, 0x02, 0x00}, pts % 1000 == 0, 250), 0);
    EXPECT_EQ(output.trailer(), 0);
    return output.bytes();
}

struct Layout {
    readback::File file;
    const Element *cues = nullptr;
    bool in_front = false;
    uint64_t reserved_end = 0; // where Info starts, segment-relative
};

// Checks what holds wherever the Cues are: the seek head lists them at
// their place, and the reserved space is the seek head, the Cues when they
// are there, and a Void to its end.
Layout read_layout(const std::vector<uint8_t> &bytes)
{
    Layout out;
    out.file = readback::parse(bytes);
    EXPECT_TRUE(out.file.complete) << out.file.problem;
    const Element *segment = out.file.segment();
    if (segment == nullptr || segment->children.size() < 3)
        return out;
    const uint64_t data_start = out.file.segment_data_start();
    out.cues = segment->child(id_of<KaxCues>());
    const Element *info = segment->child(id_of<KaxInfo>());
    out.reserved_end = info->position - data_start;
    const std::vector<const Element *> clusters = segment->children_with(id_of<KaxCluster>());
    EXPECT_EQ(segment->children[0].id, id_of<KaxSeekHead>());
    out.in_front = out.cues != nullptr && out.cues->position < clusters.front()->position;
    size_t next = 1;
    if (out.in_front) {
        EXPECT_EQ(segment->children[1].id, id_of<KaxCues>());
        next = 2;
    }
    const Element &before_info = segment->children[next];
    if (before_info.id == id_of<libebml::EbmlVoid>()) {
        EXPECT_EQ(before_info.position, segment->children[next - 1].end());
        EXPECT_EQ(before_info.end(), info->position);
    } else {
        EXPECT_EQ(segment->children[next - 1].end(), info->position) << "nothing fills the rest";
    }
    bool listed = false;
    for (const auto &[id, position] : readback::seek_entries(segment->children[0])) {
        if (id == id_of<KaxCues>())
            listed = out.cues != nullptr && position == out.cues->position - data_start;
    }
    EXPECT_EQ(listed, out.cues != nullptr);
    if (out.cues != nullptr) {
        EXPECT_EQ(out.cues->children_with(id_of<KaxCuePoint>()).size(), clusters.size());
    }
    return out;
}

TEST(CuePlacement, CuesGoInFrontWhenTheyFitElseAfterTheClusters)
{
    struct Row {
        const char *label;
        int seconds;
        uint64_t reserved_space;
        bool in_front;
    };
    // A cue point of a key frame takes 12 to 14 bytes here.
    const Row rows[] = {
        {"a minute", 60, 0, true},
        {"an hour", 3600, 0, false},
        {"an hour with room asked for", 3600, MKV_RESERVED_SPACE_FOR(3600), true},
    };
    for (bool webm : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(webm ? "WebM, " : "Matroska, ") + row.label);
            const Layout layout = read_layout(mux(row.seconds, webm, row.reserved_space));
            ASSERT_NE(layout.cues, nullptr);
            EXPECT_EQ(layout.in_front, row.in_front);
            const uint64_t reserved = row.reserved_space != 0 ? row.reserved_space : 4096;
            EXPECT_EQ(layout.reserved_end, reserved + (reserved < 16383 ? 3 : 4));
        }
    }
}

// Seek head and Cues that fill the reserved space exactly, or leave room
// for the smallest Void (2 bytes), stay in front; a single byte left, too
// small for a Void, sends them after the clusters.
TEST(CuePlacement, ReservedSpaceBoundaries)
{
    // Ten minutes: cue points beyond the default space. The bytes the seek
    // head and the Cues take depend on where the clusters lie, so the space
    // they need is found by reserving what the last mux needed, until that
    // is what it needs.
    uint64_t used = 16000;
    for (int round = 0; round < 4; ++round) {
        const Layout layout = read_layout(mux(600, false, used - 3));
        ASSERT_TRUE(layout.in_front);
        const uint64_t needed = layout.cues->end() - layout.file.segment_data_start();
        if (needed == used)
            break;
        used = needed;
    }
    struct Row {
        uint64_t space; // the reserved space, head included
        bool in_front;
    };
    const Row rows[] = {{used, true}, {used + 1, false}, {used + 2, true}, {used + 3, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE("reserved space of " + std::to_string(row.space) + " bytes for " +
                     std::to_string(used));
        const uint64_t data = row.space - 3; // the Void's head: ID and a 2-byte size
        const Layout layout = read_layout(mux(600, false, data));
        ASSERT_NE(layout.cues, nullptr);
        EXPECT_EQ(layout.in_front, row.in_front);
        EXPECT_EQ(layout.reserved_end, row.space);
    }
}

} // namespace
