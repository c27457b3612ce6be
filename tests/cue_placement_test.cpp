// Where the Cues go: into the space behind the seek head when they fit
// there, else into the room a host reserved before the first cluster when
// they fit there, else after the last cluster. Either way the seek head
// finds them, Info stays where the head's space ends, and Voids fill what
// is left of each space to the byte.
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
#include <matroska/KaxTracks.h>

#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

using readback::CElement;
using readback::id_of;
using namespace libmatroska;

// The space behind the seek head: a Void of 4096 data bytes, 4099 in all.
constexpr uint64_t kHeadSpace = 4099;

enum class EWhere { front, room, end };

const char *name_of(EWhere where)
{
    return where == EWhere::front ? "front" : where == EWhere::room ? "room" : "end";
}

// A key frame a second for `seconds`, in Matroska or WebM, with the
// reserved space the host asks for (0: the default).
std::vector<uint8_t> mux(int seconds, bool webm, uint64_t reserved_space)
{
    harness::COutput output(webm ? harness::webm() : harness::matroska());
    output.add_video(HOST_CODEC_VP8);
    if (reserved_space != 0) {
        output.set_format_option(MKV_OPTION_RESERVED_SPACE, std::to_string(reserved_space).c_str());
    }
    EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
    for (int64_t pts = 0; pts < seconds * 1000; pts += 250) {
        EXPECT_EQ(output.packet(0, pts, {0x10, 0x02, 0x00}, pts % 1000 == 0, 250), 0);
    }
    EXPECT_EQ(output.trailer(), 0);
    return output.bytes();
}

struct CLayout {
    readback::CFile file;
    const CElement *cues = nullptr;
    EWhere where = EWhere::end;
    uint64_t room_start =
        0; // absolute: where the elements between Tracks and the first cluster begin
};

// Checks what holds wherever the Cues are: the seek head lists them at
// their place, the space behind it ends at Info, and the elements between
// Tracks and the first cluster are Voids and the Cues, filling that room,
// and then the Tags of the tracks' statistics with the Void after them.
CLayout read_layout(const std::vector<uint8_t> &bytes)
{
    CLayout out;
    out.file = readback::parse(bytes);
    EXPECT_TRUE(out.file.complete) << out.file.problem;
    const CElement *segment = out.file.segment();
    if (segment == nullptr || segment->children.size() < 3) {
        return out;
    }
    const uint64_t data_start = out.file.segment_data_start();
    out.cues = segment->child(id_of<KaxCues>());
    const CElement *info = segment->child(id_of<KaxInfo>());
    const CElement *tracks = segment->child(id_of<KaxTracks>());
    const CElement *first_cluster = segment->child(id_of<KaxCluster>());
    EXPECT_EQ(info->position - data_start, kHeadSpace);
    EXPECT_EQ(segment->children[0].id, id_of<KaxSeekHead>());
    const CElement &second = segment->children[1];
    EXPECT_TRUE(second.id == id_of<KaxCues>() || second.id == id_of<libebml::EbmlVoid>());
    if (second.id == id_of<KaxCues>()) {
        out.where = EWhere::front;
        EXPECT_TRUE(segment->children[2].id == id_of<libebml::EbmlVoid>() ||
                    segment->children[2].position == info->position);
    }
    EXPECT_EQ(segment->children[out.where == EWhere::front ? 2 : 1].end(), info->position);
    out.room_start = tracks->end();
    const CElement *tags = segment->child(id_of<KaxTags>());
    EXPECT_NE(tags, nullptr);
    const uint64_t room_end = tags != nullptr ? tags->position : first_cluster->position;
    for (const CElement &child : segment->children) {
        if (child.position < tracks->end() || child.position >= room_end) {
            continue;
        }
        EXPECT_TRUE(child.id == id_of<libebml::EbmlVoid>() || child.id == id_of<KaxCues>())
            << child.position;
        if (child.id == id_of<KaxCues>()) {
            out.where = EWhere::room;
        }
        EXPECT_LE(child.end(), room_end);
    }
    bool listed = false;
    for (const auto &[id, position] : readback::seek_entries(segment->children[0])) {
        if (id == id_of<KaxCues>()) {
            listed = out.cues != nullptr && position == out.cues->position - data_start;
        }
    }
    EXPECT_EQ(listed, out.cues != nullptr);
    if (out.cues != nullptr) {
        EXPECT_EQ(out.cues->children_with(id_of<KaxCuePoint>()).size(),
                  segment->children_with(id_of<KaxCluster>()).size());
    }
    return out;
}

TEST(CuePlacement, CuesGoInFrontWhenTheyFitElseAfterTheClusters)
{
    struct CRow {
        const char *label;
        int seconds;
        uint64_t reserved_space;
        EWhere where;
    };
    // A cue point of a key frame takes 12 to 14 bytes here.
    const CRow rows[] = {
        {"a minute", 60, 0, EWhere::front},
        {"an hour", 3600, 0, EWhere::end},
        {"an hour with room asked for", 3600, MKV_RESERVED_SPACE_FOR(3600), EWhere::room},
        {"an hour with too little room", 3600, 20000, EWhere::end},
        {"a minute with room it does not need", 60, 100000, EWhere::front},
    };
    for (bool webm : {false, true}) {
        for (const CRow &row : rows) {
            SCOPED_TRACE(std::string(webm ? "WebM, " : "Matroska, ") + row.label);
            const CLayout layout = read_layout(mux(row.seconds, webm, row.reserved_space));
            ASSERT_NE(layout.cues, nullptr);
            EXPECT_STREQ(name_of(layout.where), name_of(row.where));
        }
    }
}

// Cues that fill the room exactly, or leave room for the smallest Void
// (2 bytes), go there; a single byte left, too small for a Void, sends
// them after the clusters.
TEST(CuePlacement, ReservedRoomBoundaries)
{
    // Ten minutes: more cue points than the head's space takes. What the
    // room's Void head and the Cues take depends on where the clusters lie,
    // so the room they need is found by reserving what the last mux
    // needed, until that is what it needs.
    auto reserved_for = [](uint64_t room) { return 4096 + room - 3; }; // the room's head: 3 bytes
    uint64_t used = 16000;
    for (int round = 0; round < 4; ++round) {
        const CLayout layout = read_layout(mux(600, false, reserved_for(used)));
        ASSERT_EQ(layout.where, EWhere::room);
        const uint64_t needed = layout.cues->end() - layout.room_start;
        if (needed == used) {
            break;
        }
        used = needed;
    }
    struct CRow {
        uint64_t room; // the room before the first cluster, head included
        EWhere where;
    };
    const CRow rows[] = {{used, EWhere::room},
                         {used + 1, EWhere::end},
                         {used + 2, EWhere::room},
                         {used + 3, EWhere::room}};
    for (const CRow &row : rows) {
        SCOPED_TRACE("a room of " + std::to_string(row.room) + " bytes for " +
                     std::to_string(used));
        const CLayout layout = read_layout(mux(600, false, reserved_for(row.room)));
        ASSERT_NE(layout.cues, nullptr);
        EXPECT_STREQ(name_of(layout.where), name_of(row.where));
    }
}

} // namespace
