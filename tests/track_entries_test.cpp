// Track entries as written: one TrackEntry per host stream with exactly the
// children and values the stream's records call for, and the streams an
// output cannot carry refused with the right report.
#include <climits>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVoid.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/codec_fixtures.h"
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

// Marks a row that expects no output rate; no row can mean a real rate of 0 by it.
constexpr double kNoRate = 0.0;
// Bit depths and display widths are at least 1 when written, so -1 is free to mean "no such
// element".
constexpr int64_t kNoBitDepth = -1;
constexpr int32_t kNoDisplayWidth = -1;
// A sample format the writer has no bit depth for. AAC then gets no BitDepth at all, while PCM
// still takes its depth from the codec.
constexpr int32_t kUnknownSampleFormat = 99;
// A video identifier without a codec ID, a QuickTime or an AVI code.
constexpr uint32_t kCodecWithoutTags = 1000;

// Writes the header (it must succeed) and reads the output back.
CFile written_header(harness::COutput &output)
{
    // EXPECT and not ASSERT, since a function with a result cannot use ASSERT. After a failed
    // header the partial output is still parsed, and the callers' check of the entry count stops
    // the test.
    EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
    return readback::parse(output.bytes());
}

// Gives an empty list when the segment or its Tracks is missing, so that callers fail on the count
// and not on a null pointer. The pointers lead into the file, which must outlive them.
std::vector<const CElement *> entries_of(const CFile &file)
{
    const CElement *segment = file.segment();
    const CElement *tracks = segment != nullptr ? segment->child(id_of<KaxTracks>()) : nullptr;
    if (tracks == nullptr) {
        return {};
    }
    return tracks->children_with(id_of<KaxTrackEntry>());
}

// Keeps the written order and repeated elements, so comparing with an expected list finds a
// missing, extra or misplaced child.
std::vector<uint32_t> ids_of(const CElement &master)
{
    std::vector<uint32_t> ids;
    for (const CElement &child : master.children) {
        ids.push_back(child.id);
    }
    return ids;
}

std::string codec_id_of(const CElement &entry)
{
    const CElement *codec_id = entry.child(id_of<KaxCodecID>());
    return codec_id != nullptr ? codec_id->string_value() : "<none>";
}

// Records a failure when the child is missing and still returns a value, all ones, so that the
// remaining checks of the test can run.
uint64_t uint_child(const CElement &master, uint32_t id)
{
    const CElement *child = master.child(id);
    EXPECT_NE(child, nullptr) << readback::dump(master);
    return child != nullptr ? child->uint_value() : ~uint64_t{0};
}

// The children a TrackEntry holds, in their written order.
std::vector<uint32_t> entry_children(bool name, uint32_t media_master, bool codec_private)
{
    // These nine children are in each entry, in this order. What follows depends on the stream.
    std::vector<uint32_t> ids = {
        id_of<KaxTrackNumber>(),      id_of<KaxTrackUID>(),           id_of<KaxTrackType>(),
        id_of<KaxTrackFlagDefault>(), id_of<KaxTrackFlagEnabled>(),   id_of<KaxTrackFlagForced>(),
        id_of<KaxTrackFlagLacing>(),  id_of<KaxMaxBlockAdditionID>(), id_of<KaxCodecID>(),
    };
    if (name) {
        ids.push_back(id_of<KaxTrackName>());
    }
    ids.push_back(id_of<KaxTrackLanguage>());
    // Subtitle entries pass 0, as they have neither a Video nor an Audio element.
    if (media_master != 0) {
        ids.push_back(media_master);
    }
    if (codec_private) {
        ids.push_back(id_of<KaxCodecPrivate>());
    }
    return ids;
}

// Three Vorbis headers in laced form: the count byte, two lengths, the headers.
std::vector<uint8_t> vorbis_config()
{
    std::vector<uint8_t> config = {0x02, 30, 5};
    // The config takes 3 + 38 = 41 bytes. Only the lengths 30 and 5 are stated; the third header
    // is the 3 bytes that remain.
    config.resize(config.size() + 30 + 5 + 3, 0x01);
    return config;
}

} // namespace

// Puts one stream of each kind into a single output and compares the full list of children of
// every entry, so an element that appears or vanishes for one codec is noticed.
TEST(TrackEntries, EveryEntryHoldsItsChildrenInOrder)
{
    struct CRow {
        const char *label;
        // Adds the stream and its settings to the output. It is a function because configuration
        // and metadata can be set only on a stream that already exists.
        std::function<HostStream &(harness::COutput &)> add;
        const char *codec_id;
        uint64_t track_type;
        bool name;
        // The ID of the Video or Audio element the entry must hold; 0 for none.
        uint32_t media_master;
        bool codec_private;
    };
    const uint32_t video = id_of<KaxTrackVideo>();
    const uint32_t audio = id_of<KaxTrackAudio>();
    // A configuration from the host is not what decides on CodecPrivate. The AVI and WAVE rows set
    // none and still expect one, because those forms carry a header built from the stream's own
    // fields, while AVC without a configuration has none.
    const std::vector<CRow> rows = {
        {"AVC without configuration",
         [](harness::COutput &o) -> HostStream & { return o.add_video(HOST_CODEC_H264); },
         "V_MPEG4/ISO/AVC", 1, false, video, false},
        {"MPEG-4 with configuration and name",
         [](harness::COutput &o) -> HostStream & {
             HostStream &s = o.add_video(HOST_CODEC_MPEG4);
             o.set_config(s, {0x00, 0x00, 0x01, 0xB0, 0x01});
             o.set_metadata(s, "description", "Caméra");
             return s;
         },
         "V_MPEG4/ISO/ASP", 1, true, video, true},
        {"QuickTime video",
         [](harness::COutput &o) -> HostStream & {
             HostStream &s = o.add_video(HOST_CODEC_SVQ1);
             o.set_config(s, {0x53, 0x56, 0x51, 0x31});
             return s;
         },
         "V_QUICKTIME", 1, false, video, true},
        {"AVI video",
         [](harness::COutput &o) -> HostStream & { return o.add_video(HOST_CODEC_H263); },
         "V_MS/VFW/FOURCC", 1, false, video, true},
        {"AAC",
         [](harness::COutput &o) -> HostStream & {
             HostStream &s = o.add_audio(HOST_CODEC_AAC);
             o.set_config(s, {0x12, 0x10});
             return s;
         },
         "A_AAC", 2, false, audio, true},
        {"WAVE audio",
         [](harness::COutput &o) -> HostStream & { return o.add_audio(HOST_CODEC_ADPCM_IMA_WAV); },
         "A_MS/ACM", 2, false, audio, true},
        {"PCM",
         [](harness::COutput &o) -> HostStream & { return o.add_audio(HOST_CODEC_PCM_S16LE); },
         "A_PCM/INT/LIT", 2, false, audio, false},
        {"SSA/ASS",
         [](harness::COutput &o) -> HostStream & {
             return o.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
         },
         "S_TEXT/ASS", 17, false, 0, false},
        {"plain text with name",
         [](harness::COutput &o) -> HostStream & {
             HostStream &s = o.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
             o.set_metadata(s, "description", "Commentary");
             return s;
         },
         "S_TEXT/UTF8", 17, true, 0, false},
        {"subtitle codec without a codec ID",
         [](harness::COutput &o) -> HostStream & {
             // A subtitle codec the writer has no ID for is not refused: the entry is written with
             // an empty CodecID.
             return o.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_DVD_SUBTITLE + 1);
         },
         "", 17, false, 0, false},
    };

    harness::COutput output;
    for (const CRow &row : rows) {
        // The returned reference is not needed here; the order of the calls gives the track
        // numbers.
        row.add(output);
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), rows.size()) << readback::dump(file);

    for (size_t i = 0; i < rows.size(); ++i) {
        const CRow &row = rows[i];
        const CElement &entry = *entries[i];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ids_of(entry), entry_children(row.name, row.media_master, row.codec_private))
            << readback::dump(entry);
        // Numbers and UIDs both count from 1 in the order the streams were added.
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackNumber>()), i + 1);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackUID>()), i + 1);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackType>()), row.track_type);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackFlagDefault>()), 1u);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackFlagEnabled>()), 1u);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackFlagForced>()), 0u);
        EXPECT_EQ(uint_child(entry, id_of<KaxTrackFlagLacing>()), 0u);
        EXPECT_EQ(uint_child(entry, id_of<KaxMaxBlockAdditionID>()), 0u);
        EXPECT_EQ(codec_id_of(entry), row.codec_id);
    }
    // Entry 1 is the MPEG-4 row, the one with both a name and a configuration.
    const CElement *name = entries[1]->child(id_of<KaxTrackName>());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->string_value(), "Caméra");
    // The raw bytes show that é is stored as the two UTF-8 bytes C3 A9, whatever the reader's own
    // conversion does.
    EXPECT_EQ(readback::hex(name->data), "43 61 6D C3 A9 72 61");
    const CElement *codec_private = entries[1]->child(id_of<KaxCodecPrivate>());
    ASSERT_NE(codec_private, nullptr);
    // The configuration is stored as given, start code included.
    EXPECT_EQ(readback::hex(codec_private->data), "00 00 01 B0 01");
}

