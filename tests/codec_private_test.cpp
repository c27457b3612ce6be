#include "header/codec_private_element.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <ebml/EbmlMaster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "codecs/codec_private.h"
#include "errors/error_report.h"
#include "host/stand_in_host.h"
#include "tests/support/codec_fixtures.h"
#include "matroskaenc/error_sink.h"
#include "matroskaenc/host_constants.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// The host's AVC conversion and buffer release, seen through a seam: by
// default they pass through to the stand-in host; a test may script the
// conversion's result to give the walk inputs the stand-in never produces.
// Every buffer handed out is counted until host_free gives it back.

namespace {

struct CScriptedConversion {
    int32_t status;
    // Returns the scripted status without a buffer, which plays a conversion that claims success
    // and delivers nothing.
    bool null_buffer;
    Bytes output;
};

const CScriptedConversion *g_scripted_conversion = nullptr;
// Goes up for each buffer handed out, scripted or real, and down for each non-null host_free.
// After a write 0 means nothing leaked; a double release would make it negative.
int g_live_host_buffers = 0;

template <typename Function> Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int32_t host_avc_to_length_prefixed(const uint8_t *in, uint8_t **out, int32_t *size)
{
    using Conversion = int32_t (*)(const uint8_t *, uint8_t **, int32_t *);
    if (g_scripted_conversion == nullptr) {
        static const auto stand_in = next_definition<Conversion>("host_avc_to_length_prefixed");
        const int32_t status = stand_in(in, out, size);
        if (status >= 0) {
            ++g_live_host_buffers;
        }
        return status;
    }
    const CScriptedConversion &script = *g_scripted_conversion;
    *out = nullptr;
    if (script.status < 0 || script.null_buffer) {
        return script.status;
    }
    // Exactly sized, so that a read past the end is an over-read under ASan.
    auto *buffer =
        static_cast<uint8_t *>(std::malloc(script.output.empty() ? 1 : script.output.size()));
    if (!script.output.empty()) {
        std::memcpy(buffer, script.output.data(), script.output.size());
    }
    *out = buffer;
    *size = static_cast<int32_t>(script.output.size());
    ++g_live_host_buffers;
    return script.status;
}

extern "C" void host_free(void *buffer)
{
    using Release = void (*)(void *);
    static const auto stand_in = next_definition<Release>("host_free");
    if (buffer != nullptr) {
        --g_live_host_buffers;
    }
    stand_in(buffer);
}

namespace {

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// size bytes counting up from first; never zero when first > 0, so no start code.
Bytes pattern(size_t size, uint8_t first)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i % 0x80);
    }
    return bytes;
}

