// The codec rows as a file shows them: a few codecs of each kind muxed into
// Matroska and WebM, read back for the CodecID, the WebM refusal, the
// block's bytes and the DocTypeVersion.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"

using builder_check::Bytes;
using builder_check::cat;
using readback::id_of;

namespace {

// One row is one single-track file: `config` and `packet` go in, the fields around them are what
// must come out. An empty `config` means the stream gets none at all. `refused_as` is read only
// when `webm` is false, so rows that WebM takes leave it at its default.
struct CCodecRow {
    const char *name;
    int32_t media_type;
    uint32_t codec;
    Bytes config;
    const char *codec_id; // as written in Matroska
    bool webm;            // WebM takes it
    uint64_t doc_type_version;
    Bytes packet;
    Bytes block;                 // the block's frame bytes
    const char *refused_as = ""; // what WebM's refusal calls it, when WebM refuses it
};

// googletest finds this by argument-dependent lookup, so it has to stay in the row's own
// namespace. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const CCodecRow &row, std::ostream *out)
{
    *out << row.name;
}

const Bytes kH264AnnexB =
    readback::unhex("00 00 00 01 67 64 00 1F AC D9 40 00 00 00 01 68 EE 3C 80");
const Bytes kAv1Frame = {0x32, 0x02, 0xAA, 0xBB}; // a Frame OBU with its size field

// Stops at the terminating NUL and leaves it out, so scripts and dialogue lines compare by their
// characters alone.
Bytes text(const char *value)
{
    return Bytes(value, value + std::char_traits<char>::length(value));
}

// SSA v4 and Advanced SSA scripts through their [Events] Format lines.
const char kSsaScript[] = "[Script Info]\r\nScriptType: v4.00\r\n\r\n[V4 Styles]\r\n"
                          "Format: Name, Fontname, Fontsize\r\nStyle: Default,Arial,20\r\n\r\n"
                          "[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, "
                          "MarginR, MarginV, Effect, Text\r\n";
const char kAssScript[] = "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n"
                          "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                          "MarginV, Effect, Text\n";
// Says v4.00 and has Advanced SSA's styles: undecided, so ASS.
const char kMixedScript[] = "[Script Info]\nScriptType: v4.00\n\n[V4+ Styles]\n[Events]\n";

// `packet` and `block` differ where the muxer rewrites the data. The H.264 start code 00 00 00 01
// becomes the length 00 00 00 03 of the three bytes after it; HEVC's three-byte start code becomes
// a four-byte length, so that block is one byte longer than its packet. An SSA line loses its
// "Dialogue:" and both times and gains a running number in front: "Dialogue: 2,...,Default" is
// stored as "0,2,Default". The constants used from this file must stay above the table, because
// they are initialised in the order they are written.
const CCodecRow kRows[] = {
    {"Vp9AsGiven", HOST_MEDIA_VIDEO, HOST_CODEC_VP9, {}, "V_VP9", true, 2, {1, 2, 3}, {1, 2, 3}},
    {"Av1WithoutItsTemporalDelimiter", HOST_MEDIA_VIDEO, HOST_CODEC_AV1,
     codec_fixtures::av1_sequence_header_obu(codec_fixtures::kAv1MainPayload), "V_AV1", true, 2,
     cat({codec_fixtures::kAv1TemporalDelimiter, kAv1Frame}), kAv1Frame},
    {"H264AnnexBLengthPrefixed", HOST_MEDIA_VIDEO, HOST_CODEC_H264, kH264AnnexB, "V_MPEG4/ISO/AVC",
     false, 2, readback::unhex("00 00 00 01 65 88 84"), readback::unhex("00 00 00 03 65 88 84"),
     "H.264 video"},
    {"HevcAnnexBLengthPrefixed", HOST_MEDIA_VIDEO, HOST_CODEC_HEVC, codec_fixtures::kHevcAnnexB,
     "V_MPEGH/ISO/HEVC", false, 2, readback::unhex("00 00 01 26 01 AF 1C"),
     readback::unhex("00 00 00 04 26 01 AF 1C"), "HEVC video"},
    {"OpusNeedsVersion4",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_OPUS,
     codec_fixtures::kOpusStereoHead,
     "A_OPUS",
     true,
     4,
     {0xFC, 0xFF, 0xFE},
     {0xFC, 0xFF, 0xFE}},
    {"MatroskaOnlyAudio",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_MP3,
     {},
     "A_MPEG/L3",
     false,
     2,
     {9},
     {9},
     "MP3 audio"},
    // A cue without identifier and settings: its text alone; its cue point's
    // CueDuration needs version 4.
    {"WebvttCue",
     HOST_MEDIA_SUBTITLE,
     HOST_CODEC_WEBVTT,
     {},
     "S_TEXT/WEBVTT",
     true,
     4,
     {'\n', '\n', 'H', 'i'},
     {'H', 'i'}},
    {"PlainText",
     HOST_MEDIA_SUBTITLE,
     HOST_CODEC_TEXT,
     {},
     "S_TEXT/UTF8",
     false,
     2,
     {'h', 'i'},
     {'h', 'i'},
     "UTF-8 text subtitles"},
    {"SsaV4Script", HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA, text(kSsaScript), "S_TEXT/SSA", false, 2,
     text("Dialogue: Marked=0,0:00:00.00,0:00:01.00,Default,,0000,0000,0000,,Hi"),
     text("0,0,Default,,0000,0000,0000,,Hi"), "SSA/ASS subtitles"},
    {"AssScript", HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA, text(kAssScript), "S_TEXT/ASS", false, 2,
     text("Dialogue: 2,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hi"), text("0,2,Default,,0,0,0,,Hi"),
     "SSA/ASS subtitles"},
    {"SsaAndAssSignsMeanAss", HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA, text(kMixedScript), "S_TEXT/ASS",
     false, 2, text("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hi"),
     text("0,0,Default,,0,0,0,,Hi"), "SSA/ASS subtitles"},
    {"VideoByQuickTimeCode",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_SVQ3,
     {},
     "V_QUICKTIME",
     false,
     2,
     {7},
     {7},
     "codec 24 video"},
    {"VideoByAviCode",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_H263,
     {},
     "V_MS/VFW/FOURCC",
     false,
     2,
     {7},
     {7},
     "codec 5 video"},
    {"AudioByWaveTag",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_ADPCM_MS,
     {},
     "A_MS/ACM",
     false,
     2,
     {5},
     {5},
     "codec 69638 audio"},
};

// Holds no state of its own: each test builds a new output from its row, so the rows don't depend
// on each other.
class CodecRows : public ::testing::TestWithParam<CCodecRow> {};

// Adds the row's only stream. Video and audio have their own helpers in the harness; other kinds,
// here the subtitles, go through add_stream() with their media type.
HostStream &add(harness::COutput &output, const CCodecRow &row)
{
    HostStream &stream = row.media_type == HOST_MEDIA_VIDEO ? output.add_video(row.codec)
                         : row.media_type == HOST_MEDIA_AUDIO
                             ? output.add_audio(row.codec)
                             : output.add_stream(row.media_type, row.codec);
    // Skipping an empty configuration leaves the stream as the harness made it, which is how the
    // rows with {} show that their codec can do without one.
    if (!row.config.empty()) {
        output.set_config(stream, row.config);
    }
    return stream;
}

// Takes one packet through header, packet and trailer, then parses the finished bytes. The three
// calls must come in this order, and each is an ASSERT because the later steps mean nothing once
// one has failed.
TEST_P(CodecRows, MatroskaHoldsTheCodecIdTheBlockAndTheVersion)
{
    const CCodecRow &row = GetParam();
    harness::COutput output;
    add(output, row);
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    harness::CPacketSpec packet;
    packet.data = row.packet;
    // The same flags and durations serve video, audio and subtitle rows alike, so only the row's
    // data and codec vary between the runs.
    packet.flags = HOST_PACKET_FLAG_KEY;
    packet.duration = 20;
    packet.subtitle_duration = 1000;
    ASSERT_EQ(output.packet(packet), 0) << harness::sink_state().description;
    ASSERT_EQ(output.trailer(), 0) << harness::sink_state().description;

    const readback::CFile file = readback::parse(output.bytes());
    // A file that did not parse to its end stops the test here, with the reader's own account of
    // the problem, before the lookups below walk its elements.
    ASSERT_TRUE(file.complete) << file.problem;
    // Follows the path from the Segment down through Tracks and TrackEntry to CodecID. The result
    // is null when the element is missing, so it is checked before it is read.
    const readback::CElement *codec_id =
        file.segment()->find({id_of<libmatroska::KaxTracks>(), id_of<libmatroska::KaxTrackEntry>(),
                              id_of<libmatroska::KaxCodecID>()});
    ASSERT_NE(codec_id, nullptr) << readback::dump(file);
    EXPECT_EQ(codec_id->string_value(), row.codec_id);
    // From here a mismatch is only noted and the test goes on, so one run reports a wrong CodecID,
    // version and block together.
    EXPECT_EQ(file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value(),
              row.doc_type_version);
    // One packet must give exactly one block. The ASSERT also keeps blocks[0] from being read out
    // of an empty list.
    const std::vector<readback::CFileBlock> blocks = readback::blocks_of(file);
    ASSERT_EQ(blocks.size(), 1u) << readback::dump(file);
    EXPECT_EQ(blocks[0].view.frame, row.block);
}

// Both outcomes are decided when the header is written, so no packet is sent in this test.
TEST_P(CodecRows, WebmTakesOnlyItsCodecs)
{
    const CCodecRow &row = GetParam();
    harness::COutput output(harness::webm());
    add(output, row);
    // Clears what was recorded while the stream was being added, so the code and text read below
    // come from header() alone.
    harness::reset_sink();
    // A codec that WebM takes needs only a successful header; the refusal checks below would have
    // nothing to compare with.
    if (row.webm) {
        EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
        return;
    }
    EXPECT_EQ(output.header(), -1);
    // One copy of the state serves both checks, so the code and the description belong to the same
    // moment.
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.code, MKV_ERROR_UNSUPPORTED);
    // The whole message is compared, up to its newline. The stream number is 0 because the output
    // holds a single stream; the MP3 row, for example, expects "Stream 0: WebM cannot carry MP3
    // audio; only VP8, ...".
    EXPECT_EQ(sink.description, std::string("Stream 0: WebM cannot carry ") + row.refused_as +
                                    "; only VP8, VP9 and AV1 video, Vorbis and Opus audio and "
                                    "WebVTT subtitles are supported for WebM.\n");
}

// Each row runs once through both tests. googletest wants the generated name suffixes to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CodecTable, CodecRows, ::testing::ValuesIn(kRows),
                         builder_check::row_name<CCodecRow>);

} // namespace