// A video codec without a Matroska ID of its own is written under QuickTime or under AVI. The last
// two rows have an ID and show that it comes first.
TEST(TrackEntries, VideoWithoutCodecIdRowChoosesQuickTimeOrAvi)
{
    struct CRow {
        // Host codec identifiers as plain numbers, passed on to add_video unchanged.
        uint32_t codec;
        const char *codec_id;
    };
    const CRow rows[] = {
        {9, "V_QUICKTIME"},     {23, "V_QUICKTIME"},     {24, "V_QUICKTIME"},
        {44, "V_QUICKTIME"},    {49, "V_QUICKTIME"},     {50, "V_QUICKTIME"},
        {56, "V_QUICKTIME"},    {60, "V_QUICKTIME"},     {99, "V_QUICKTIME"},
        {100, "V_QUICKTIME"},   {103, "V_QUICKTIME"},    {105, "V_QUICKTIME"},
        {5, "V_MS/VFW/FOURCC"}, {18, "V_MS/VFW/FOURCC"}, {28, "V_MPEG4/ISO/AVC"},
        {129, "V_VP8"},
    };
    harness::COutput output;
    for (const CRow &row : rows) {
        // No configuration is set for any row, and the header must succeed for the QuickTime
        // codecs too.
        output.add_video(row.codec);
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(rows)) << readback::dump(file);
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The codec number goes into the message, since all rows share this one line.
        EXPECT_EQ(codec_id_of(*entries[i]), rows[i].codec_id) << "codec " << rows[i].codec;
    }
}

TEST(TrackEntries, TrackFlagsBitZeroDecidesFlagEnabled)
{
    const uint32_t track_flags[] = {0, 1, 2, 3};
    // Flags of 0 mean that the host stated nothing, and the track is enabled. Once any bit is set,
    // bit 0 decides: 2 gives 0, and 3 gives 1.
    const uint64_t enabled[] = {1, 1, 0, 1};
    harness::COutput output;
    for (uint32_t flags : track_flags) {
        // Set before the header call, which reads the flag while it builds the entry.
        output.add_video(HOST_CODEC_H264).track_flags = flags;
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(track_flags));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(uint_child(*entries[i], id_of<KaxTrackFlagEnabled>()), enabled[i])
            << "track_flags " << track_flags[i];
    }
}

TEST(TrackEntries, LanguageComesFromMetadataOrIsUnd)
{
    // A null pointer leaves the key out, which is not the same as setting an empty text.
    const char *languages[] = {nullptr, "fre", "English words"};
    // "English words" is no language code, so it is replaced by "und" and does not make the header
    // fail.
    const char *written[] = {"und", "fre", "und"};
    harness::COutput output;
    for (const char *language : languages) {
        HostStream &stream = output.add_audio(HOST_CODEC_PCM_S16LE);
        if (language != nullptr) {
            output.set_metadata(stream, "language", language);
        }
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(languages));
    for (size_t i = 0; i < entries.size(); ++i) {
        const CElement *language = entries[i]->child(id_of<KaxTrackLanguage>());
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->string_value(), written[i]);
        // The language text must not turn up as the track's name.
        EXPECT_EQ(entries[i]->child(id_of<KaxTrackName>()), nullptr);
    }
}

// A Language holds an ISO 639-2 code: one given in any case, or an ISO
// 639-1 code, is written as one; a BCP 47 tag gives the code of its
// language and, in Matroska, is kept whole as LanguageBCP47 (DocTypeVersion
// 4); anything else is "und".
TEST(TrackEntries, LanguageIsAnIso639_2CodeAndABcp47TagIsKept)
{
    struct CRow {
        // A null pointer sets no language at all.
        const char *given;
        const char *language;
        // Set only where the given text is a well-formed BCP 47 tag that says something the
        // Language code alone does not keep.
        const char *bcp47; // nullptr: none in Matroska either
    };
    // "DEU" is only put into lower case and stays "deu", while the two-letter "de" becomes "ger".
    // "yue" and "xyz" have the form of a tag but no ISO 639-2 code, so Language is "und" and the
    // tag is kept. "en_US" has an underscore, which no tag may contain, and is dropped altogether.
    const CRow rows[] = {
        {nullptr, "und", nullptr},
        {"ger", "ger", nullptr},
        {"DEU", "deu", nullptr},
        {"qab", "qab", nullptr},
        {"de", "ger", "de"},
        {"en-US", "eng", "en-US"},
        {"zh-Hant-TW", "chi", "zh-Hant-TW"},
        {"yue", "und", "yue"},
        {"x-klingon", "und", "x-klingon"},
        {"English words", "und", nullptr},
        {"en_US", "und", nullptr},
        {"d\xC3\xA9u", "und", nullptr},
        {"", "und", nullptr},
        {"xyz", "und", "xyz"},
    };
    for (const CRow &row : rows) {
        for (const bool webm : {false, true}) {
            SCOPED_TRACE(std::string(row.given != nullptr ? row.given : "(none)") +
                         (webm ? " in WebM" : " in Matroska"));
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            // WebM cannot carry PCM, so its runs need another audio codec; the language handling
            // under test does not depend on it.
            HostStream &stream = output.add_audio(webm ? HOST_CODEC_OPUS : HOST_CODEC_PCM_S16LE);
            if (webm) {
                // Opus cannot be written without its OpusHead.
                output.set_config(stream, codec_fixtures::kOpusStereoHead);
            }
            if (row.given != nullptr) {
                output.set_metadata(stream, "language", row.given);
            }
            const CFile file = written_header(output);
            const std::vector<const CElement *> entries = entries_of(file);
            ASSERT_EQ(entries.size(), 1u) << readback::dump(file);
            const CElement *language = entries[0]->child(id_of<KaxTrackLanguage>());
            ASSERT_NE(language, nullptr);
            EXPECT_EQ(language->string_value(), row.language);
            const CElement *bcp47 = entries[0]->child(id_of<KaxLanguageIETF>());
            // The tag is kept only in Matroska, so the same row expects no LanguageBCP47 element
            // in its WebM run.
            const bool kept = !webm && row.bcp47 != nullptr;
            // Compares presence with expectation in both directions: a tag that should not be
            // there fails just like a missing one.
            ASSERT_EQ(bcp47 != nullptr, kept) << readback::dump(*entries[0]);
            if (kept) {
                EXPECT_EQ(bcp47->string_value(), row.bcp47);
            }
            // Opus has version-4 elements of its own.
            const CElement *version = file.ebml_head()->child(id_of<libebml::EDocTypeVersion>());
            // Version 2 is expected only for the Matroska rows that keep no tag, as nothing in
            // those files needs more.
            EXPECT_EQ(version->uint_value(), kept || webm ? 4u : 2u);
        }
    }
}