// Puts the first letter in the lowest byte, so a tag written little-endian spells its letters in
// order: "H263" is 0x33363248. The parameter type takes a four-letter literal with its terminator
// and rejects longer ones at compile time.
uint32_t fourcc(const char (&code)[5])
{
    // The cast to uint8_t comes first because char may be signed; a byte above 0x7F would
    // otherwise spread its sign over the higher letters.
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The host's configuration bytes in a heap block of exactly their size.
std::unique_ptr<uint8_t[]> exact_copy(const Bytes &bytes)
{
    if (bytes.empty()) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

struct CWritten {
    int32_t status;
    bool has_codec_private;
    Bytes bytes;
};

// An error the sink must hold, or none (message nullptr: nothing reported).
struct CExpectedReport {
    const char *message = nullptr;
};

// Builders' refusals name the stream (this one is stream 0).
constexpr const char *kBadAvc = "Stream 0: bad AVC configuration, write codecprivate.";
constexpr const char *kAvcNotConverted =
    "Stream 0: H.264 configuration could not be converted from Annex-B form.";
constexpr const char *kVorbisUnsplittable =
    "Stream 0: Vorbis configuration: its three headers cannot be found (neither "
    "length-prefixed nor laced).";
constexpr const char *kTheoraMissing = "Stream 0: Theora configuration is missing.";
constexpr const char *kFlacMissing = "Stream 0: FLAC configuration is missing.";
constexpr const char *kFlacNoStreamInfo =
    "Stream 0: FLAC configuration is shorter than a STREAMINFO block (34 bytes).";
constexpr const char *kFlacShortHead =
    "Stream 0: FLAC configuration begins with \"fLaC\" but is shorter than a stream head (42 "
    "bytes).";
constexpr const char *kBadVideoTags = "Stream 0: bad video tags, write codecprivate.";
constexpr const char *kBadAudioTags = "Stream 0: bad audio tags, write codecprivate.";
constexpr const char *kWaveTooLong =
    "Stream 0: codec configuration too long for A_MS/ACM, write codecprivate.";

class CodecPrivateTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Without the reset, an error or a buffer left by one test would count against the next.
        host_error_reset();
        g_scripted_conversion = nullptr;
        g_live_host_buffers = 0;
    }

    void TearDown() override { g_scripted_conversion = nullptr; }

    void set_config(const Bytes &bytes)
    {
        // The new block must be in place before its address is taken, since this assignment frees
        // the block that codec_ pointed to until now.
        config_ = exact_copy(bytes);
        codec_.codec_config = config_.get();
        codec_.codec_config_size = static_cast<int32_t>(bytes.size());
    }

    // Runs write_codec_private on a fresh track entry and reads the
    // CodecPrivate element's value back.
    CWritten write(bool has_codec_id, bool quicktime = false)
    {
        libmatroska::KaxTrackEntry entry;
        // As the header runs it: a failure raised is reported once.
        CWritten written{
            with_handlers([&] { write_codec_private(codec_, entry, has_codec_id, quicktime, 0); }),
            false,
            {}};
        const auto *element = libebml::FindChild<libmatroska::KaxCodecPrivate>(entry);
        if (element != nullptr) {
            written.has_codec_private = true;
            written.bytes.assign(element->GetBuffer(), element->GetBuffer() + element->GetSize());
        }
        return written;
    }

    static void expect_report(const CExpectedReport &expected)
    {
        IVandrelException *sink = GetVandrelException();
        if (expected.message == nullptr) {
            EXPECT_EQ(host_error_report_count(), 0);
            EXPECT_EQ(sink->GetCode(), 0);
            return;
        }
        EXPECT_EQ(host_error_report_count(), 1);
        EXPECT_EQ(sink->GetCode(), MKV_ERROR_WRITE);
        EXPECT_STREQ(sink->GetDescription(), expected.message);
    }

    // The outcome every table row states: status, bytes (empty: no
    // CodecPrivate at all) and the report.
    static void expect_outcome(const CWritten &written, int32_t status, const Bytes &bytes,
                               const CExpectedReport &report)
    {
        EXPECT_EQ(written.status, status);
        EXPECT_EQ(written.has_codec_private, !bytes.empty());
        EXPECT_EQ(written.bytes, bytes);
        expect_report(report);
    }

    // Zero-initialised, so a field that a row doesn't set reaches the writer as 0. The writer may
    // also change it, as the codec_tag checks show.
    HostCodecContext codec_{};
    // Owns the bytes that codec_.codec_config points to.
    std::unique_ptr<uint8_t[]> config_;
};

template <typename CRow> std::string row_name(const ::testing::TestParamInfo<CRow> &info)
{
    return info.param.name;
}

// ---------------------------------------------------------------------------
// AVC decoder configuration record

const Bytes kSps = {0x67, 0x64, 0x00, 0x1F};
// The low five bits of the first byte give the unit type: 0x68 & 0x1F = 8 for this PPS, and 0x67 &
// 0x1F = 7 for the SPS above.
const Bytes kPps = {0x68, 0xEE};
const Bytes kStart4 = {0x00, 0x00, 0x00, 0x01};
const Bytes kStart3 = {0x00, 0x00, 0x01};
// Constants like these are constructed in the order they are defined in this file, so the parts
// must stand above whatever cat builds from them.
const Bytes kAnnexB = cat({kStart4, kSps, kStart4, kPps});
// Version 1, then profile 0x64, compatibility 0x00 and level 0x1F from the SPS; 0xFF states
// four-byte unit lengths and 0xE1 one SPS. The SPS follows its length 0x0004, then come the count
// 0x01 and the PPS after its length 0x0002: 17 bytes.
const Bytes kAvcRecord = {0x01, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0x00, 0x04, 0x67,
                          0x64, 0x00, 0x1F, 0x01, 0x00, 0x02, 0x68, 0xEE};
// Big-endian unit lengths, as the converted form puts them in place of start codes.
const Bytes kLength4 = {0x00, 0x00, 0x00, 0x04};
const Bytes kLength2 = {0x00, 0x00, 0x00, 0x02};
const Bytes kLength0 = {0x00, 0x00, 0x00, 0x00};

const CScriptedConversion kConversionFails = {-74, false, {}};
const CScriptedConversion kConversionGivesNull = {0, true, {}};
const CScriptedConversion kPpsRunsPastEnd = {0, false,
                                             cat({kLength4, kSps, {0x00, 0x00, 0x00, 0x09}, kPps})};
const CScriptedConversion kPartialLengthAtEnd = {
    0, false, cat({kLength4, kSps, kLength2, kPps, {0x00, 0x00}})};
const CScriptedConversion kEmptyUnits = {0, false,
                                         cat({kLength0, kLength4, kSps, kLength2, kPps, kLength0})};

