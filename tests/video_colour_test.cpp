// The Colour element as files hold it, read back with the test support's
// reader: what each codec's configuration states (AV1 sequence headers and
// HDR metadata OBUs, H.264 and HEVC VUI and SEI from the real encoders,
// VP9 configuration records), the host's colour keys over it, and the
// keys it refuses.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "matroskaenc/colour_metadata.h"
#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_check.h"
#include "tests/support/schema_checked_outputs.h"
#include "tools/synthetic_media/video_encoders.h"

using builder_check::Bytes;
using builder_check::cat;
using readback::CElement;
using readback::CFile;
using readback::id_of;
using namespace libmatroska;

namespace {

// Every file these tests finish holds to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// The Colour element's unsigned children a row expects, by ID.
using Fields = std::vector<std::pair<uint32_t, uint64_t>>;

// The mastering display of synthetic_media::hdr10_metadata, as the
// Colour element holds it: chromaticities (red, green, blue, white point)
// and luminances (cd/m²).
struct CMastering {
    // An x and y pair for each colour, in the order that the list of IDs in expect_mastering
    // follows. Changing one order means changing the other.
    double chromaticities[8];
    double luminance_max;
    double luminance_min;
};
// The AV1 and the SEI fixtures both encode this same display, each in its own units, so the rows
// of both kinds can share one expected value.
constexpr CMastering kHdr10Mastering = {
    {0.708, 0.292, 0.17, 0.797, 0.131, 0.046, 0.3127, 0.329}, 1000.0, 0.005};
constexpr uint64_t kHdr10MaxCll = 1000;
constexpr uint64_t kHdr10MaxFall = 400;

// The constants from here to kMaxFall stand in the order in which the Colour element holds these
// children. Expected lists must keep that order, because expect_fields compares the sequence too.
const uint32_t kMatrix = id_of<KaxVideoColourMatrix>();
const uint32_t kBits = id_of<KaxVideoBitsPerChannel>();
const uint32_t kSubsamplingHorz = id_of<KaxVideoChromaSubsampHorz>();
const uint32_t kSubsamplingVert = id_of<KaxVideoChromaSubsampVert>();
const uint32_t kSitingHorz = id_of<KaxVideoChromaSitHorz>();
const uint32_t kSitingVert = id_of<KaxVideoChromaSitVert>();
const uint32_t kRange = id_of<KaxVideoColourRange>();
const uint32_t kTransfer = id_of<KaxVideoColourTransferCharacter>();
const uint32_t kPrimaries = id_of<KaxVideoColourPrimaries>();
const uint32_t kMaxCll = id_of<KaxVideoColourMaxCLL>();
const uint32_t kMaxFall = id_of<KaxVideoColourMaxFALL>();

// AV1 sequence header payloads: main profile, 1920x1080, level 4.0, then
// their color_config.
Bytes av1_payload(const char *color_config)
{
    // The fixed bits describe the frame and color_config is spliced in after them, followed by a
    // zero bit for the absence of film grain. Width and height are stored less one in 11 bits
    // each: 11101111111 is 1919 and 10000110111 is 1079. The joined string is a temporary that
    // lives until the call has returned, so passing its c_str() is enough.
    return codec_fixtures::with_trailing_bits(
        (std::string("000 0 0 0 0 00000 000000000000 01000 0 1010 1010"
                     " 11101111111 10000110111 0 0 1 1 1 1 1 1 1 1 1 1 1 110 0 1 1 ") +
         color_config + " 0")
            .c_str());
}
// 10-bit, BT.2020 primaries (9), PQ (16), BT.2020 non-constant luminance
// (9), full range, chroma at the left between the rows (1).
const Bytes kAv1Pq = av1_payload("1 0 1 00001001 00010000 00001001 1 01 0");
// Described as BT.709 but for the primaries, a code H.273 reserves (3).
const Bytes kAv1ReservedPrimaries = av1_payload("0 0 1 00000011 00000001 00000001 0 00 0");
// Its record: profile 0, level 8; high bit depth, 4:2:0, sample position 1.
const Bytes kAv1PqRecordHeader = {0x81, 0x08, 0x4D, 0x00};

// Metadata OBUs (type 5, with their size fields) of HDR10: MaxCLL 1000,
// MaxFALL 400; the primaries in 0.16, luminances in 24.8 and 18.14.
const Bytes kAv1Cll = {0x2A, 0x05, 0x01, 0x03, 0xE8, 0x01, 0x90};
// The colours come in the order red, green, blue here, unlike in the SEI payload below. Red x is
// 0.708 × 65536, rounded to 46400 or B5 40, and the largest luminance is 1000 × 256 = 256000 or 03
// E8 00. Such rounding is why the values are compared with a tolerance.
const Bytes kAv1Mdcv = {0x2A, 0x19, 0x02, 0xB5, 0x40, 0x4A, 0xC1, // red 0.708, 0.292
                        0x2B, 0x85, 0xCC, 0x08,                   // green 0.17, 0.797
                        0x21, 0x89, 0x0B, 0xC7,                   // blue 0.131, 0.046
                        0x50, 0x0D, 0x54, 0x39,                   // white 0.3127, 0.329
                        0x00, 0x03, 0xE8, 0x00,                   // 1000 cd/m²
                        0x00, 0x00, 0x00, 0x52};                  // 0.005 cd/m² (82 / 16384)

// The SEI payload of HDR10 (mastering display, then content light level)
// in the units of H.264 and HEVC, with its trailing bits.
const Bytes kHdrSeiPayload = {0x89, 0x18, 0x21, 0x34, 0x9B, 0xAA, // green 8500, 39850
                              0x19, 0x96, 0x08, 0xFC,             // blue 6550, 2300
                              0x8A, 0x48, 0x39, 0x08,             // red 35400, 14600
                              0x3D, 0x13, 0x40, 0x42,             // white 15635, 16450
                              0x00, 0x98, 0x96, 0x80,             // 1000 cd/m²
                              0x00, 0x00, 0x00, 0x32,             // 0.005 cd/m²
                              0x90, 0x04, 0x03, 0xE8, 0x01, 0x90, 0x80};

// A NAL unit's payload with emulation-prevention bytes, as a stream holds it.
Bytes escaped(const Bytes &payload)
{
    // After two zero bytes, any byte from 0 to 3 gets a 03 in front, so the payload can never
    // contain a start code. The end of the largest luminance and the smallest one, 80 00 00 00 32,
    // become 80 00 00 03 00 32.
    Bytes out;
    int zeros = 0;
    for (const uint8_t byte : payload) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            // The inserted 03 breaks the run of zeros, so the count starts again with the byte
            // that is written next.
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// The NAL header, two bytes for HEVC and one for H.264, stays in front of the escaped payload.
// Both constants are built from kHdrSeiPayload when the program starts, in the order of their
// definitions, so they have to stay below it.
const Bytes kHevcHdrSei = cat({{0x4E, 0x01}, escaped(kHdrSeiPayload)}); // prefix SEI
const Bytes kH264HdrSei = cat({{0x06}, escaped(kHdrSeiPayload)});

// The NAL units of Annex-B bytes.
std::vector<Bytes> nal_units(const Bytes &stream)
{
    // Splits at the three-byte start code 00 00 01. In a four-byte start code the extra zero
    // counts as the tail of the unit before it and is trimmed there. 00 00 00 01 40 01 00 00 00 01
    // 42 gives the units 40 01 and 42. An empty stream gives no units.
    std::vector<Bytes> units;
    size_t at = 0;
    const auto start_code_at = [&](size_t i) {
        return i + 3 <= stream.size() && stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1;
    };
    // Skips whatever comes before the first start code, including the extra zero of a four-byte
    // one. A stream without any start code ends here with no units.
    while (at < stream.size() && !start_code_at(at)) {
        ++at;
    }
    while (at < stream.size()) {
        const size_t begin = at + 3;
        // The unit runs to the next start code, or to the end of the stream for the last unit.
        size_t end = begin;
        while (end < stream.size() && !start_code_at(end)) {
            ++end;
        }
        // Zeros at the end are padding or belong to the next start code, since a NAL unit does not
        // end in a zero byte. The limit at begin keeps an all-zero stretch from trimming past the
        // start of the unit.
        size_t last = end;
        while (last > begin && stream[last - 1] == 0) {
            --last;
        }
        units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(begin),
                           stream.begin() + static_cast<std::ptrdiff_t>(last));
        // Here at is either the next start code or the end of the stream, and it has moved by at
        // least three bytes, so the loop ends.
        at = end;
    }
    return units;
}

synthetic_media::CVideoSpec described_spec(synthetic_media::CColourSpec colour)
{
    // One small frame is enough, because the tests use only the configuration that the encoder
    // returns, not the picture.
    synthetic_media::CVideoSpec wanted;
    wanted.width = 64;
    wanted.height = 64;
    wanted.frames = 1;
    wanted.colour = colour;
    return wanted;
}

// Primaries, transfer and matrix are ITU-T H.273 codes, the same numbers that the Colour element
// stores. The range differs: the flag is a bool here, while the file holds 2 for full and 1 for
// limited.
synthetic_media::CColourSpec colour_spec(int primaries, int transfer, int matrix, bool full)
{
    synthetic_media::CColourSpec colour;
    colour.primaries = primaries;
    colour.transfer = transfer;
    colour.matrix = matrix;
    colour.full_range = full;
    return colour;
}

// x265's VPS, SPS and PPS of a BT.2020 PQ full-range stream.
const Bytes &hevc_pq_config()
{
    // A static local, so the encoder runs on the first call only and the returned reference stays
    // valid afterwards. The Annex-B row and the record row both start from these bytes.
    static const Bytes config =
        synthetic_media::encode_hevc(described_spec(colour_spec(9, 16, 9, true))).config;
    return config;
}

// The same units as a decoder configuration record, with a prefix SEI array.
Bytes hevc_pq_record()
{
    // A record stores units without start codes, so the Annex-B configuration is first cut into
    // its units, which are then sorted by type.
    const std::vector<Bytes> units = nal_units(hevc_pq_config());
    std::vector<Bytes> vps, sps, pps;
    for (const Bytes &unit : units) {
        // The type is the six bits below the top bit of the first header byte; the shift is
        // applied before the mask. 0x40 gives 32 for the VPS, 0x42 gives 33 for the SPS and 0x44
        // gives 34. The next line puts every type other than 32 and 33 with the PPS, so the
        // configuration must hold no other unit ahead of it.
        const int type = unit[0] >> 1 & 0x3F;
        (type == 32 ? vps : type == 33 ? sps : pps).push_back(unit);
    }
    // The four arrays match the 4 given to the header, and a change to one needs a change to the
    // other. Each array begins with its unit type, 0x20 to 0x22 for the parameter sets and 0x27
    // (39) for the prefix SEI. Each list must hold at least one unit, because its first is taken
    // without a check.
    return cat({codec_fixtures::hevc_main_header(4), codec_fixtures::hevc_array(0x20, {vps[0]}),
                codec_fixtures::hevc_array(0x21, {sps[0]}),
                codec_fixtures::hevc_array(0x22, {pps[0]}),
                codec_fixtures::hevc_array(0x27, {kHevcHdrSei})});
}

// Both forms are encoded on the first call, whichever is asked for, and kept for the rest of the
// run. They share one description, BT.709 with full range, so the two H.264 rows expect the same
// basic fields.
const Bytes &h264_bt709_config(synthetic_media::EH264Form form)
{
    static const Bytes annex_b =
        synthetic_media::encode_h264(described_spec(colour_spec(1, 1, 1, true)),
                                     synthetic_media::EH264Form::annex_b)
            .config;
    static const Bytes avcc =
        synthetic_media::encode_h264(described_spec(colour_spec(1, 1, 1, true)),
                                     synthetic_media::EH264Form::avcc)
            .config;
    return form == synthetic_media::EH264Form::annex_b ? annex_b : avcc;
}

// Null means that there is no segment or that the path from Tracks down to Colour breaks off
// somewhere. The rows that expect no Colour element rely on this, so callers check the result
// before using it.
const CElement *colour_of(const CFile &file)
{
    const CElement *segment = file.segment();
    return segment == nullptr ? nullptr
                              : segment->find({id_of<KaxTracks>(), id_of<KaxTrackEntry>(),
                                               id_of<KaxTrackVideo>(), id_of<KaxVideoColour>()});
}

// The file must have an EBML head with a DocTypeVersion, since neither is checked here.
uint64_t doc_type_version(const CFile &file)
{
    return file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value();
}

// Works in two parts: each expected child must be present with its value, and then the list of IDs
// must match. The second part catches children that nobody expected and a wrong order, which the
// lookups by ID would miss.
void expect_fields(const CElement &colour, const Fields &fields)
{
    std::vector<uint32_t> ids;
    for (const CElement &child : colour.children) {
        // The mastering metadata is a master element without an unsigned value of its own, so it
        // is left out of the list and checked by expect_mastering.
        if (child.id != id_of<KaxVideoColourMasterMeta>()) {
            ids.push_back(child.id);
        }
    }
    std::vector<uint32_t> expected_ids;
    for (const auto &[id, value] : fields) {
        expected_ids.push_back(id);
        const CElement *child = colour.child(id);
        // A missing child ends this function before the comparison of the ID lists, but not the
        // test that called it.
        ASSERT_NE(child, nullptr) << "no element " << std::hex << id;
        EXPECT_EQ(child->uint_value(), value) << "element " << std::hex << id;
    }
    EXPECT_EQ(ids, expected_ids) << "the Colour element's children, in order";
}

void expect_mastering(const CElement &colour, const std::optional<CMastering> &expected)
{
    const CElement *mastering = colour.child(id_of<KaxVideoColourMasterMeta>());
    // Presence has to match in both directions, so unexpected mastering metadata fails as well.
    // Once this and the null check have passed, expected is known to hold a value and can be
    // dereferenced.
    ASSERT_EQ(mastering != nullptr, expected.has_value());
    if (mastering == nullptr) {
        return;
    }
    // The same order as CMastering::chromaticities: red, green, blue and white point, x before y.
    // The loop pairs the two by index.
    const uint32_t ids[] = {id_of<KaxVideoRChromaX>(),          id_of<KaxVideoRChromaY>(),
                            id_of<KaxVideoGChromaX>(),          id_of<KaxVideoGChromaY>(),
                            id_of<KaxVideoBChromaX>(),          id_of<KaxVideoBChromaY>(),
                            id_of<KaxVideoWhitePointChromaX>(), id_of<KaxVideoWhitePointChromaY>()};
    for (size_t i = 0; i < 8; ++i) {
        const CElement *value = mastering->child(ids[i]);
        ASSERT_NE(value, nullptr) << "chromaticity " << i;
        EXPECT_NEAR(value->float_value(), expected->chromaticities[i], 0.0001) << i;
    }
    const CElement *max = mastering->child(id_of<KaxVideoLuminanceMax>());
    const CElement *min = mastering->child(id_of<KaxVideoLuminanceMin>());
    ASSERT_NE(max, nullptr);
    ASSERT_NE(min, nullptr);
    // The tolerances allow for the fixed-point units of the streams. The smallest luminance in the
    // AV1 fixture is 82 / 16384, about 0.0050049 and not exactly 0.005.
    EXPECT_NEAR(max->float_value(), expected->luminance_max, 0.01);
    EXPECT_NEAR(min->float_value(), expected->luminance_min, 0.0001);
}

// A codec configuration and what the Colour element read back from the file should hold.
struct CConfigRow {
    const char *label;
    uint32_t codec;
    Bytes config;
    std::optional<Fields> fields; // nothing: no Colour element
    // Nothing here means that Colour must not contain mastering metadata, not that the check is
    // skipped.
    std::optional<CMastering> mastering;
    std::optional<uint64_t> max_cll;
};

// The fields of a 10-bit BT.2020 PQ full-range 4:2:0 stream, with its
// chroma siting when the stream gives it.
Fields pq_fields(bool siting, uint64_t bits = 10)
{
    // Listed in file order. Subsampling of 1 in both directions is 4:2:0. The bit depth is a
    // parameter because the x265 stream is expected to be 8-bit, unlike the AV1 one.
    Fields fields = {{kMatrix, 9}, {kBits, bits}, {kSubsamplingHorz, 1}, {kSubsamplingVert, 1}};
    // The siting has to go in before range, transfer and primaries to keep the file's order. Its
    // values, 1 across and 2 down, stand for chroma at the left and halfway between the rows.
    if (siting) {
        fields.push_back({kSitingHorz, 1});
        fields.push_back({kSitingVert, 2});
    }
    fields.insert(fields.end(), {{kRange, 2}, {kTransfer, 16}, {kPrimaries, 9}});
    return fields;
}

Fields with_light_levels(Fields fields)
{
    // MaxCLL and MaxFALL come after the primaries in the file, so they can be appended to any list
    // built so far. The parameter is a copy, and the caller's list stays as it was.
    fields.insert(fields.end(), {{kMaxCll, kHdr10MaxCll}, {kMaxFall, kHdr10MaxFall}});
    return fields;
}

std::vector<CConfigRow> config_rows()
{
    using codec_fixtures::av1_sequence_header_obu;
    // Shared by both H.264 rows, with and without the SEI. It has no siting fields, so a siting
    // made up for a stream that does not state one would fail the row.
    const Fields bt709_full = {{kMatrix, 1},          {kBits, 8},  {kSubsamplingHorz, 1},
                               {kSubsamplingVert, 1}, {kRange, 2}, {kTransfer, 1},
                               {kPrimaries, 1}};
    // The two AV1 rows with HDR metadata hold their OBUs in opposite orders, so the result must
    // not depend on which comes first. The row with reserved primaries expects only that field to
    // be dropped while the others remain. Rows without any fields expect no Colour element at all,
    // because their configuration says nothing beyond the defaults.
    return {
        {"AV1 sequence header", HOST_CODEC_AV1, av1_sequence_header_obu(kAv1Pq), pq_fields(true),
         std::nullopt, std::nullopt},
        {"AV1 record with HDR metadata OBUs", HOST_CODEC_AV1,
         cat({kAv1PqRecordHeader, av1_sequence_header_obu(kAv1Pq), kAv1Cll, kAv1Mdcv}),
         with_light_levels(pq_fields(true)), kHdr10Mastering, kHdr10MaxCll},
        {"AV1 OBUs with HDR metadata", HOST_CODEC_AV1,
         cat({codec_fixtures::kAv1TemporalDelimiter, av1_sequence_header_obu(kAv1Pq), kAv1Mdcv,
              kAv1Cll}),
         with_light_levels(pq_fields(true)), kHdr10Mastering, kHdr10MaxCll},
        {"AV1 of the codec's defaults", HOST_CODEC_AV1,
         av1_sequence_header_obu(codec_fixtures::kAv1MainPayload), std::nullopt, std::nullopt,
         std::nullopt},
        {"AV1 with reserved primaries", HOST_CODEC_AV1,
         av1_sequence_header_obu(kAv1ReservedPrimaries),
         Fields{{kMatrix, 1},
                {kBits, 8},
                {kSubsamplingHorz, 1},
                {kSubsamplingVert, 1},
                {kRange, 1},
                {kTransfer, 1}},
         std::nullopt, std::nullopt},
        {"HEVC Annex-B from x265 with prefix SEI", HOST_CODEC_HEVC,
         cat({hevc_pq_config(), codec_fixtures::kStartCode4, kHevcHdrSei}),
         with_light_levels(pq_fields(false, 8)), kHdr10Mastering, kHdr10MaxCll},
        {"HEVC record with a prefix SEI array", HOST_CODEC_HEVC, hevc_pq_record(),
         with_light_levels(pq_fields(false, 8)), kHdr10Mastering, kHdr10MaxCll},
        {"HEVC without VUI", HOST_CODEC_HEVC, codec_fixtures::kHevcAnnexB, std::nullopt,
         std::nullopt, std::nullopt},
        {"H.264 Annex-B from x264 with SEI", HOST_CODEC_H264,
         cat({h264_bt709_config(synthetic_media::EH264Form::annex_b), codec_fixtures::kStartCode4,
              kH264HdrSei}),
         with_light_levels(bt709_full), kHdr10Mastering, kHdr10MaxCll},
        {"H.264 record from x264", HOST_CODEC_H264,
         h264_bt709_config(synthetic_media::EH264Form::avcc), bt709_full, std::nullopt,
         std::nullopt},
        // Profile 0, level 3.1, 8-bit, 4:2:0 collocated, full range, BT.709.
        {"VP9 configuration record",
         HOST_CODEC_VP9,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x83, 0x01, 0x01, 0x01, 0x00, 0x00},
         Fields{{kMatrix, 1},
                {kBits, 8},
                {kSubsamplingHorz, 1},
                {kSubsamplingVert, 1},
                {kSitingHorz, 1},
                {kSitingVert, 1},
                {kRange, 2},
                {kTransfer, 1},
                {kPrimaries, 1}},
         std::nullopt,
         std::nullopt},
        {"VP9 codec features",
         HOST_CODEC_VP9,
         {0x01, 0x01, 0x00, 0x03, 0x01, 0x08},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
}

TEST(VideoColour, EachCodecsConfigurationStatesItsColour)
{
    // The vector returned by config_rows() lives as long as the loop, so the reference to each row
    // stays valid.
    for (const CConfigRow &row : config_rows()) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &stream = output.add_video(row.codec);
        output.set_config(stream, row.config);
        // No packets are needed: Colour is part of the track's description, so a header and a
        // trailer already give a file that can be read back in full.
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        ASSERT_EQ(output.trailer(), 0) << harness::sink_state().description;
        const CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        const CElement *colour = colour_of(file);
        // Checks both directions and stops the test on a mismatch, so the two dereferences further
        // down are reached only when both the element and the expected fields exist.
        ASSERT_EQ(colour != nullptr, row.fields.has_value()) << readback::dump(file);
        // Colour is an element of version 4.
        EXPECT_EQ(doc_type_version(file), colour != nullptr ? 4u : 2u);
        // For a row without Colour, its absence and the lower version number are all there is to
        // check.
        if (colour == nullptr) {
            continue;
        }
        expect_fields(*colour, *row.fields);
        expect_mastering(*colour, row.mastering);
    }
}

// WebM keeps Colour and all its children.
TEST(VideoColour, WebmCarriesTheColourElement)
{
    harness::COutput output(harness::webm());
    HostStream &stream = output.add_video(HOST_CODEC_AV1);
    // The same record as in the AV1 row with HDR metadata, so the expected fields and mastering
    // display are the same as in Matroska.
    output.set_config(stream,
                      cat({kAv1PqRecordHeader, codec_fixtures::av1_sequence_header_obu(kAv1Pq),
                           kAv1Cll, kAv1Mdcv}));
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    ASSERT_EQ(output.trailer(), 0) << harness::sink_state().description;
    const CFile file = readback::parse(output.bytes());
    EXPECT_EQ(file.ebml_head()->child(id_of<libebml::EDocType>())->string_value(), "webm");
    // Colour raises the version in WebM just as it does in Matroska.
    EXPECT_EQ(doc_type_version(file), 4u);
    const CElement *colour = colour_of(file);
    ASSERT_NE(colour, nullptr) << readback::dump(file);
    expect_fields(*colour, with_light_levels(pq_fields(true)));
    expect_mastering(*colour, kHdr10Mastering);
}

// Every key gives its field to a codec without a colour of its own, and
// overrides what a configuration states.
TEST(VideoColour, HostKeysGiveAndOverrideEachField)
{
    struct CKey {
        const char *key;
        const char *value;
    };
    // The horizontal and vertical values differ for both subsampling and siting, so a mix-up of
    // the two directions would show. The mastering strings spell out the numbers of
    // kHdr10Mastering.
    const std::vector<CKey> every_key = {
        {MKV_METADATA_COLOUR_PRIMARIES, "12"},
        {MKV_METADATA_COLOUR_TRANSFER, "18"},
        {MKV_METADATA_COLOUR_MATRIX, "14"},
        {MKV_METADATA_COLOUR_RANGE, "full"},
        {MKV_METADATA_COLOUR_BITS_PER_CHANNEL, "12"},
        {MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_HORZ, "1"},
        {MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_VERT, "0"},
        {MKV_METADATA_COLOUR_CHROMA_SITING_HORZ, "2"},
        {MKV_METADATA_COLOUR_CHROMA_SITING_VERT, "1"},
        {MKV_METADATA_COLOUR_MAX_CLL, "1000"},
        {MKV_METADATA_COLOUR_MAX_FALL, "400"},
        {MKV_METADATA_COLOUR_MASTERING_PRIMARIES,
         "0.708,0.292,0.17,0.797,0.131,0.046,0.3127,0.329"},
        {MKV_METADATA_COLOUR_MASTERING_LUMINANCE, "1000,0.005"},
    };
    // The fields are what should remain after the keys have been laid over the configuration, not
    // just what the keys say.
    struct CRow {
        const char *label;
        uint32_t codec;
        Bytes config;
        std::vector<CKey> keys;
        Fields fields;
        std::optional<CMastering> mastering;
    };
    // In the AV1 row the transfer goes from 16 to 18 and the range from 2 to 1, and a MaxCLL
    // appears without a MaxFALL, while the fields that no key names keep the stream's values. In
    // the H.264 row the one key gives exactly one field: nothing such as bit depth or subsampling
    // is filled in beside it.
    const CRow rows[] = {
        {"VP8 by its keys alone",
         HOST_CODEC_VP8,
         {},
         every_key,
         {{kMatrix, 14},
          {kBits, 12},
          {kSubsamplingHorz, 1},
          {kSubsamplingVert, 0},
          {kSitingHorz, 2},
          {kSitingVert, 1},
          {kRange, 2},
          {kTransfer, 18},
          {kPrimaries, 12},
          {kMaxCll, 1000},
          {kMaxFall, 400}},
         kHdr10Mastering},
        {"AV1's stated fields overridden",
         HOST_CODEC_AV1,
         codec_fixtures::av1_sequence_header_obu(kAv1Pq),
         {{MKV_METADATA_COLOUR_TRANSFER, "18"},
          {MKV_METADATA_COLOUR_RANGE, "limited"},
          {MKV_METADATA_COLOUR_MAX_CLL, "600"}},
         {{kMatrix, 9},
          {kBits, 10},
          {kSubsamplingHorz, 1},
          {kSubsamplingVert, 1},
          {kSitingHorz, 1},
          {kSitingVert, 2},
          {kRange, 1},
          {kTransfer, 18},
          {kPrimaries, 9},
          {kMaxCll, 600}},
         std::nullopt},
        {"H.264 without a VUI of its own",
         HOST_CODEC_H264,
         readback::unhex("00 00 00 01 67 64 00 1F AC D9 40 00 00 00 01 68 EE 3C 80"),
         {{MKV_METADATA_COLOUR_PRIMARIES, "1"}},
         {{kPrimaries, 1}},
         std::nullopt},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &stream = output.add_video(row.codec);
        // The VP8 row has no configuration, so its fields can come from the keys alone.
        if (!row.config.empty()) {
            output.set_config(stream, row.config);
        }
        // The keys must be set before header(), which is where they are read and where the track
        // is written.
        for (const CKey &key : row.keys) {
            output.set_metadata(stream, key.key, key.value);
        }
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        ASSERT_EQ(output.trailer(), 0) << harness::sink_state().description;
        const CFile file = readback::parse(output.bytes());
        // Every row ends up with a Colour element, so each file needs version 4, even the one with
        // a single field.
        EXPECT_EQ(doc_type_version(file), 4u);
        const CElement *colour = colour_of(file);
        ASSERT_NE(colour, nullptr) << readback::dump(file);
        expect_fields(*colour, row.fields);
        expect_mastering(*colour, row.mastering);
    }
}

// A key whose value the format or ITU-T H.273 does not allow fails the
// header before anything is written, naming the stream, the key and the
// value.
TEST(VideoColour, KeysOutsideTheirCodesAreRefusedNamingStreamKeyAndValue)
{
    // The report is compared as a whole, so a change to the wording in the muxer has to be
    // repeated here.
    struct CRow {
        int32_t media_type;
        const char *key;
        const char *value;
        const char *report;
    };
    // Several values lie just outside what is allowed: 0 bits per channel where 1 is the least, a
    // siting of 3 where 2 is the most, and a MaxCLL of 65536 where 65535 is. Two mastering rows
    // fail for seven numbers instead of eight and for 1.2 being above 1, and another for giving
    // the smallest luminance first. The audio row uses a valid code, so only the kind of stream
    // can be the cause.
    const CRow rows[] = {
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_PRIMARIES, "3",
         "Stream 1: metadata \"colour_primaries\" is \"3\", a code ITU-T H.273 reserves for "
         "colour primaries."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_PRIMARIES, "13",
         "Stream 1: metadata \"colour_primaries\" is \"13\", a code ITU-T H.273 reserves for "
         "colour primaries."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_TRANSFER, "0",
         "Stream 1: metadata \"colour_transfer\" is \"0\", a code ITU-T H.273 reserves for "
         "transfer characteristics."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_TRANSFER, "19",
         "Stream 1: metadata \"colour_transfer\" is \"19\", a code ITU-T H.273 reserves for "
         "transfer characteristics."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MATRIX, "15",
         "Stream 1: metadata \"colour_matrix\" is \"15\", a code ITU-T H.273 reserves for "
         "matrix coefficients."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MATRIX, "bt709",
         "Stream 1: metadata \"colour_matrix\" must be a decimal ITU-T H.273 code of matrix "
         "coefficients, not \"bt709\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_RANGE, "2",
         "Stream 1: metadata \"colour_range\" must be \"limited\" or \"full\", not \"2\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_BITS_PER_CHANNEL, "0",
         "Stream 1: metadata \"colour_bits_per_channel\" must be a whole number from 1 to 16, "
         "not \"0\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_CHROMA_SITING_VERT, "3",
         "Stream 1: metadata \"colour_chroma_siting_vert\" must be a whole number from 0 to 2, "
         "not \"3\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MAX_CLL, "65536",
         "Stream 1: metadata \"colour_max_cll\" must be a whole number from 0 to 65535, not "
         "\"65536\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MASTERING_PRIMARIES,
         "0.708,0.292,0.17,0.797,0.131,0.046,0.3127",
         "Stream 1: metadata \"colour_mastering_primaries\" must be eight chromaticities from 0 "
         "to 1 separated by commas (red x, red y, green x, green y, blue x, blue y, white point "
         "x, white point y), not \"0.708,0.292,0.17,0.797,0.131,0.046,0.3127\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MASTERING_PRIMARIES,
         "1.2,0.292,0.17,0.797,0.131,0.046,0.3127,0.329",
         "Stream 1: metadata \"colour_mastering_primaries\" must be eight chromaticities from 0 "
         "to 1 separated by commas (red x, red y, green x, green y, blue x, blue y, white point "
         "x, white point y), not \"1.2,0.292,0.17,0.797,0.131,0.046,0.3127,0.329\"."},
        {HOST_MEDIA_VIDEO, MKV_METADATA_COLOUR_MASTERING_LUMINANCE, "0.005,1000",
         "Stream 1: metadata \"colour_mastering_luminance\" must be the largest and the "
         "smallest luminance in cd/m² separated by a comma, the smallest from 0 to the largest, "
         "not \"0.005,1000\"."},
        {HOST_MEDIA_AUDIO, MKV_METADATA_COLOUR_PRIMARIES, "1",
         "Stream 1: metadata \"colour_primaries\" describes a video stream's colour; this "
         "stream is not video."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        harness::COutput output;
        // This stream has no keys and comes first so that the faulty one has index 1. A report
        // that always named stream 0 would then not match.
        output.add_video(HOST_CODEC_VP8);
        HostStream &stream = row.media_type == HOST_MEDIA_VIDEO ? output.add_video(HOST_CODEC_VP9)
                                                                : output.add_audio(HOST_CODEC_MP3);
        output.set_metadata(stream, row.key, row.value);
        // Clears earlier reports, so that the description read below belongs to this header.
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        EXPECT_EQ(harness::sink_state().description, row.report);
        // The keys must be checked before the first write, so not even the EBML head may be in the
        // output.
        EXPECT_TRUE(output.bytes().empty()) << "nothing is written";
        // Releases what the failed header left in place. The result is not checked, as this test
        // is about the report.
        output.trailer();
    }
}

} // namespace