// A value the format forbids is refused, naming the stream and the value:
// the header fails with one report, and nothing follows Info.
TEST(TrackEntries, ForbiddenValuesAreRefusedNamingTheStreamAndTheValue)
{
    struct CRow {
        const char *label;
        int32_t media_type;
        // One field for two uses, the width of a video row or the sampling rate of an audio row,
        // as the media type tells.
        int32_t width_or_rate;
        // Likewise the height or the number of channels.
        int32_t height_or_channels;
        // Both parts are 0 in rows that are not about the aspect, which means that none is set.
        int32_t aspect_num;
        int32_t aspect_den;
        const char *message;
    };
    // The display width is the width times the aspect, cut towards zero: 320 * -4 / 3 is -426 and
    // 320 * 1 / 1000 is 0. INT32_MIN is included because its positive counterpart does not fit an
    // int32_t.
    const CRow rows[] = {
        {"no width", HOST_MEDIA_VIDEO, 0, 240, 0, 0,
         "Stream 1: a video stream needs a width and a height of at least 1 pixel, not 0x240."},
        {"a negative height", HOST_MEDIA_VIDEO, 320, -240, 0, 0,
         "Stream 1: a video stream needs a width and a height of at least 1 pixel, not 320x-240."},
        {"the most negative height", HOST_MEDIA_VIDEO, 320, INT32_MIN, 0, 0,
         "Stream 1: a video stream needs a width and a height of at least 1 pixel, not "
         "320x-2147483648."},
        {"a negative aspect", HOST_MEDIA_VIDEO, 320, 240, -4, 3,
         "Stream 1: the pixel aspect -4/3 gives a display width of -426; it must be at least 1 "
         "pixel."},
        {"an aspect that leaves no display width", HOST_MEDIA_VIDEO, 320, 240, 1, 1000,
         "Stream 1: the pixel aspect 1/1000 gives a display width of 0; it must be at least 1 "
         "pixel."},
        {"no channels", HOST_MEDIA_AUDIO, 48000, 0, 0, 0,
         "Stream 1: an audio stream needs at least 1 channel, not 0."},
        {"negative channels", HOST_MEDIA_AUDIO, 48000, -2, 0, 0,
         "Stream 1: an audio stream needs at least 1 channel, not -2."},
        {"no sampling rate", HOST_MEDIA_AUDIO, 0, 2, 0, 0,
         "Stream 1: an audio stream needs a sampling rate above 0, not 0 Hz."},
        {"a negative sampling rate", HOST_MEDIA_AUDIO, -48000, 2, 0, 0,
         "Stream 1: an audio stream needs a sampling rate above 0, not -48000 Hz."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        // A valid stream comes first, so the report must name stream 1 and not simply the first
        // one.
        output.add_audio(HOST_CODEC_PCM_S16LE);
        if (row.media_type == HOST_MEDIA_VIDEO) {
            HostStream &video =
                output.add_video(HOST_CODEC_VP8, row.width_or_rate, row.height_or_channels);
            video.pixel_aspect_num = row.aspect_num;
            video.pixel_aspect_den = row.aspect_den;
        } else {
            output.add_audio(HOST_CODEC_PCM_S16LE, row.width_or_rate, row.height_or_channels);
        }
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        // Values the format does not allow are reported as unsupported. Malformed metadata and
        // configurations, tested further down, are reported as write errors.
        EXPECT_EQ(sink.code, MKV_ERROR_UNSUPPORTED);
        // The full text is compared, with the offending values in it.
        EXPECT_EQ(sink.description, row.message);
        EXPECT_EQ(sink.reports, 1);
        const CFile file = readback::parse(output.bytes());
        // The segment is there because the head was begun before the refusal, but no part of
        // Tracks may follow.
        EXPECT_EQ(file.segment()->child(id_of<KaxTracks>()), nullptr) << readback::dump(file);
    }
}

// Codecs that state their rate themselves need none from the host: AAC
// from its AudioSpecificConfig, Opus always at 48 kHz.
TEST(TrackEntries, ACodecsOwnRateStandsForTheHostsRate)
{
    // Rates of 0 and -1 would be refused for a codec such as PCM. Here the header must succeed and
    // write the codec's own rate instead.
    harness::COutput output;
    HostStream &aac = output.add_audio(HOST_CODEC_AAC, 0, 2);
    output.set_config(aac, {0x12, 0x10}); // AAC LC, 44.1 kHz, stereo
    HostStream &opus = output.add_audio(HOST_CODEC_OPUS, -1, 2);
    output.set_config(opus, codec_fixtures::kOpusStereoHead);
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), 2u) << readback::dump(file);
    const double rates[] = {44100.0, 48000.0};
    for (size_t i = 0; i < entries.size(); ++i) {
        const CElement *rate =
            entries[i]->find({id_of<KaxTrackAudio>(), id_of<KaxAudioSamplingFreq>()});
        ASSERT_NE(rate, nullptr);
        // Whole rates of this size have an exact floating-point form, so comparing for equality is
        // sound.
        EXPECT_EQ(rate->float_value(), rates[i]);
    }
}

