// mkvmux and colour: what each input states outside its configuration
// (HEVC and H.264 SEI of the first access unit, AV1 metadata OBUs, a VP9
// key frame's colour space and range, a Matroska input's Colour element)
// in the Colour element, the options that set or override it, and the
// values they refuse.
#ifndef MKVMUX_NOT_BUILT

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/ebml_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "tests/support/schema_check.h"

namespace {

using namespace mkvmux_test;
using namespace libmatroska;
using readback::CElement;
using readback::id_of;

constexpr int kFrames = 6;
// An IVF file opens with a 32-byte header, and each frame has 12 bytes before its data: a 4-byte
// little-endian length and an 8-byte timestamp.
constexpr size_t kIvfHeaderSize = 32;
constexpr size_t kIvfFrameHeaderSize = 12;
// The same display as expect_hdr10_mastering() checks, in the option's integer units:
// chromaticities count 0.00002, so R's 35400 is 0.708, and luminances count 0.0001 cd/m², so
// L(10000000,50) is 1000 and 0.005. The order is green, blue, red, not red first.
constexpr const char *kHdr10Display =
    "G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(10000000,50)";

using Fields = std::vector<std::pair<uint32_t, uint64_t>>;

// These ids are the keys of a Fields list. Such a list must follow the order of the children in
// the file, since expect_fields() compares the sequence as well as the values.
const uint32_t kMatrix = id_of<KaxVideoColourMatrix>();
const uint32_t kBits = id_of<KaxVideoBitsPerChannel>();
const uint32_t kSubsamplingHorz = id_of<KaxVideoChromaSubsampHorz>();
const uint32_t kSubsamplingVert = id_of<KaxVideoChromaSubsampVert>();
const uint32_t kRange = id_of<KaxVideoColourRange>();
const uint32_t kTransfer = id_of<KaxVideoColourTransferCharacter>();
const uint32_t kPrimaries = id_of<KaxVideoColourPrimaries>();
const uint32_t kMaxCll = id_of<KaxVideoColourMaxCLL>();
const uint32_t kMaxFall = id_of<KaxVideoColourMaxFALL>();

// The frames of an IVF file one after the other: AV1's temporal units as
// an OBU stream.
Bytes obu_stream_of(const Bytes &ivf)
{
    Bytes out;
    // The condition asks for a whole frame header, so an input that ends after the file header
    // gives an empty stream and trailing bytes too few for a header are ignored. Each frame's
    // length is used as read, so the input must hold every frame in full.
    for (size_t at = kIvfHeaderSize; at + kIvfFrameHeaderSize <= ivf.size();) {
        // The length is little-endian: bytes 2C 01 00 00 give 0x2C + 0x100 = 300. The top byte is
        // widened before its shift because a byte promotes to int, where a value of 0x80 or more
        // shifted by 24 would reach the sign bit.
        const size_t size =
            ivf[at] | ivf[at + 1] << 8 | ivf[at + 2] << 16 | static_cast<size_t>(ivf[at + 3]) << 24;
        at += kIvfFrameHeaderSize;
        out.insert(out.end(), ivf.begin() + static_cast<std::ptrdiff_t>(at),
                   ivf.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return out;
}

Bytes plain_vp9_ivf()
{
    // Only the frame count is set. The tests depend on the remaining defaults giving a stream for
    // which mkvmux writes no Colour element, so that whatever appears after an option came from
    // that option.
    CClipSpec clip;
    clip.frames = kFrames;
    return ivf_file("VP90", clip, encode_vp9(clip));
}

// The Colour element of the output's only track, or nullptr; the file
// holds to the format's schema.
const CElement *colour_of(const CMuxed &muxed)
{
    // A schema fault is reported without stopping, so the caller still gets the element and can go
    // on to more specific checks. The check runs again on each call.
    const std::vector<schema::CFault> faults = schema::check(muxed.file);
    EXPECT_TRUE(faults.empty()) << schema::describe(faults);
    // nullptr stands for several cases: a track count other than one, no Video element, or no
    // Colour in it. A caller that needs the element must assert on it before dereferencing, and
    // must keep the CMuxed alive while using it.
    if (muxed.tracks.size() != 1) {
        return nullptr;
    }
    const CElement *video = muxed.tracks[0].entry->child(id_of<KaxTrackVideo>());
    return video != nullptr ? video->child(id_of<KaxVideoColour>()) : nullptr;
}

// Passes only if the children are exactly the listed ones, in that order and with those values. A
// failed ASSERT here leaves this function but not the test that called it.
void expect_fields(const CElement &colour, const Fields &fields)
{
    std::vector<uint32_t> ids;
    for (const CElement &child : colour.children) {
        // The mastering metadata is a master element with no integer value of its own, so it is
        // kept out of the comparison and left to expect_hdr10_mastering().
        if (child.id != id_of<KaxVideoColourMasterMeta>()) {
            ids.push_back(child.id);
        }
    }
    std::vector<uint32_t> expected;
    for (const auto &[id, value] : fields) {
        expected.push_back(id);
        const CElement *child = colour.child(id);
        ASSERT_NE(child, nullptr) << std::hex << id;
        EXPECT_EQ(child->uint_value(), value) << std::hex << id;
    }
    // The loop above finds missing or wrong values; this finds the rest. An extra child, a
    // repeated one or a changed order makes the two id lists differ even when every lookup
    // succeeded.
    EXPECT_EQ(ids, expected) << "the Colour element's children, in order";
}

// BT.2020 primaries, D65, 1000 and 0.005 cd/m².
void expect_hdr10_mastering(const CElement &colour)
{
    const CElement *mastering = colour.child(id_of<KaxVideoColourMasterMeta>());
    ASSERT_NE(mastering, nullptr);
    const std::pair<uint32_t, double> values[] = {
        {id_of<KaxVideoRChromaX>(), 0.708},
        {id_of<KaxVideoRChromaY>(), 0.292},
        {id_of<KaxVideoGChromaX>(), 0.17},
        {id_of<KaxVideoGChromaY>(), 0.797},
        {id_of<KaxVideoBChromaX>(), 0.131},
        {id_of<KaxVideoBChromaY>(), 0.046},
        {id_of<KaxVideoWhitePointChromaX>(), 0.3127},
        {id_of<KaxVideoWhitePointChromaY>(), 0.329},
        {id_of<KaxVideoLuminanceMax>(), 1000.0},
        {id_of<KaxVideoLuminanceMin>(), 0.005},
    };
    // One tolerance serves all ten values. Rounding to 1/65536 moves a chromaticity by less than
    // 0.00001, well inside 0.0001, while a minimum luminance of 0.006 instead of 0.005 would still
    // fail.
    for (const auto &[id, value] : values) {
        const CElement *child = mastering->child(id);
        ASSERT_NE(child, nullptr) << std::hex << id;
        // AV1 codes chromaticities in steps of 1/65536.
        EXPECT_NEAR(child->float_value(), value, 0.0001) << std::hex << id;
    }
}

// What the HDR10 inputs should yield: BT.2020 non-constant luminance matrix (9), 4:2:0 subsampling
// (1 and 1), limited range (1), PQ (16) and BT.2020 primaries (9). Only the bit depth differs
// between codecs: 10 for the HEVC and AV1 streams, 8 for H.264.
Fields pq_fields(uint64_t bits, bool light_levels)
{
    Fields fields = {{kMatrix, 9}, {kBits, bits},   {kSubsamplingHorz, 1}, {kSubsamplingVert, 1},
                     {kRange, 1},  {kTransfer, 16}, {kPrimaries, 9}};
    if (light_levels) {
        // The light levels go at the end because MaxCLL and MaxFALL come after the primaries in
        // the order that expect_fields() demands.
        fields.insert(fields.end(), {{kMaxCll, 1000}, {kMaxFall, 400}});
    }
    return fields;
}

// One input and what its output must state. All rows share one folder, so each needs its own file
// names. The mastering flag counts only when fields is set, and false then means the element must
// be absent, not merely unchecked.
struct CInputRow {
    const char *label;
    const char *input;  // the file's name
    const char *output; // .mkv or .webm
    Bytes bytes;
    std::optional<Fields> fields; // nothing: no Colour element
    bool mastering;
};

TEST(MkvmuxColour, EachInputsStatedColourReachesTheFile)
{
    const CTempDir dir;
    // Encoded once and used by two rows, as IVF and as a bare OBU stream, so both containers must
    // lead to the same fields.
    const Bytes av1 = av1_pq_ivf(kFrames);
    const std::vector<CInputRow> rows = {
        {"HDR10 HEVC: VUI, and SEI in its first access unit", "hdr10.hevc", "hdr10.mkv",
         hdr10_hevc_stream(kFrames), pq_fields(10, true), true},
        {"H.264 with HDR SEI", "hdr.h264", "hdr.mkv", hdr_h264_stream(kFrames), pq_fields(8, true),
         true},
        {"AV1 IVF with HDR metadata OBUs", "pq.ivf", "pq.webm", av1, pq_fields(10, true), true},
        {"AV1 OBU stream with HDR metadata OBUs", "pq.obu", "pq-obu.webm", obu_stream_of(av1),
         pq_fields(10, true), true},
        {"VP9 BT.709 full range", "bt709.ivf", "bt709.webm", vp9_bt709_full_ivf(kFrames),
         Fields{{kMatrix, 1},
                {kBits, 8},
                {kSubsamplingHorz, 1},
                {kSubsamplingVert, 1},
                {kRange, 2},
                {kTransfer, 1},
                {kPrimaries, 1}},
         false},
        {"VP9 of unknown colour space, limited range", "plain.ivf", "plain.webm", plain_vp9_ivf(),
         std::nullopt, false},
        {"H.264 that describes no colour", "plain.h264", "plain.mkv", sample_h264(), std::nullopt,
         false},
    };
    for (const CInputRow &row : rows) {
        SCOPED_TRACE(row.label);
        write_file(dir.file(row.input), row.bytes);
        const CRun run = run_mkvmux({"-q", "-o", dir.file(row.output), dir.file(row.input)});
        ASSERT_EQ(run.status, 0) << run.err;
        const CMuxed muxed = read_muxed(dir.file(row.output));
        const CElement *colour = colour_of(muxed);
        // Checks both directions: a Colour element must be there when fields are listed, and must
        // not be when the stream states nothing. Past this line, a null pointer means a row that
        // is already done.
        ASSERT_EQ(colour != nullptr, row.fields.has_value()) << readback::dump(muxed.file);
        if (colour == nullptr) {
            continue;
        }
        expect_fields(*colour, *row.fields);
        if (row.mastering) {
            expect_hdr10_mastering(*colour);
        } else {
            EXPECT_EQ(colour->child(id_of<KaxVideoColourMasterMeta>()), nullptr);
        }
    }
}

namespace ew = ebml_writer;

// A Matroska file of one VP8 key frame whose Colour element holds values
// the format does not allow beside ones it does.
Bytes matroska_with_colour()
{
    // The elements are built from the inside out, since each one's size precedes its content. The
    // ten values match those in expect_hdr10_mastering(), so the test can reuse that check.
    const Bytes mastering = ew::element(
        0x55D0, ew::join({ew::float_element(0x55D1, 0.708), ew::float_element(0x55D2, 0.292),
                          ew::float_element(0x55D3, 0.17), ew::float_element(0x55D4, 0.797),
                          ew::float_element(0x55D5, 0.131), ew::float_element(0x55D6, 0.046),
                          ew::float_element(0x55D7, 0.3127), ew::float_element(0x55D8, 0.329),
                          ew::float_element(0x55D9, 1000.0), ew::float_element(0x55DA, 0.005)}));
    // The accepted and refused values alternate, so that dropping one can be seen not to take its
    // neighbours with it: MaxFALL 400 follows directly after the refused 70000, which is above
    // 65535.
    const Bytes colour =
        ew::element(0x55B0, ew::join({ew::uint_element(0x55B1, 9),     // matrix: BT.2020
                                      ew::uint_element(0x55B9, 3),     // range: derived, no key
                                      ew::uint_element(0x55BA, 16),    // PQ
                                      ew::uint_element(0x55BB, 3),     // primaries: reserved
                                      ew::uint_element(0x55BC, 70000), // MaxCLL beyond 16 bits
                                      ew::uint_element(0x55BD, 400), mastering}));
    // Track 1, a video track of 64 by 48 pixels. The block in the cluster below names the same
    // track number and has to agree with it.
    const Bytes entry = ew::element(
        0xAE, ew::join({ew::uint_element(0xD7, 1), ew::uint_element(0x73C5, 1),
                        ew::uint_element(0x83, 1), ew::string_element(0x86, "V_VP8"),
                        ew::element(0xE0, ew::join({ew::uint_element(0xB0, 64),
                                                    ew::uint_element(0xBA, 48), colour}))}));
    // The block belongs to track 1 at time 0, and its flag 0x80 marks a key frame. The frame's
    // first byte says so too: its lowest bit is clear.
    const Bytes cluster = ew::join(
        {ew::uint_element(0xE7, 0),
         ew::element(0xA3, ew::block_payload(1, 0, 0x80, {Bytes{0x10, 0x02, 0x00, 0x9D}}))});
    // Info and Tracks come before the cluster, so a reader knows the time scale (1000000 ns, one
    // millisecond a tick) and the codec before it meets the block.
    return ew::join(
        {ew::ebml_header(),
         ew::element(
             0x18538067,
             ew::join({ew::element(0x1549A966, ew::uint_element(0x2AD7B1, 1000000)),
                       ew::element(0x1654AE6B, entry), ew::element(0x1F43B675, cluster)}))});
}

// What a Matroska input's Colour element states is kept (and what mkvmux
// muxed once comes out again); values the format does not allow are left
// out, each with a warning.
TEST(MkvmuxColour, AMatroskaInputsColourIsKept)
{
    const CTempDir dir;
    write_file(dir.file("hdr10.hevc"), hdr10_hevc_stream(kFrames));
    ASSERT_EQ(run_mkvmux({"-q", "-o", dir.file("first.mkv"), dir.file("hdr10.hevc")}).status, 0);
    // The second run gets only the Matroska file, so the fields checked afterwards have passed
    // through mkvmux twice: from HEVC to first.mkv, then to again.mkv.
    CRun run = run_mkvmux({"-o", dir.file("again.mkv"), dir.file("first.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed again = read_muxed(dir.file("again.mkv"));
    ASSERT_NE(colour_of(again), nullptr) << readback::dump(again.file);
    expect_fields(*colour_of(again), pq_fields(10, true));
    expect_hdr10_mastering(*colour_of(again));

    write_file(dir.file("odd.mkv"), matroska_with_colour());
    run = run_mkvmux({"-o", dir.file("odd.webm"), dir.file("odd.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The warning names the input file by its full path, not the output. Both expected messages
    // share this beginning.
    const std::string prefix =
        "mkvmux: warning: " + dir.file("odd.mkv") + ": the Colour element's ";
    EXPECT_NE(run.err.find(prefix + "Primaries 3 is not a value the format allows: left out"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(prefix + "MaxCLL 70000 is not a value the format allows: left out"),
              std::string::npos)
        << run.err;
    const CMuxed odd = read_muxed(dir.file("odd.webm"));
    ASSERT_NE(colour_of(odd), nullptr) << readback::dump(odd.file);
    // Of the six integers in the input three remain. Range 3, Primaries 3 and MaxCLL 70000 must
    // leave no element behind, neither a default nor a clamped value.
    expect_fields(*colour_of(odd), {{kMatrix, 9}, {kTransfer, 16}, {kMaxFall, 400}});
    expect_hdr10_mastering(*colour_of(odd));
}

TEST(MkvmuxColour, OptionsSetAndOverrideTheStreamsColour)
{
    const CTempDir dir;
    write_file(dir.file("plain.ivf"), plain_vp9_ivf());
    write_file(dir.file("bt709.ivf"), vp9_bt709_full_ivf(kFrames));
    struct CRow {
        const char *label;
        std::vector<std::string> args;
        Fields fields;
        bool mastering;
    };
    // The first row lists no bit depth or subsampling, as neither the stream nor an option gives
    // them. In the second the options replace four values while the stream's own depth and
    // subsampling stay, and matrix 0 must be written as a value, not taken for unset. In the
    // third, one option alone is enough to create the element.
    const CRow rows[] = {
        {"names, on a stream that states none",
         {dir.file("plain.ivf"), "--colour-primaries", "bt2020", "--transfer", "pq", "--matrix",
          "bt2020nc", "--range", "full", "--max-cll", "1000", "--max-fall", "400",
          "--mastering-display", kHdr10Display},
         {{kMatrix, 9},
          {kRange, 2},
          {kTransfer, 16},
          {kPrimaries, 9},
          {kMaxCll, 1000},
          {kMaxFall, 400}},
         true},
        {"codes over what the stream states",
         {dir.file("bt709.ivf"), "--colour-primaries", "12", "--transfer", "18", "--matrix", "0",
          "--range", "tv"},
         {{kMatrix, 0},
          {kBits, 8},
          {kSubsamplingHorz, 1},
          {kSubsamplingVert, 1},
          {kRange, 1},
          {kTransfer, 18},
          {kPrimaries, 12}},
         false},
        {"the last of an option given twice",
         {dir.file("plain.ivf"), "--transfer", "pq", "--transfer", "hlg"},
         {{kTransfer, 18}},
         false},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> args = {"-q", "-o", dir.file("out.webm")};
        // Each row begins with its input because these options apply to the input before them.
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CRun run = run_mkvmux(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const CMuxed muxed = read_muxed(dir.file("out.webm"));
        const CElement *colour = colour_of(muxed);
        ASSERT_NE(colour, nullptr) << readback::dump(muxed.file);
        expect_fields(*colour, row.fields);
        if (row.mastering) {
            expect_hdr10_mastering(*colour);
        }
    }
}

TEST(MkvmuxColour, OptionValuesOutsideTheirCodesAreRefusedNamingTheOption)
{
    const CTempDir dir;
    write_file(dir.file("plain.ivf"), plain_vp9_ivf());
    // An audio input, for the row that gives a video-only option to a file without video.
    write_file(dir.file("tone.wav"), sample_wav(4800));
    const std::string video = dir.file("plain.ivf");
    // The message need only occur somewhere in the error output, so a row may quote just the part
    // that tells its case from others.
    struct CRow {
        std::vector<std::string> args;
        std::string message;
    };
    // The values sit just past each limit: 65536 for a maximum of 65535, and 50001 for 50000.
    // Names are case-sensitive, so PQ is refused though pq is accepted. A reserved code such as 3
    // gets its own message, while -1 is answered like an unknown name. The last two rows have
    // valid values but a wrong place: before the input, or after an audio file.
    const CRow rows[] = {
        {{video, "--colour-primaries", "3"},
         "--colour-primaries 3: ITU-T H.273 reserves code 3 of colour primaries (the names: "
         "bt709, unspecified, bt470m, bt470bg, smpte170m, smpte240m, film, bt2020, smpte428, "
         "smpte431, dci-p3, smpte432, display-p3, ebu3213)"},
        {{video, "--colour-primaries", "p3"},
         "--colour-primaries takes an ITU-T H.273 code of colour primaries or one of the names "
         "bt709, unspecified,"},
        {{video, "--transfer", "19"},
         "--transfer 19: ITU-T H.273 reserves code 19 of transfer characteristics"},
        {{video, "--transfer", "PQ"},
         "--transfer takes an ITU-T H.273 code of transfer characteristics or one of the names"},
        {{video, "--matrix", "3"},
         "--matrix 3: ITU-T H.273 reserves code 3 of matrix coefficients"},
        {{video, "--matrix", "-1"},
         "--matrix takes an ITU-T H.273 code of matrix coefficients or one of the names"},
        {{video, "--range", "studio"}, "--range is limited (tv) or full (pc), not \"studio\""},
        {{video, "--max-cll", "65536"},
         "--max-cll takes a whole number of cd/m² from 0 to 65535, not \"65536\""},
        {{video, "--max-fall", "400.5"},
         "--max-fall takes a whole number of cd/m² from 0 to 65535, not \"400.5\""},
        {{video, "--mastering-display", "G(8500,39850)B(6550,2300)R(35400,14600)"},
         "--mastering-display takes G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min) with x and y in units "
         "of 0.00002 (0 to 50000)"},
        {{video, "--mastering-display",
          "G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,50001)L(10000000,50)"},
         "--mastering-display takes G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)"},
        {{video, "--mastering-display",
          "G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(50,10000000)"},
         "(the smallest luminance not above the largest), not "
         "\"G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(50,10000000)\""},
        {{"--transfer", "pq", video}, "--transfer must follow the input it applies to"},
        {{dir.file("tone.wav"), "--matrix", "bt709"},
         dir.file("tone.wav") + ": --matrix applies only to video inputs"},
    };
    for (const CRow &row : rows) {
        std::vector<std::string> args = {"-o", dir.file("bad.webm")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SCOPED_TRACE(row.args.back());
        const CRun run = run_mkvmux(args);
        // A refusal must end with status 2. These checks do not stop the loop, so one failing row
        // leaves the others to run.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    // After all the refused runs the folder holds only the two inputs: bad.webm must not exist,
    // not even empty or partly written.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"plain.ivf", "tone.wav"}));
}

} // namespace

#endif