// An SPS of size bytes: header, profile, compatibility, level, then filler.
Bytes sps_of_size(size_t size)
{
    // size must be at least 4, or the subtraction wraps to a huge count. The filler holds no zero
    // byte, so no start code can appear inside the SPS.
    return cat({kSps, pattern(size - kSps.size(), 0x20)});
}

// Expects an SPS of at most 0xFFFF bytes, since its length goes into two bytes, high byte first.
// Profile and level are fixed to those of kSps, which sps_of_size puts at the front.
Bytes record_with_sps(const Bytes &sps)
{
    return cat({{0x01, 0x64, 0x00, 0x1F, 0xFF, 0xE1, static_cast<uint8_t>(sps.size() >> 8),
                 static_cast<uint8_t>(sps.size() & 0xFF)},
                sps,
                {0x01, 0x00, 0x02},
                kPps});
}

struct CAvcRow {
    const char *name;
    Bytes config;
    const CScriptedConversion *conversion; // nullptr: the stand-in host converts
    int32_t status;
    Bytes expected;
    CExpectedReport report;
};

void PrintTo(const CAvcRow &row, std::ostream *out)
{
    *out << row.name;
}

const CAvcRow kAvcRows[] = {
    {"NoConfigurationGivesNothing", {}, nullptr, 0, {}, {}},
    {"SixBytesGiveNothing", {0x00, 0x00, 0x00, 0x01, 0x67, 0x64}, nullptr, 0, {}, {}},
    {"DecoderRecordIsCopiedUnchanged", kAvcRecord, nullptr, 0, kAvcRecord, {}},
    {"FourByteStartCodesBecomeRecord", kAnnexB, nullptr, 0, kAvcRecord, {}},
    {"ThreeByteStartCodesBecomeRecord",
     cat({kStart3, kSps, kStart3, kPps}),
     nullptr,
     0,
     kAvcRecord,
     {}},
    {"LaterParameterSetsReplaceEarlierOnes",
     cat({kStart3,
          {0x67, 0x4D, 0x00, 0x1E},
          kStart3,
          {0x68, 0xAA},
          kStart3,
          kSps,
          kStart3,
          {0x06, 0x05},
          kStart3,
          kPps}),
     nullptr,
     0,
     kAvcRecord,
     {}},
    {"LargestSpsFitsItsLengthField",
     cat({kStart3, sps_of_size(0xFFFF), kStart3, kPps}),
     nullptr,
     0,
     record_with_sps(sps_of_size(0xFFFF)),
     {}},
    {"MissingPpsIsReported",
     cat({kStart3, kSps, kStart3, {0x65, 0x88, 0x84}}),
     nullptr,
     -1,
     {},
     {kBadAvc}},
    {"MissingSpsIsReported",
     cat({kStart3, kPps, kStart3, {0x65, 0x88, 0x84}}),
     nullptr,
     -1,
     {},
     {kBadAvc}},
    {"SpsShorterThanFourBytesIsReported",
     cat({kStart3, {0x67, 0x64, 0x1F}, kStart3, kPps}),
     nullptr,
     -1,
     {},
     {kBadAvc}},
    {"NoUnitAfterStartCodeIsReported",
     {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
     nullptr,
     -1,
     {},
     {kBadAvc}},
    {"SpsTooLongForItsLengthFieldIsReported",
     cat({kStart3, sps_of_size(0x10000), kStart3, kPps}),
     nullptr,
     -1,
     {},
     {kBadAvc}},
    {"ConversionFailureIsReported", kAnnexB, &kConversionFails, -1, {}, {kAvcNotConverted}},
    {"ConversionWithoutBufferIsReported",
     kAnnexB,
     &kConversionGivesNull,
     -1,
     {},
     {kAvcNotConverted}},
    {"UnitRunningPastTheEndEndsTheWalk", kAnnexB, &kPpsRunsPastEnd, -1, {}, {kBadAvc}},
    {"PartialLengthAtTheEndEndsTheWalk", kAnnexB, &kPartialLengthAtEnd, 0, kAvcRecord, {}},
    {"EmptyUnitsAreSkipped", kAnnexB, &kEmptyUnits, 0, kAvcRecord, {}},
};

class AvcConfig : public CodecPrivateTest, public ::testing::WithParamInterface<CAvcRow> {};

TEST_P(AvcConfig, BuildsRecordOrFailsAndReleasesConvertedBuffer)
{
    const CAvcRow &row = GetParam();
    codec_.media_type = HOST_MEDIA_VIDEO;
    codec_.codec_id = HOST_CODEC_H264;
    set_config(row.config);
    g_scripted_conversion = row.conversion;
    expect_outcome(write(true), row.status, row.expected, row.report);
    EXPECT_EQ(g_live_host_buffers, 0);
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, AvcConfig, ::testing::ValuesIn(kAvcRows), row_name<CAvcRow>);

// ---------------------------------------------------------------------------
// Vorbis and Theora headers

const Bytes kVorbis30 = pattern(30, 0x01);
// The prefixed forms are told by their first length, 30 for Vorbis and 42 for Theora, so the first
// headers have exactly these sizes.
const Bytes kTheora42 = pattern(42, 0x01);
const Bytes kHeader100 = pattern(100, 0x40);
const Bytes kHeader255 = pattern(255, 0x40);
const Bytes kHeader500 = pattern(500, 0x40);
const Bytes kHeader3000 = pattern(3000, 0x80);

// Xiph lacing: 0x02 is the number of headers less one, then come the lengths of the first two, 30
// and 100. The third has no length and takes the rest, 3133 - 3 - 130 = 3000 bytes.
const Bytes kLaced30_100_3000 = cat({{0x02, 0x1E, 0x64}, kVorbis30, kHeader100, kHeader3000});
// A laced length is a run of 0xFF bytes closed by one below 255, so 255 needs the closing 0x00;
// without it the next byte would be added to the length.
const Bytes kLaced30_255_3000 = cat({{0x02, 0x1E, 0xFF, 0x00}, kVorbis30, kHeader255, kHeader3000});
// Here each of the three headers follows its own two-byte big-endian length: 0x0BB8 = 3000.
const Bytes kPrefixed30_100_3000 =
    cat({{0x00, 0x1E}, kVorbis30, {0x00, 0x64}, kHeader100, {0x0B, 0xB8}, kHeader3000});

struct CXiphRow {
    const char *name;
    uint32_t codec_id;
    Bytes config;
    int32_t status;
    Bytes expected;
    const char *report = nullptr; // the report of a failure
};

void PrintTo(const CXiphRow &row, std::ostream *out)
{
    *out << row.name;
}

const CXiphRow kXiphRows[] = {
    {"LacedVorbisIsRelacedUnchanged", HOST_CODEC_VORBIS, kLaced30_100_3000, 0, kLaced30_100_3000},
    {"LengthOf255IsLacedFF00", HOST_CODEC_VORBIS, kLaced30_255_3000, 0, kLaced30_255_3000},
    {"LengthPrefixedVorbisIsLaced", HOST_CODEC_VORBIS, kPrefixed30_100_3000, 0, kLaced30_100_3000},
    {"LengthPrefixedTheoraIsLaced", HOST_CODEC_THEORA,
     cat({{0x00, 0x2A}, kTheora42, {0x01, 0xF4}, kHeader500, {0x00, 0x1E}, kVorbis30}), 0,
     cat({{0x02, 0x2A, 0xFF, 0xF5}, kTheora42, kHeader500, kVorbis30})},
    {"EmptyThirdHeaderIsKept", HOST_CODEC_VORBIS, cat({{0x02, 0x1E, 0x00}, kVorbis30}), 0,
     cat({{0x02, 0x1E, 0x00}, kVorbis30})},
    {"FirstLengthOtherThan30Fails",
     HOST_CODEC_VORBIS,
     cat({{0x00, 0x2A}, kTheora42, {0x00, 0x64}, kHeader100, {0x00, 0x1E}, kVorbis30}),
     -1,
     {},
     kVorbisUnsplittable},
    {"PrefixedHeaderRunningPastTheEndFails",
     HOST_CODEC_VORBIS,
     Bytes(kPrefixed30_100_3000.begin(), kPrefixed30_100_3000.end() - 1),
     -1,
     {},
     kVorbisUnsplittable},
    {"LacedLengthsPastTheEndFail",
     HOST_CODEC_VORBIS,
     cat({{0x02, 0x1E, 0x64}, kVorbis30}),
     -1,
     {},
     kVorbisUnsplittable},
    {"LacingRunToTheEndFails",
     HOST_CODEC_VORBIS,
     cat({{0x02}, Bytes(599, 0xFF)}),
     -1,
     {},
     kVorbisUnsplittable},
    {"CountByteThenLacingRunFails",
     HOST_CODEC_VORBIS,
     cat({{0x02}, Bytes(3, 0xFF)}),
     -1,
     {},
     kVorbisUnsplittable},
    {"TwoBytesFail", HOST_CODEC_VORBIS, {0x02, 0x00}, -1, {}, kVorbisUnsplittable},
    {"NoConfigurationFails", HOST_CODEC_THEORA, {}, -1, {}, kTheoraMissing},
};

class XiphPrivate : public CodecPrivateTest, public ::testing::WithParamInterface<CXiphRow> {};

TEST_P(XiphPrivate, RelacesHeadersOrReportsWhatIsWrong)
{
    const CXiphRow &row = GetParam();
    codec_.media_type = row.codec_id == HOST_CODEC_THEORA ? HOST_MEDIA_VIDEO : HOST_MEDIA_AUDIO;
    codec_.codec_id = row.codec_id;
    set_config(row.config);
    expect_outcome(write(true), row.status, row.expected, {row.report});
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, XiphPrivate, ::testing::ValuesIn(kXiphRows),
                         row_name<CXiphRow>);

TEST(CXiphHeaders, DocumentSizesMatch)
{
    EXPECT_EQ(kLaced30_100_3000.size(), 3133u);
    EXPECT_EQ(kLaced30_255_3000.size(), 3289u);
}

// Every cut of a valid input either fails or yields headers inside it.
TEST(CXiphHeaders, TruncatedInputsStayInsideTheirBytes)
{
    for (const Bytes *whole : {&kLaced30_255_3000, &kPrefixed30_100_3000}) {
        for (size_t size = 0; size <= whole->size(); ++size) {
            const Bytes cut(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(size));
            const auto copy = exact_copy(cut);
            CXiphHeaders headers{};
            if (!split_xiph_headers(copy.get(), static_cast<int32_t>(size), kVorbisFirstHeaderSize,
                                    headers)) {
                continue;
            }
            for (int32_t i = 0; i < kXiphHeaderCount; ++i) {
                EXPECT_GE(headers.start[i], copy.get()) << "size " << size;
                EXPECT_LE(headers.start[i] + headers.length[i], copy.get() + size)
                    << "size " << size;
            }
        }
    }
}

// The laced form is refused from 2^31 - 512 bytes on; the size check comes
// before any byte beyond the lacing is read.
TEST(CXiphHeaders, LacedFormEndsBelowTwoGigabytesLessFiveHundredTwelve)
{
    const uint8_t laced[] = {0x02, 0x00, 0x00};
    CXiphHeaders headers{};
    ASSERT_TRUE(split_xiph_headers(laced, 0x7FFFFDFF, kVorbisFirstHeaderSize, headers));
    EXPECT_EQ(headers.length[0], 0);
    EXPECT_EQ(headers.length[1], 0);
    EXPECT_EQ(headers.length[2], 0x7FFFFDFC);
    EXPECT_EQ(headers.start[0], laced + 3);
    EXPECT_FALSE(split_xiph_headers(laced, 0x7FFFFE00, kVorbisFirstHeaderSize, headers));
}

// ---------------------------------------------------------------------------
// FLAC

const Bytes kStreamInfo = pattern(34, 0x10);
// The marker, then a metadata block header: 0x80 sets the last-block flag with type 0, STREAMINFO,
// and 0x000022 is its length of 34.
const Bytes kFlacHead = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};