// Each row becomes one H.264 stream. The display size depends on the pixel aspect, the interlacing
// flag on the coding flags, and the children of Video are compared as a full list.
TEST(TrackEntries, VideoChildrenFollowSizeInterlacingAndAspect)
{
    struct CRow {
        int32_t width;
        int32_t height;
        int32_t aspect_num;
        int32_t aspect_den;
        // Coding flags of the codec context. Either of the two interlacing flags is enough to mark
        // the track; other bits, such as 0x1, are not.
        uint32_t coding_flags;
        uint64_t interlaced;
        int32_t display_width; // kNoDisplayWidth: no display size
    };
    // The display width is cut, not rounded: 720 * 10 / 11 is 654.5 and gives 654, and 720 * 32 /
    // 27 is 853.3 and gives 853. A 0 in either part of the aspect means that it is unknown, so no
    // display size is written and nothing is divided by 0. The aspect 1/1 is known and is written,
    // though it changes nothing.
    const CRow rows[] = {
        {720, 576, 10, 11, 0, 0, 654},
        {720, 480, 32, 27, 0, 0, 853},
        {720, 576, 0, 1, 0, 0, kNoDisplayWidth},
        {720, 576, 1, 0, 0, 0, kNoDisplayWidth},
        {640, 480, 1, 1, HOST_CODING_FLAG_INTERLACED_DCT, 1, 640},
        {640, 480, 0, 0, HOST_CODING_FLAG_INTERLACED_ME, 1, kNoDisplayWidth},
        {640, 480, 0, 0, 0x1u, 0, kNoDisplayWidth},
    };
    harness::COutput output;
    for (const CRow &row : rows) {
        HostStream &stream = output.add_video(HOST_CODEC_H264, row.width, row.height);
        stream.pixel_aspect_num = row.aspect_num;
        stream.pixel_aspect_den = row.aspect_den;
        // This flag sits in the codec context, while the aspect belongs to the stream itself.
        stream.codec->coding_flags = row.coding_flags;
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(rows));
    for (size_t i = 0; i < entries.size(); ++i) {
        const CRow &row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        const CElement *video = entries[i]->child(id_of<KaxTrackVideo>());
        ASSERT_NE(video, nullptr);
        std::vector<uint32_t> expected = {id_of<KaxVideoPixelWidth>(), id_of<KaxVideoPixelHeight>(),
                                          id_of<KaxVideoFlagInterlaced>()};
        // The two display elements come as a pair, or not at all.
        if (row.display_width != kNoDisplayWidth) {
            expected.push_back(id_of<KaxVideoDisplayWidth>());
            expected.push_back(id_of<KaxVideoDisplayHeight>());
        }
        // ASSERT, since reading the values below makes sense only when the children are the
        // expected ones.
        ASSERT_EQ(ids_of(*video), expected) << readback::dump(*video);
        EXPECT_EQ(uint_child(*video, id_of<KaxVideoPixelWidth>()), uint64_t(row.width));
        EXPECT_EQ(uint_child(*video, id_of<KaxVideoPixelHeight>()), uint64_t(row.height));
        EXPECT_EQ(uint_child(*video, id_of<KaxVideoFlagInterlaced>()), row.interlaced);
        if (row.display_width != kNoDisplayWidth) {
            EXPECT_EQ(uint_child(*video, id_of<KaxVideoDisplayWidth>()),
                      uint64_t(row.display_width));
            // The aspect is applied to the width alone; the display height stays the height in
            // pixels.
            EXPECT_EQ(uint_child(*video, id_of<KaxVideoDisplayHeight>()), uint64_t(row.height));
        }
    }
}

// Sets the host's rate and the codec's configuration against each other, to show which of them
// ends up in the Audio element and when an output rate and a bit depth are written.
TEST(TrackEntries, AudioChildrenFollowRatesChannelsAndBitDepth)
{
    struct CRow {
        const char *label;
        uint32_t codec;
        std::vector<uint8_t> config;
        // What the host states. An AAC configuration that gives a rate of its own overrides it.
        int32_t sample_rate;
        int32_t channels;
        // Decides the bit depth for codecs that do not fix one: S16 gives 16 and FLT gives 32.
        int32_t sample_format;
        // The rate the file must hold, which differs from the host's rate in the first two rows.
        double rate;
        double output_rate; // kNoRate: none written
        int64_t bit_depth;  // kNoBitDepth: none written
    };
    // An AAC configuration that can be read wins over the host: 12 10 says 44100 though the host
    // says 48000. Index 15 announces a rate spelled out in the following bits, which 17 80 is too
    // short to hold, and the single byte 12 ends inside the index. In both cases the host's rate
    // is used. PCM takes its depth from the codec, so 24-bit PCM writes 24 although its sample
    // format is S16.
    const std::vector<CRow> rows = {
        {"AAC explicit output rate",
         HOST_CODEC_AAC,
         {0x13, 0x10, 0x56, 0xE5, 0x98},
         48000,
         2,
         HOST_SAMPLE_FORMAT_S16,
         24000,
         48000,
         16},
        {"AAC 44100",
         HOST_CODEC_AAC,
         {0x12, 0x10},
         48000,
         2,
         HOST_SAMPLE_FORMAT_FLT,
         44100,
         kNoRate,
         32},
        {"AAC index 15",
         HOST_CODEC_AAC,
         {0x17, 0x80},
         22050,
         2,
         HOST_SAMPLE_FORMAT_S16,
         22050,
         kNoRate,
         16},
        {"AAC one byte",
         HOST_CODEC_AAC,
         {0x12},
         32000,
         2,
         HOST_SAMPLE_FORMAT_S16,
         32000,
         kNoRate,
         16},
        {"PCM mono 8000",
         HOST_CODEC_PCM_S16LE,
         {},
         8000,
         1,
         kUnknownSampleFormat,
         8000,
         kNoRate,
         16},
        {"PCM 24 bit",
         HOST_CODEC_PCM_S24LE,
         {},
         96000,
         6,
         HOST_SAMPLE_FORMAT_S16,
         96000,
         kNoRate,
         24},
        {"unknown sample format",
         HOST_CODEC_AAC,
         {},
         44100,
         2,
         kUnknownSampleFormat,
         44100,
         kNoRate,
         kNoBitDepth},
    };
    harness::COutput output;
    for (const CRow &row : rows) {
        HostStream &stream = output.add_audio(row.codec, row.sample_rate, row.channels);
        // Replaces the format the stream was created with, before the header reads it.
        stream.codec->sample_format = row.sample_format;
        output.set_config(stream, row.config);
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), rows.size()) << readback::dump(file);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CRow &row = rows[i];
        SCOPED_TRACE(row.label);
        const CElement *audio = entries[i]->child(id_of<KaxTrackAudio>());
        ASSERT_NE(audio, nullptr);
        std::vector<uint32_t> expected = {id_of<KaxAudioSamplingFreq>(), id_of<KaxAudioChannels>()};
        // The order matters here: the output rate, if any, comes after the channels and before the
        // bit depth.
        if (row.output_rate != kNoRate) {
            expected.push_back(id_of<KaxAudioOutputSamplingFreq>());
        }
        if (row.bit_depth != kNoBitDepth) {
            expected.push_back(id_of<KaxAudioBitDepth>());
        }
        ASSERT_EQ(ids_of(*audio), expected) << readback::dump(*audio);
        // The child is known to be there, as the list of children was asserted just above.
        EXPECT_EQ(audio->child(id_of<KaxAudioSamplingFreq>())->float_value(), row.rate);
        EXPECT_EQ(uint_child(*audio, id_of<KaxAudioChannels>()), uint64_t(row.channels));
        if (row.output_rate != kNoRate) {
            EXPECT_EQ(audio->child(id_of<KaxAudioOutputSamplingFreq>())->float_value(),
                      row.output_rate);
        }
        if (row.bit_depth != kNoBitDepth) {
            EXPECT_EQ(uint_child(*audio, id_of<KaxAudioBitDepth>()), uint64_t(row.bit_depth));
        }
    }
}

