// Format-level options, as a host hands them over through the optional
// host service: each changes what it names, and a value it does not take
// fails the header with one report naming the option, before anything is
// written.
#include <cstdint>
#include <string>
#include <vector>

#include <ebml/EbmlVoid.h>
#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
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

TEST(FormatOptions, ValuesNotTakenFailTheHeaderNamingTheOption)
{
    struct CRow {
        const char *key;
        const char *value;
    };
    const CRow rows[] = {
        {MKV_OPTION_RESERVED_SPACE, "4095"},   {MKV_OPTION_RESERVED_SPACE, "67108865"},
        {MKV_OPTION_RESERVED_SPACE, "8k"},     {MKV_OPTION_RESERVED_SPACE, "-4096"},
        {MKV_OPTION_RESERVED_SPACE, ""},       {MKV_OPTION_DATE_UTC, "-1"},
        {MKV_OPTION_DATE_UTC, "253402300800"}, {MKV_OPTION_DATE_UTC, "now"},
        {MKV_OPTION_CUE_POINTS, "all"},        {MKV_OPTION_CUE_POINTS, ""},
    };
    for (bool webm : {false, true}) {
        for (const CRow &row : rows) {
            SCOPED_TRACE(std::string(webm ? "WebM " : "Matroska ") + row.key + "=" + row.value);
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            output.add_video(HOST_CODEC_VP8);
            output.set_format_option(row.key, row.value);
            harness::reset_sink();
            EXPECT_EQ(output.header(), -1);
            const harness::CSinkState sink = harness::sink_state();
            EXPECT_EQ(sink.reports, 1);
            EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
            EXPECT_EQ(sink.description.rfind("Format option \"" + std::string(row.key) + "\"", 0),
                      0u)
                << sink.description;
            EXPECT_NE(sink.description.find("\"" + std::string(row.value) + "\"",
                                            std::string(row.key).size() + 16),
                      std::string::npos)
                << sink.description;
            EXPECT_TRUE(output.bytes().empty());
            EXPECT_EQ(output.trailer(), -1);
        }
    }
}

TEST(FormatOptions, DateUtcAndReservedSpaceAreTheHostsAndUnknownKeysChangeNothing)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.set_format_option(MKV_OPTION_DATE_UTC, "1767225600"); // 2026-01-01
    output.set_format_option(MKV_OPTION_RESERVED_SPACE, "20000");
    output.set_format_option("a key of a later version", "whatever");
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    ASSERT_EQ(output.packet(0, 0, {0x10, 0x02, 0x00}, HOST_PACKET_FLAG_KEY, 40), 0);
    ASSERT_EQ(output.trailer(), 0);
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *info = file.segment()->child(id_of<KaxInfo>());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->child(id_of<KaxDateUTC>())->int_value(), 1767225600);
    // The seek head's space stays 4096 bytes, so that Info stays near the
    // start; the rest is a room before the first cluster.
    EXPECT_EQ(info->position - file.segment_data_start(), 4096u + 3);
    // The room follows Tracks (the Tags of the statistics come after it).
    const CElement *tracks = file.segment()->child(id_of<KaxTracks>());
    ASSERT_NE(tracks, nullptr);
    const CElement *room = nullptr;
    for (const CElement &child : file.segment()->children) {
        if (child.position == tracks->end()) {
            room = &child;
        }
    }
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->id, id_of<libebml::EbmlVoid>());
    EXPECT_EQ(room->data_size, 20000u - 4096);
}

// Renditions muxed apart share one DateUTC when their host gives it, and
// each Matroska file keeps its own SegmentUID (WebM has none).
TEST(FormatOptions, FilesGivenOneDateShareIt)
{
    for (const bool webm : {true, false}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        std::vector<int64_t> dates;
        std::vector<std::vector<uint8_t>> uids;
        for (int i = 0; i < 2; ++i) {
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            output.add_video(HOST_CODEC_VP8);
            output.set_format_option(MKV_OPTION_DATE_UTC, "0");
            ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
            ASSERT_EQ(output.trailer(), 0);
            const readback::CFile file = readback::parse(output.bytes());
            const CElement *info = file.segment()->child(id_of<KaxInfo>());
            dates.push_back(info->child(id_of<KaxDateUTC>())->int_value());
            const CElement *uid = info->child(id_of<KaxSegmentUID>());
            EXPECT_EQ(uid == nullptr, webm);
            if (uid != nullptr) {
                uids.push_back(uid->data);
            }
        }
        EXPECT_EQ(dates[0], 0);
        EXPECT_EQ(dates[1], 0);
        if (!webm) {
            ASSERT_EQ(uids.size(), 2u);
            EXPECT_NE(uids[0], uids[1]);
        }
    }
}

} // namespace