struct CFlacRow {
    const char *name;
    Bytes config;
    int32_t status;
    Bytes expected;
    const char *report = nullptr; // the report of a failure
};

void PrintTo(const CFlacRow &row, std::ostream *out)
{
    *out << row.name;
}

const CFlacRow kFlacRows[] = {
    {"BareStreamInfoGetsMarkerAndBlockHeader", kStreamInfo, 0, cat({kFlacHead, kStreamInfo})},
    {"LongerBareConfigurationStillStates34", pattern(50, 0x10), 0,
     cat({kFlacHead, pattern(50, 0x10)})},
    {"StreamWith42BytesIsCopiedUnchanged", cat({kFlacHead, kStreamInfo}), 0,
     cat({kFlacHead, kStreamInfo})},
    {"StreamShorterThan42Fails", cat({kFlacHead, pattern(32, 0x10)}), -1, {}, kFlacShortHead},
    {"ConfigurationShorterThan34Fails", pattern(33, 0x10), -1, {}, kFlacNoStreamInfo},
    {"NoConfigurationFails", {}, -1, {}, kFlacMissing},
};

class FlacPrivate : public CodecPrivateTest, public ::testing::WithParamInterface<CFlacRow> {};

TEST_P(FlacPrivate, WritesStreamHeadOrReportsWhatIsWrong)
{
    const CFlacRow &row = GetParam();
    codec_.media_type = HOST_MEDIA_AUDIO;
    codec_.codec_id = HOST_CODEC_FLAC;
    set_config(row.config);
    expect_outcome(write(true), row.status, row.expected, {row.report});
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, FlacPrivate, ::testing::ValuesIn(kFlacRows),
                         row_name<CFlacRow>);