// Opus: CodecDelay (the pre-skip of 48 kHz samples in nanoseconds) and
// SeekPreRoll (80 ms) as children of the entry, before Audio; 48 kHz
// whatever the input rate; the OpusHead as CodecPrivate.
TEST(TrackEntries, OpusEntryHasCodecDelaySeekPreRollAnd48kHz)
{
    struct CRow {
        const char *label;
        // A reference to the shared fixture, not a copy. The fixtures are not local to this test
        // and so outlive the rows.
        const std::vector<uint8_t> &head;
        int32_t sample_rate;
        int32_t channels;
        // In nanoseconds, from the pre-skip at 48 kHz: 312 / 48000 s is 6.5 ms or 6500000, and
        // 3840 / 48000 s is 80 ms or 80000000.
        uint64_t codec_delay;
    };
    const CRow rows[] = {
        {"stereo, pre-skip 312", codec_fixtures::kOpusStereoHead, 48000, 2, 6500000},
        {"5.1, pre-skip 3840, 44.1 kHz input", codec_fixtures::kOpusSurroundHead, 44100, 6,
         80000000},
    };
    harness::COutput output;
    for (const CRow &row : rows) {
        HostStream &stream = output.add_audio(HOST_CODEC_OPUS, row.sample_rate, row.channels);
        // No sample format, and thus no source for a bit depth, which the test expects to be
        // missing.
        stream.codec->sample_format = -1;
        output.set_config(stream, row.head);
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(rows)) << readback::dump(file);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CRow &row = rows[i];
        SCOPED_TRACE(row.label);
        const CElement &entry = *entries[i];
        std::vector<uint32_t> expected = entry_children(false, id_of<KaxTrackAudio>(), true);
        // The last two expected children are Audio and CodecPrivate, so two before the end is the
        // place of Audio. The insertion makes this iterator invalid, and it is not used again.
        const auto audio_at = expected.end() - 2;
        expected.insert(audio_at, {id_of<KaxCodecDelay>(), id_of<KaxSeekPreRoll>()});
        EXPECT_EQ(ids_of(entry), expected) << readback::dump(entry);
        EXPECT_EQ(codec_id_of(entry), "A_OPUS");
        EXPECT_EQ(uint_child(entry, id_of<KaxCodecDelay>()), row.codec_delay);
        // The same for each Opus track, unlike the delay, which comes from its own OpusHead.
        EXPECT_EQ(uint_child(entry, id_of<KaxSeekPreRoll>()), 80000000u);
        const CElement *audio = entry.child(id_of<KaxTrackAudio>());
        ASSERT_NE(audio, nullptr);
        // The second row states 44100 as its input rate and must still be written with 48000.
        EXPECT_EQ(audio->child(id_of<KaxAudioSamplingFreq>())->float_value(), 48000.0);
        EXPECT_EQ(uint_child(*audio, id_of<KaxAudioChannels>()), uint64_t(row.channels));
        EXPECT_EQ(audio->child(id_of<KaxAudioBitDepth>()), nullptr);
        // The OpusHead is stored byte for byte; the input rate inside it is not changed.
        EXPECT_EQ(entry.child(id_of<KaxCodecPrivate>())->data, row.head);
    }
}

// A malformed OpusHead fails the header with one report.
TEST(TrackEntries, MalformedOpusHeadIsReportedOnce)
{
    harness::COutput output;
    HostStream &stream = output.add_audio(HOST_CODEC_OPUS, 48000, 2);
    // A copy, since the fixture is shared with the other tests and must keep its valid version.
    std::vector<uint8_t> head = codec_fixtures::kOpusStereoHead;
    head[8] = 0x10; // version 16: another major version
    output.set_config(stream, head);
    harness::reset_sink();
    EXPECT_EQ(output.header(), -1);
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
    // The version is printed as a decimal number: 0x10 is 16.
    EXPECT_EQ(sink.description, "Stream 0: OpusHead version 16 is not compatible with version 1.");
    // The head is needed more than once while an entry is built, for the timing and for
    // CodecPrivate, but the host must hear of the problem only once.
    EXPECT_EQ(sink.reports, 1);
}

// The header also writes into the host's codec context: a plain text subtitle stream gets its
// language as label. The test therefore looks at the host's structures after the call, besides the
// file.
TEST(TrackEntries, PlainTextSubtitleLabelGetsItsLanguage)
{
    // Declared before the rows because one of them holds a pointer into it.
    const std::string long_language(40, 'x');
    struct CRow {
        uint32_t codec;
        const char *language; // nullptr: no entry
        // The Language element, which can differ from the label: without an entry the file says
        // "und" and the label "eng".
        const char *language_element;
        std::string label;
    };
    // The label takes the metadata text as it is, cut to 31 characters and a terminating zero,
    // even where that text is no language code. Streams of other subtitle codecs keep their label.
    const std::vector<CRow> rows = {
        {HOST_CODEC_TEXT, nullptr, "und", "eng"},
        {HOST_CODEC_TEXT, "fre", "fre", "fre"},
        {HOST_CODEC_TEXT, long_language.c_str(), "und", long_language.substr(0, 31)},
        {HOST_CODEC_SSA, "ger", "ger", "untouched"},
    };
    harness::COutput output;
    // Kept to read the labels after the header. The streams belong to the output, which lives
    // until the end of the test.
    std::vector<HostStream *> streams;
    for (const CRow &row : rows) {
        HostStream &stream = output.add_stream(HOST_MEDIA_SUBTITLE, row.codec);
        // Filled beforehand, so that a label the header leaves alone can be told from one it
        // writes.
        std::snprintf(stream.codec->label, sizeof stream.codec->label, "untouched");
        if (row.language != nullptr) {
            output.set_metadata(stream, "language", row.language);
        }
        streams.push_back(&stream);
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // Built as a std::string so that the texts are compared and not the addresses.
        EXPECT_EQ(std::string(streams[i]->codec->label), rows[i].label);
        const CElement *language = entries[i]->child(id_of<KaxTrackLanguage>());
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->string_value(), rows[i].language_element);
    }
}

// The header sets the time base of the host's streams, and from then on packet times are counted
// in units of 1/1000 s.
TEST(TrackEntries, EveryStreamIsSwitchedToMilliseconds)
{
    harness::COutput output;
    HostStream &video = output.add_video(HOST_CODEC_H264);
    HostStream &audio = output.add_audio(HOST_CODEC_PCM_S16LE);
    HostStream &text = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    // Called for its effect on the streams; the parsed file is not needed.
    written_header(output);
    for (HostStream *stream : {&video, &audio, &text}) {
        // Start values that cannot pass the checks, in case the call leaves them unset.
        int32_t bits = 0;
        int32_t num = 0;
        int32_t den = 0;
        ASSERT_EQ(host_stream_time_base(stream, &bits, &num, &den), 1);
        EXPECT_EQ(bits, 64);
        EXPECT_EQ(num, 1);
        EXPECT_EQ(den, 1000);
    }
}

// Tracks must hold an entry: an output without streams has no Tracks
// element, and its seek head no entry for one.
TEST(TrackEntries, OutputWithoutStreamsWritesNoTracks)
{
    // Header and trailer must both succeed for an output without streams, in either format.
    for (const bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        harness::COutput output(webm ? harness::webm() : harness::matroska());
        ASSERT_EQ(output.header(), 0);
        ASSERT_EQ(output.trailer(), 0);
        const CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        EXPECT_EQ(file.segment()->child(id_of<KaxTracks>()), nullptr) << readback::dump(file);
        const CElement *seek_head = file.segment()->child(id_of<KaxSeekHead>());
        // Asserted, so that the loop below cannot pass merely because there is no seek head.
        ASSERT_NE(seek_head, nullptr) << readback::dump(file);
        for (const auto &entry : readback::seek_entries(*seek_head)) {
            // An entry for Tracks would point readers to an element that does not exist.
            EXPECT_NE(entry.first, id_of<KaxTracks>());
        }
    }
}