// ---------------------------------------------------------------------------
// WAVEFORMATEX

struct CWaveRow {
    const char *name;
    uint32_t codec_id;
    uint32_t codec_tag;
    int32_t channels;
    int32_t sample_rate;
    int32_t bit_rate;
    int32_t block_align;
    int32_t frame_size;
    Bytes config;
    int32_t status;
    Bytes expected;
    uint32_t tag_after;
    CExpectedReport report;
};

void PrintTo(const CWaveRow &row, std::ostream *out)
{
    *out << row.name;
}

const Bytes kWaveConfig6 = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
const Bytes kWaveConfig5 = {0x01, 0x02, 0x03, 0x04, 0x05};

const CWaveRow kWaveRows[] = {
    {"ImaAdpcmCarriesSamplesPerBlock",
     HOST_CODEC_ADPCM_IMA_WAV,
     0,
     2,
     44100,
     0,
     2048,
     4089,
     {},
     0,
     {0x11, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x08, 0x04, 0x00, 0x02, 0x00, 0xF9, 0x0F},
     0x0011,
     {}},
    {"GsmHasNoBitsAndIgnoresConfiguration",
     HOST_CODEC_GSM_MS,
     0,
     1,
     8000,
     13000,
     65,
     320,
     kWaveConfig6,
     0,
     {0x31, 0x00, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x59, 0x06,
      0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x01},
     0x0031,
     {}},
    {"EvenConfigurationFollowsExtraSize",
     HOST_CODEC_ADPCM_WMA1,
     0,
     2,
     44100,
     128000,
     0,
     0,
     kWaveConfig6,
     0,
     cat({{0x60, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x04, 0x00, 0x10,
           0x00, 0x06, 0x00},
          kWaveConfig6}),
     0x0160,
     {}},
    {"OddConfigurationIsPadded",
     HOST_CODEC_ADPCM_WMA1,
     0,
     2,
     44100,
     128000,
     0,
     0,
     kWaveConfig5,
     0,
     cat({{0x60, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x04, 0x00, 0x10,
           0x00, 0x05, 0x00},
          kWaveConfig5,
          {0x00}}),
     0x0160,
     {}},
    {"G726AlignsOnOneByte",
     HOST_CODEC_ADPCM_G726,
     0,
     1,
     8000,
     32000,
     0,
     0,
     {},
     0,
     {0x45, 0x00, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x01, 0x00, 0x04,
      0x00},
     0x0045,
     {}},
    {"BitsComeFromTheHostAndAlignmentFromChannels",
     HOST_CODEC_PCM_MULAW,
     0,
     2,
     8000,
     128000,
     0,
     0,
     {},
     0,
     {0x07, 0x00, 0x02, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x02, 0x00, 0x08,
      0x00},
     0x0007,
     {}},
    {"GivenTagIsKept",
     HOST_CODEC_ADPCM_MS,
     0x1234,
     1,
     22050,
     0,
     0,
     0,
     {},
     0,
     {0x34, 0x12, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
      0x00},
     0x1234,
     {}},
    {"TagAbove0xFFFFGivesNothing",
     HOST_CODEC_ADPCM_MS,
     0x10000,
     1,
     22050,
     0,
     0,
     0,
     {},
     0,
     {},
     0x10000,
     {}},
    {"UnknownCodecWithoutTagIsReported",
     0x7FFF0001u,
     0,
     1,
     8000,
     0,
     0,
     0,
     {},
     -1,
     {},
     0,
     {kBadAudioTags}},
    {"ConfigurationOver65535BytesIsReported",
     HOST_CODEC_ADPCM_WMA1,
     0,
     2,
     44100,
     0,
     0,
     0,
     Bytes(0x10000, 0x55),
     -1,
     {},
     0x0160,
     {kWaveTooLong}},
};