// Both codecs must be accepted by WebM and keep the same codec IDs as in Matroska.
TEST(TrackEntries, WebmAcceptsVp8AndVorbis)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_VP8);
    HostStream &audio = output.add_audio(HOST_CODEC_VORBIS);
    // The three Vorbis headers are required; without them the header call would fail before the
    // codec ID could be checked.
    output.set_config(audio, vorbis_config());
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), 2u) << readback::dump(file);
    EXPECT_EQ(codec_id_of(*entries[0]), "V_VP8");
    EXPECT_EQ(codec_id_of(*entries[1]), "A_VORBIS");
}

// The newer WebM codecs differ in what they need from the host: VP9 nothing, AV1 a sequence
// header, Opus its OpusHead.
TEST(TrackEntries, WebmAcceptsVp9Av1AndOpus)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_VP9);
    HostStream &av1 = output.add_video(HOST_CODEC_AV1);
    output.set_config(av1,
                      codec_fixtures::av1_sequence_header_obu(codec_fixtures::kAv1MainPayload));
    HostStream &opus = output.add_audio(HOST_CODEC_OPUS);
    output.set_config(opus, codec_fixtures::kOpusStereoHead);
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), 3u) << readback::dump(file);
    EXPECT_EQ(codec_id_of(*entries[0]), "V_VP9");
    // Without a configuration from the host there is nothing to store for VP9, and the track is
    // valid without it.
    EXPECT_EQ(entries[0]->child(id_of<KaxCodecPrivate>()), nullptr);
    EXPECT_EQ(codec_id_of(*entries[1]), "V_AV1");
    // The host gives a bare sequence header OBU, and the file must hold the configuration record
    // built from it, so the bytes differ from the input.
    EXPECT_EQ(entries[1]->child(id_of<KaxCodecPrivate>())->data, codec_fixtures::kAv1MainRecord);
    EXPECT_EQ(codec_id_of(*entries[2]), "A_OPUS");
    // Opus in WebM gets the same 80 ms as in Matroska.
    EXPECT_EQ(uint_child(*entries[2], id_of<KaxSeekPreRoll>()), 80000000u);
}

// The refusal names the stream by its index, and its codec.
TEST(TrackEntries, WebmRefusalNamesTheStreamIndexAndTheCodec)
{
    // Two streams that WebM accepts come first, so the index 2 can only come from the stream that
    // is refused.
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_VP9);
    HostStream &opus = output.add_audio(HOST_CODEC_OPUS);
    output.set_config(opus, codec_fixtures::kOpusStereoHead);
    HostStream &hevc = output.add_video(HOST_CODEC_HEVC);
    // A usable configuration, so that the codec itself is the only reason for a refusal.
    output.set_config(hevc, codec_fixtures::kHevcAnnexB);
    harness::reset_sink();
    EXPECT_EQ(output.header(), -1);
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.code, MKV_ERROR_UNSUPPORTED);
    // The text ends with a line break, which belongs to the expected message.
    EXPECT_EQ(
        sink.description,
        "Stream 2: WebM cannot carry HEVC video; only VP8, VP9 and AV1 video, Vorbis and Opus "
        "audio and WebVTT subtitles are supported for WebM.\n");
    EXPECT_EQ(sink.reports, 1);
}

// A refused stream: header -1, one report with the code and the exact text,
// and the output holds the EBML head, the segment header, the Void and Info
// and nothing else.
TEST(TrackEntries, RefusedStreamsReportOnceAndLeaveOnlyTheHead)
{
    // Builds the expected text for the rows that WebM refuses. The index is fixed at 1, since each
    // row's stream is added after a valid one.
    const auto webm_message = [](const std::string &codec) {
        return "Stream 1: WebM cannot carry " + codec +
               "; only VP8, VP9 and AV1 video, Vorbis and Opus audio and WebVTT subtitles are "
               "supported for WebM.\n";
    };
    // This message names no stream and, unlike the WebM one, has no line break at its end.
    const char *matroska_message = "Only audio, video, and subtitles are supported for Matroska.";
    struct CRow {
        const char *label;
        // Selects the container. The same video codec is refused in WebM and accepted in Matroska.
        bool webm;
        int32_t media_type;
        uint32_t codec;
        int32_t code;
        std::string message;
    };
    // The data stream uses the H.264 codec on purpose: its media type is what gets it refused, not
    // its codec. The last row reaches a different stage, where CodecPrivate is built, and so has
    // another error code.
    const CRow rows[] = {
        {"WebM H.264", true, HOST_MEDIA_VIDEO, HOST_CODEC_H264, MKV_ERROR_UNSUPPORTED,
         webm_message("H.264 video")},
        {"WebM MPEG audio", true, HOST_MEDIA_AUDIO, HOST_CODEC_MP3, MKV_ERROR_UNSUPPORTED,
         webm_message("MP3 audio")},
        {"WebM subtitles", true, HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT, MKV_ERROR_UNSUPPORTED,
         webm_message("UTF-8 text subtitles")},
        {"WebM HEVC", true, HOST_MEDIA_VIDEO, HOST_CODEC_HEVC, MKV_ERROR_UNSUPPORTED,
         webm_message("HEVC video")},
        {"WebM FLAC", true, HOST_MEDIA_AUDIO, HOST_CODEC_FLAC, MKV_ERROR_UNSUPPORTED,
         webm_message("FLAC audio")},
        {"Matroska data stream", false, HOST_MEDIA_DATA, HOST_CODEC_H264, MKV_ERROR_UNSUPPORTED,
         matroska_message},
        // The codec-private builder reports this one; nobody reports it again.
        {"AVI video without a tag", false, HOST_MEDIA_VIDEO, kCodecWithoutTags, MKV_ERROR_WRITE,
         "Stream 1: bad video tags, write codecprivate."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output(row.webm ? harness::webm() : harness::matroska());
        // VP8 is accepted by both containers, so only the second stream can be refused.
        output.add_video(HOST_CODEC_VP8);
        HostStream &stream = output.add_stream(row.media_type, row.codec);
        // Size, rate and channels are all filled in, whatever the media type. Otherwise a missing
        // value could be refused first, with a different message.
        stream.codec->width = 320;
        stream.codec->height = 240;
        stream.codec->sample_rate = 48000;
        stream.codec->channels = 2;
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.code, row.code);
        EXPECT_EQ(sink.description, row.message);
        // Several layers pass the failure on, and only the one that finds it may report it.
        EXPECT_EQ(sink.reports, 1);

        const std::vector<uint8_t> bytes = output.bytes();
        const CFile file = readback::parse(bytes);
        // Even after a refusal the output must parse as well-formed elements to its end.
        EXPECT_TRUE(file.complete) << file.problem;
        // The EBML head and the segment, with nothing after them.
        ASSERT_EQ(file.top.size(), 2u) << readback::dump(file);
        const CElement &segment = *file.segment();
        // The Void in front keeps the place where a finished file has its seek head. Tracks is
        // missing because no entry may be written once a stream is refused.
        const std::vector<uint32_t> expected = {id_of<libebml::EbmlVoid>(), id_of<KaxInfo>()};
        EXPECT_EQ(ids_of(segment), expected) << readback::dump(file);
        // The segment ends with the last byte, so no partly written element is left behind.
        EXPECT_EQ(segment.end(), bytes.size());
    }
}

TEST(TrackEntries, AtMost16383StreamsAreAccepted)
{
    // 16383 is 2^14 - 1, the largest number that 14 bits can hold.
    constexpr uint32_t kLargestCount = 16383;
    {
        // The block ends the life of the first large output before the second one is built.
        harness::COutput output;
        for (uint32_t i = 0; i < kLargestCount; ++i) {
            // SSA subtitles need neither a configuration nor a size or rate, which keeps this many
            // streams cheap to set up.
            output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
        }
        const CFile file = written_header(output);
        const std::vector<const CElement *> entries = entries_of(file);
        ASSERT_EQ(entries.size(), kLargestCount);
        // The last entry shows that the numbering runs up to the limit without a gap or a wrap.
        EXPECT_EQ(uint_child(*entries.back(), id_of<KaxTrackNumber>()), kLargestCount);
    }
    harness::COutput output;
    // One stream more than allowed. The header must fail as a whole and not drop the stream that
    // does not fit.
    for (uint32_t i = 0; i < kLargestCount + 1; ++i) {
        output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
    }
    harness::reset_sink();
    EXPECT_EQ(output.header(), -1);
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.code, MKV_ERROR_UNSUPPORTED);
    // Only the limit is looked for, so the wording around it may change.
    EXPECT_NE(sink.description.find("16383"), std::string::npos) << sink.description;
    EXPECT_EQ(sink.reports, 1);
    const CFile file = readback::parse(output.bytes());
    EXPECT_EQ(file.segment()->child(id_of<KaxTracks>()), nullptr) << readback::dump(file);
}

// The stream metadata keys "default", "forced" and "default_duration" set
// FlagDefault, FlagForced and DefaultDuration; without them the entry is
// what it always was (FlagDefault 1, FlagForced 0, no DefaultDuration).
TEST(TrackEntries, MetadataKeysSetDefaultForcedAndDefaultDuration)
{
    // The first three fields are metadata texts, and a null pointer leaves the key out. The last
    // three are the values expected in the file.
    struct CRow {
        const char *default_flag;
        const char *forced;
        const char *default_duration;
        uint64_t flag_default;
        uint64_t flag_forced;
        // 0 can stand for "none" because a default duration of 0 is refused, as the test of
        // malformed keys shows.
        uint64_t duration; // 0: no DefaultDuration
    };
    // The last row is 2^64 - 1, the largest duration that is accepted; the next number is among
    // the malformed values below.
    const CRow rows[] = {
        {nullptr, nullptr, nullptr, 1, 0, 0},
        {"0", nullptr, nullptr, 0, 0, 0},
        {"1", "1", nullptr, 1, 1, 0},
        {nullptr, "0", "33366667", 1, 0, 33366667},
        {nullptr, nullptr, "18446744073709551615", 1, 0, 18446744073709551615u},
    };
    harness::COutput output;
    for (const CRow &row : rows) {
        HostStream &stream = output.add_video(HOST_CODEC_MPEG4);
        // The configuration gives the entry a CodecPrivate, so the test can show that
        // DefaultDuration is written after it.
        output.set_config(stream, {0x00, 0x00, 0x01, 0xB0, 0x01});
        if (row.default_flag != nullptr) {
            output.set_metadata(stream, "default", row.default_flag);
        }
        if (row.forced != nullptr) {
            output.set_metadata(stream, "forced", row.forced);
        }
        if (row.default_duration != nullptr) {
            output.set_metadata(stream, "default_duration", row.default_duration);
        }
    }
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), std::size(rows));
    for (size_t i = 0; i < entries.size(); ++i) {
        const CRow &row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(uint_child(*entries[i], id_of<KaxTrackFlagDefault>()), row.flag_default);
        EXPECT_EQ(uint_child(*entries[i], id_of<KaxTrackFlagForced>()), row.flag_forced);
        // Starts from the children every such entry has. The flags are always written, so only the
        // duration adds an element.
        std::vector<uint32_t> expected = entry_children(false, id_of<KaxTrackVideo>(), true);
        if (row.duration != 0) {
            expected.push_back(id_of<KaxTrackDefaultDuration>()); // after the codec's children
        }
        EXPECT_EQ(ids_of(*entries[i]), expected);
        if (row.duration != 0) {
            EXPECT_EQ(uint_child(*entries[i], id_of<KaxTrackDefaultDuration>()), row.duration);
        }
    }
}

// A stream's "codec_delay" is its CodecDelay, for any codec but Opus, which
// takes its own from the OpusHead's pre-skip; either makes the file one of
// DocTypeVersion 4.
TEST(TrackEntries, CodecDelayFromTheHostForAnyCodec)
{
    struct CRow {
        const char *label;
        int32_t media_type;
        uint32_t codec;
        // Text of the "codec_delay" key in nanoseconds; a null pointer leaves the key out.
        const char *delay;
        // Empty when no CodecDelay may be written, which keeps that case apart from a written
        // value.
        std::optional<uint64_t> written;
        uint64_t doc_type_version;
    };
    // A delay of "0" writes no element, and yet the file is version 4: having the key is enough.
    // Without the key the version is 2. For Opus the 5 is ignored and the pre-skip counts, 312 /
    // 48000 s = 6500000 ns.
    const CRow rows[] = {
        {"MP3 encoder delay", HOST_MEDIA_AUDIO, HOST_CODEC_MP3, "13061224", 13061224u, 4},
        {"video", HOST_MEDIA_VIDEO, HOST_CODEC_VP8, "80000000", 80000000u, 4},
        {"a delay of 0 writes none", HOST_MEDIA_AUDIO, HOST_CODEC_MP3, "0", std::nullopt, 4},
        {"no key", HOST_MEDIA_AUDIO, HOST_CODEC_MP3, nullptr, std::nullopt, 2},
        {"Opus keeps its pre-skip", HOST_MEDIA_AUDIO, HOST_CODEC_OPUS, "5", 6500000u, 4},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &stream = row.media_type == HOST_MEDIA_VIDEO ? output.add_video(row.codec)
                                                                : output.add_audio(row.codec);
        if (row.codec == HOST_CODEC_OPUS) {
            // Only Opus needs a configuration here, and its pre-skip is what the last row tests.
            output.set_config(stream, codec_fixtures::kOpusStereoHead);
        }
        if (row.delay != nullptr) {
            output.set_metadata(stream, "codec_delay", row.delay);
        }
        const CFile file = written_header(output);
        const std::vector<const CElement *> entries = entries_of(file);
        ASSERT_EQ(entries.size(), 1u);
        const CElement *delay = entries[0]->child(id_of<KaxCodecDelay>());
        // Compares presence with expectation, so an element with the value 0 would fail as well.
        ASSERT_EQ(delay != nullptr, row.written.has_value());
        if (delay != nullptr) {
            EXPECT_EQ(delay->uint_value(), *row.written);
        }
        EXPECT_EQ(file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value(),
                  row.doc_type_version);
    }
}