class WaveFormat : public CodecPrivateTest, public ::testing::WithParamInterface<CWaveRow> {};

TEST_P(WaveFormat, WritesWaveFormatEx)
{
    const CWaveRow &row = GetParam();
    codec_.media_type = HOST_MEDIA_AUDIO;
    codec_.codec_id = row.codec_id;
    codec_.codec_tag = row.codec_tag;
    codec_.channels = row.channels;
    codec_.sample_rate = row.sample_rate;
    codec_.bit_rate = row.bit_rate;
    codec_.block_align = row.block_align;
    codec_.frame_size = row.frame_size;
    set_config(row.config);
    expect_outcome(write(false), row.status, row.expected, row.report);
    EXPECT_EQ(codec_.codec_tag, row.tag_after);
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, WaveFormat, ::testing::ValuesIn(kWaveRows),
                         row_name<CWaveRow>);

TEST_F(CodecPrivateTest, WaveConfigurationOf65535BytesFitsTheExtraSize)
{
    codec_.media_type = HOST_MEDIA_AUDIO;
    codec_.codec_id = HOST_CODEC_ADPCM_WMA1;
    set_config(Bytes(0xFFFF, 0x55));
    const CWritten written = write(false);
    EXPECT_EQ(written.status, 0);
    ASSERT_EQ(written.bytes.size(), 18u + 0xFFFF + 1);
    EXPECT_EQ(written.bytes[16], 0xFF);
    EXPECT_EQ(written.bytes[17], 0xFF);
    EXPECT_EQ(written.bytes.back(), 0x00);
    expect_report({});
}