// The keys are parsed strictly: the whole text must be a number in range, or the header fails with
// a report that names the stream, the key and the value.
TEST(TrackEntries, MalformedMetadataKeysAreRefusedNamingTheStream)
{
    struct CRow {
        const char *key;
        const char *value;
    };
    // The flags take a 0 or a 1 and nothing else. 18446744073709551616 is 2^64, one more than
    // fits, and must be refused and not wrap to 0. A duration of 0 is refused, while a codec delay
    // of 0 is missing from this list because it is allowed.
    const CRow rows[] = {
        {"default", "yes"},
        {"forced", ""},
        {"default_duration", "0"},
        {"default_duration", "-5"},
        {"default_duration", "40ms"},
        {"default_duration", ""},
        {"default_duration", "18446744073709551616"},
        {"codec_delay", "-1"},
        {"codec_delay", "1.5"},
        {"codec_delay", ""},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        harness::COutput output;
        output.add_audio(HOST_CODEC_PCM_S16LE);
        // The key goes to the second stream, so the report has to name stream 1.
        output.set_metadata(output.add_audio(HOST_CODEC_PCM_S16LE), row.key, row.value);
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
        EXPECT_EQ(sink.reports, 1);
        // The closing quote is part of the prefix, so a report about "default_duration" cannot
        // pass for one about "default".
        EXPECT_EQ(sink.description.rfind("Stream 1: metadata \"" + std::string(row.key) + "\"", 0),
                  0u)
            << sink.description;
        // The value is looked for with its quotes. For an empty value that means a pair of quotes
        // with nothing between.
        EXPECT_NE(sink.description.find(std::string("\"") + row.value + "\""), std::string::npos)
            << sink.description;
    }
}

// A configuration the codecs cannot use fails the header with one report
// that names the stream and what is wrong with its bytes: every builder,
// the tagged forms, and the Opus timing, which reads the OpusHead before the
// CodecPrivate is built.
TEST(TrackEntries, UnusableConfigurationsAreReportedNamingTheStream)
{
    struct CRow {
        const char *label;
        int32_t media_type;
        uint32_t codec;
        // Bytes the host gives as codec configuration; an empty list stands for none.
        std::vector<uint8_t> config;
        const char *message;
    };
    // Several rows sit right at a limit. The FLAC bytes number 41 where 42 are needed, and the
    // OpusHead has 15 of 19. The WAVE configuration of 65536 bytes is one more than the 16-bit
    // size field of its header can state. The OpusHead with one channel is well-formed and fails
    // only against the codec context.
    const CRow rows[] = {
        {"Vorbis headers that cannot be split",
         HOST_MEDIA_AUDIO,
         HOST_CODEC_VORBIS,
         {0x02, 0x00},
         "Stream 1: Vorbis configuration: its three headers cannot be found (neither "
         "length-prefixed nor laced)."},
        {"Theora without configuration",
         HOST_MEDIA_VIDEO,
         HOST_CODEC_THEORA,
         {},
         "Stream 1: Theora configuration is missing."},
        {"FLAC shorter than a stream head",
         HOST_MEDIA_AUDIO,
         HOST_CODEC_FLAC,
         {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22, 1,  2,  3,  4,  5,  6,
          7,   8,   9,   10,  11,   12,   13,   14,   15, 16, 17, 18, 19, 20,
          21,  22,  23,  24,  25,   26,   27,   28,   29, 30, 31, 32, 33},
         "Stream 1: FLAC configuration begins with \"fLaC\" but is shorter than a stream head (42 "
         "bytes)."},
        {"OpusHead cut short",
         HOST_MEDIA_AUDIO,
         HOST_CODEC_OPUS,
         {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0x38, 0x01, 0x80, 0xBB, 0},
         "Stream 1: OpusHead is truncated: 15 bytes; its fixed fields need 19."},
        {"OpusHead of other channels",
         HOST_MEDIA_AUDIO,
         HOST_CODEC_OPUS,
         {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0x38, 0x01, 0x80, 0xBB, 0, 0, 0, 0, 0},
         "Stream 1: OpusHead has 1 channels; the codec context has 2."},
        {"H.264 record without parameter sets",
         HOST_MEDIA_VIDEO,
         HOST_CODEC_H264,
         {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x09, 0xF0},
         "Stream 1: bad AVC configuration, write codecprivate."},
        {"AV1 without a sequence header",
         HOST_MEDIA_VIDEO,
         HOST_CODEC_AV1,
         {0x12, 0x00},
         "Stream 1: AV1 configuration holds no Sequence Header OBU."},
        {"HEVC without parameter sets",
         HOST_MEDIA_VIDEO,
         HOST_CODEC_HEVC,
         {},
         "Stream 1: HEVC needs its VPS, SPS and PPS as codec configuration; there are none."},
        {"VP9 feature unknown",
         HOST_MEDIA_VIDEO,
         HOST_CODEC_VP9,
         {0x09, 0x01, 0x00},
         "Stream 1: VP9 codec features: feature ID 9 is unknown."},
        {"AVI video without a tag",
         HOST_MEDIA_VIDEO,
         kCodecWithoutTags,
         {},
         "Stream 1: bad video tags, write codecprivate."},
        {"WAVE audio without a tag",
         HOST_MEDIA_AUDIO,
         kCodecWithoutTags,
         {},
         "Stream 1: bad audio tags, write codecprivate."},
        {"WAVE configuration too long", HOST_MEDIA_AUDIO, HOST_CODEC_ADPCM_MS,
         std::vector<uint8_t>(65536, 0),
         "Stream 1: codec configuration too long for A_MS/ACM, write codecprivate."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        // A valid PCM stream first, so that each message has to name stream 1.
        output.add_audio(HOST_CODEC_PCM_S16LE);
        HostStream &stream = row.media_type == HOST_MEDIA_VIDEO ? output.add_video(row.codec)
                                                                : output.add_audio(row.codec);
        // Called for the rows with an empty list too, which then behave like a stream without a
        // configuration.
        output.set_config(stream, row.config);
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
        EXPECT_EQ(sink.description, row.message);
        // Where a configuration is read twice, as the OpusHead is, the failure must still be
        // reported only once.
        EXPECT_EQ(sink.reports, 1);
        const CFile file = readback::parse(output.bytes());
        // The entries are built before any of them is written, so the valid first stream does not
        // leave a Tracks element either.
        EXPECT_EQ(file.segment()->child(id_of<KaxTracks>()), nullptr) << readback::dump(file);
    }
}

// Names keep every character: one above U+FFFF reads back exactly.
TEST(TrackEntries, NameKeepsCharactersAboveTheBasicPlane)
{
    harness::COutput output;
    // The name is an A followed by U+1F3AC, four bytes in UTF-8. A conversion through 16-bit units
    // would split or lose the second character.
    output.set_metadata(output.add_audio(HOST_CODEC_PCM_S16LE), "description", "A\xF0\x9F\x8E\xAC");
    const CFile file = written_header(output);
    const std::vector<const CElement *> entries = entries_of(file);
    ASSERT_EQ(entries.size(), 1u);
    const CElement *name = entries[0]->child(id_of<KaxTrackName>());
    ASSERT_NE(name, nullptr);
    // Compares the stored bytes and not a decoded text, so a replacement character or a pair of
    // surrogates cannot pass.
    EXPECT_EQ(readback::hex(name->data), "41 F0 9F 8E AC");
}