// ---------------------------------------------------------------------------
// BITMAPINFOHEADER and QuickTime video

struct CVideoRow {
    const char *name;
    uint32_t codec_id;
    uint32_t codec_tag;
    bool quicktime;
    int32_t width;
    int32_t height;
    int32_t coded_bit_depth;
    Bytes config;
    int32_t status;
    Bytes expected;
    uint32_t tag_after;
    CExpectedReport report;
};

void PrintTo(const CVideoRow &row, std::ostream *out)
{
    *out << row.name;
}

// The last four 32-bit fields of a BITMAPINFOHEADER, expected to be 0.
const Bytes kSixteenZeros(16, 0x00);

const CVideoRow kVideoRows[] = {
    {"H263GetsItsTagAndA40ByteHeader",
     HOST_CODEC_H263,
     0,
     false,
     352,
     288,
     0,
     {},
     0,
     cat({{0x28, 0x00, 0x00, 0x00, 0x60, 0x01, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00,
           0x01, 0x00, 0x18, 0x00, 'H',  '2',  '6',  '3',  0x00, 0xA4, 0x04, 0x00},
          kSixteenZeros}),
     fourcc("H263"),
     {}},
    {"OddConfigurationFollowsHeaderWithPad",
     HOST_CODEC_CINEPAK,
     fourcc("cvid"),
     false,
     16,
     8,
     16,
     {0xA1, 0xA2, 0xA3},
     0,
     cat({{0x2B, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
           0x01, 0x00, 0x10, 0x00, 'c',  'v',  'i',  'd',  0x00, 0x01, 0x00, 0x00},
          kSixteenZeros,
          {0xA1, 0xA2, 0xA3, 0x00}}),
     fourcc("cvid"),
     {}},
    // 4 * 40000 * 40000 = 6400000000 wraps to 2105032704 (0x7D784000).
    {"ImageSizeWrapsToThirtyTwoBits",
     HOST_CODEC_H263,
     0,
     false,
     40000,
     40000,
     32,
     {},
     0,
     cat({{0x28, 0x00, 0x00, 0x00, 0x40, 0x9C, 0x00, 0x00, 0x40, 0x9C, 0x00, 0x00,
           0x01, 0x00, 0x20, 0x00, 'H',  '2',  '6',  '3',  0x00, 0x40, 0x78, 0x7D},
          kSixteenZeros}),
     fourcc("H263"),
     {}},
    {"UnknownVideoWithoutTagIsReported",
     0x7FFF0001u,
     0,
     false,
     352,
     288,
     0,
     {},
     -1,
     {},
     0,
     {kBadVideoTags}},
    {"QuickTimeGetsTagAndConfigurationUnchanged",
     HOST_CODEC_SVQ3,
     0,
     true,
     352,
     288,
     0,
     {0x53, 0x45, 0x51, 0x48},
     0,
     {0x53, 0x45, 0x51, 0x48},
     fourcc("SVQ3"),
     {}},
    {"QuickTimeWithoutConfigurationGivesNothing",
     HOST_CODEC_SVQ1,
     0,
     true,
     352,
     288,
     0,
     {},
     0,
     {},
     fourcc("SVQ1"),
     {}},
    {"QuickTimeWithoutTagIsNotAnError", 0x7FFF0001u, 0, true, 352, 288, 0, {}, 0, {}, 0, {}},
};

class VideoPrivate : public CodecPrivateTest, public ::testing::WithParamInterface<CVideoRow> {};

TEST_P(VideoPrivate, FillsTagAndWritesVideoPrivate)
{
    const CVideoRow &row = GetParam();
    codec_.media_type = HOST_MEDIA_VIDEO;
    codec_.codec_id = row.codec_id;
    codec_.codec_tag = row.codec_tag;
    codec_.width = row.width;
    codec_.height = row.height;
    codec_.coded_bit_depth = row.coded_bit_depth;
    set_config(row.config);
    expect_outcome(write(false, row.quicktime), row.status, row.expected, row.report);
    EXPECT_EQ(codec_.codec_tag, row.tag_after);
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, VideoPrivate, ::testing::ValuesIn(kVideoRows),
                         row_name<CVideoRow>);

// ---------------------------------------------------------------------------
// Configuration bytes taken as they are

struct CPassThroughRow {
    const char *name;
    int32_t media_type;
    uint32_t codec_id;
    // False for the subtitle row, which has no header form to fall back on: its two configuration
    // bytes are dropped without an error.
    bool has_codec_id;
    Bytes config;
    Bytes expected;
};

void PrintTo(const CPassThroughRow &row, std::ostream *out)
{
    *out << row.name;
}

const CPassThroughRow kPassThroughRows[] = {
    {"OtherCodecConfigurationIsCopied",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_VP8,
     true,
     {0x9D, 0x01, 0x2A},
     {0x9D, 0x01, 0x2A}},
    {"OtherCodecWithoutConfigurationGivesNothing", HOST_MEDIA_AUDIO, HOST_CODEC_AAC, true, {}, {}},
    {"SubtitleWithoutCodecIdGivesNothing",
     HOST_MEDIA_SUBTITLE,
     HOST_CODEC_SSA,
     false,
     {0x5B, 0x53},
     {}},
};

class PassThrough : public CodecPrivateTest,
                    public ::testing::WithParamInterface<CPassThroughRow> {};

TEST_P(PassThrough, CopiesConfigurationOrNothing)
{
    const CPassThroughRow &row = GetParam();
    codec_.media_type = row.media_type;
    codec_.codec_id = row.codec_id;
    set_config(row.config);
    expect_outcome(write(row.has_codec_id), 0, row.expected, {});
    EXPECT_EQ(codec_.codec_tag, 0u);
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, PassThrough, ::testing::ValuesIn(kPassThroughRows),
                         row_name<CPassThroughRow>);

// ---------------------------------------------------------------------------
// Opus, AV1, HEVC and VP9: their builders' bytes, or their refusal reported
// once with the builder's message

struct CNewerCodecRow {
    const char *name;
    int32_t media_type;
    uint32_t codec_id;
    int32_t channels;
    Bytes config;
    int32_t status;
    Bytes expected;
    CExpectedReport report;
};

void PrintTo(const CNewerCodecRow &row, std::ostream *out)
{
    *out << row.name;
}

const CNewerCodecRow kNewerCodecRows[] = {
    {"OpusHeadIsCopied",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_OPUS,
     2,
     codec_fixtures::kOpusStereoHead,
     0,
     codec_fixtures::kOpusStereoHead,
     {}},
    {"OpusHeadOfOtherChannelsIsReported",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_OPUS,
     6,
     codec_fixtures::kOpusStereoHead,
     -1,
     {},
     {"Stream 0: OpusHead has 2 channels; the codec context has 6."}},
    {"OpusWithoutHeadIsReported",
     HOST_MEDIA_AUDIO,
     HOST_CODEC_OPUS,
     2,
     {},
     -1,
     {},
     {"Stream 0: Opus needs its OpusHead as codec configuration; there is none."}},
    {"Av1SequenceHeaderBecomesRecord",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_AV1,
     0,
     cat({codec_fixtures::kAv1TemporalDelimiter,
          codec_fixtures::av1_sequence_header_obu(codec_fixtures::kAv1MainPayload)}),
     0,
     codec_fixtures::kAv1MainRecord,
     {}},
    {"Av1WithoutSequenceHeaderIsReported",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_AV1,
     0,
     codec_fixtures::kAv1TemporalDelimiter,
     -1,
     {},
     {"Stream 0: AV1 configuration holds no Sequence Header OBU."}},
    {"HevcAnnexBBecomesRecord",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_HEVC,
     0,
     codec_fixtures::kHevcAnnexB,
     0,
     codec_fixtures::kHevcMainRecord,
     {}},
    {"HevcWithoutPpsIsReported",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_HEVC,
     0,
     cat({codec_fixtures::kStartCode4, codec_fixtures::kHevcVps, codec_fixtures::kStartCode4,
          codec_fixtures::kHevcSps}),
     -1,
     {},
     {"Stream 0: HEVC configuration has no PPS."}},
    {"Vp9WithoutConfigurationGivesNothing", HOST_MEDIA_VIDEO, HOST_CODEC_VP9, 0, {}, 0, {}, {}},
    {"Vp9FeaturesAreCopied",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_VP9,
     0,
     {0x01, 0x01, 0x00},
     0,
     {0x01, 0x01, 0x00},
     {}},
    {"Vp9BadFeatureIsReported",
     HOST_MEDIA_VIDEO,
     HOST_CODEC_VP9,
     0,
     {0x09, 0x01, 0x00},
     -1,
     {},
     {"Stream 0: VP9 codec features: feature ID 9 is unknown."}},
};

class NewerCodecPrivate : public CodecPrivateTest,
                          public ::testing::WithParamInterface<CNewerCodecRow> {};

TEST_P(NewerCodecPrivate, WritesTheBuildersBytesOrReportsOnce)
{
    const CNewerCodecRow &row = GetParam();
    codec_.media_type = row.media_type;
    codec_.codec_id = row.codec_id;
    codec_.channels = row.channels;
    set_config(row.config);
    expect_outcome(write(true), row.status, row.expected, row.report);
}

INSTANTIATE_TEST_SUITE_P(CodecPrivate, NewerCodecPrivate, ::testing::ValuesIn(kNewerCodecRows),
                         row_name<CNewerCodecRow>);

} // namespace
