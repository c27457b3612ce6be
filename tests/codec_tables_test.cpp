/*
 * Pins the contents and the lookup behaviour of the codec tables: one maps host codec identifiers
 * to Matroska codec IDs, three map them to numeric tags, and one holds the AAC sample rates. Some
 * tests walk the rows directly, others go through mkv_codec_id_lookup and codec_tag_lookup and so
 * check which row wins when an identifier has several. Walks without a row count rely on the
 * closing row with identifier 0, which the first test checks. The expected values are spelled out
 * here, so a change to a checked row needs a matching change in this file.
 */
#include "header/codec_tables.h"
#include "matroskaenc/host_constants.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

namespace {

// A four-character code: its characters are the value's little-endian bytes.
uint32_t tag(const char *code)
{
    // Works from the last character down so that code[0] ends in the lowest byte: "H263" gives
    // 0x33363248. Four characters are read whatever the string holds, so shorter codes are padded
    // with spaces, as in "raw ".
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast, a character above 0x7F would be sign-extended where char is signed and
        // would set all the higher bits.
        value = value << 8 | static_cast<unsigned char>(code[i]);
    }
    return value;
}

// The name only labels failure messages. row_count leaves out the closing row, so rows[row_count]
// is still a valid element.
struct TagTable {
    const char *name;
    const CodecTagRow *rows;
    size_t row_count;
};

const TagTable kTagTables[] = {
    {"qt_video_tags", qt_video_tags, kQtVideoTagRows},
    {"bmp_video_tags", bmp_video_tags, kBmpVideoTagRows},
    {"wav_audio_tags", wav_audio_tags, kWavAudioTagRows},
};

// Every code of an identifier, in table order.
std::vector<uint32_t> codes_of(const CodecTagRow *table, uint32_t host_codec_id)
{
    std::vector<uint32_t> codes;
    // The walk ends at identifier 0 and not at a count, so a table without its closing row would
    // be read past its end. Asking for identifier 0 gives an empty list.
    for (const CodecTagRow *row = table; row->host_codec_id != 0; ++row) {
        if (row->host_codec_id == host_codec_id) {
            codes.push_back(row->tag);
        }
    }
    return codes;
}

} // namespace

TEST(CodecTables, EachTableEndsExactlyAfterItsRows)
{
    // The counts are literal, so a row added or dropped fails here even when the constant follows
    // the table.
    EXPECT_EQ(kMkvCodecIdRows, 57u);
    EXPECT_EQ(kQtVideoTagRows, 87u);
    EXPECT_EQ(kBmpVideoTagRows, 176u);
    EXPECT_EQ(kWavAudioTagRows, 45u);

    for (size_t i = 0; i < kMkvCodecIdRows; ++i) {
        // An identifier of 0 among the counted rows would end a walk such as codes_of early and
        // hide the rows behind it.
        EXPECT_NE(mkv_codec_ids[i].host_codec_id, 0u) << "mkv_codec_ids row " << i;
        EXPECT_NE(mkv_codec_ids[i].codec_id[0], '\0') << "mkv_codec_ids row " << i;
    }
    EXPECT_EQ(mkv_codec_ids[kMkvCodecIdRows].host_codec_id, 0u);
    EXPECT_STREQ(mkv_codec_ids[kMkvCodecIdRows].codec_id, "");

    for (const TagTable &table : kTagTables) {
        for (size_t i = 0; i < table.row_count; ++i) {
            // Only the identifier is checked, because a tag of 0 is allowed inside a table: the
            // first HOST_CODEC_RAWVIDEO row of bmp_video_tags holds one.
            EXPECT_NE(table.rows[i].host_codec_id, 0u) << table.name << " row " << i;
        }
        EXPECT_EQ(table.rows[table.row_count].host_codec_id, 0u) << table.name;
        EXPECT_EQ(table.rows[table.row_count].tag, 0u) << table.name;
    }
}

TEST(CodecTables, MkvCodecIdRowsHoldTheirTextAndIdentifierInOrder)
{
    struct Row {
        const char *codec_id;
        uint32_t host_codec_id;
    };
    // Order counts as much as content: 86016 stands for both A_MPEG/L2 and A_MPEG/L1, and the
    // lookup returns whichever comes first.
    const Row expected[] = {
        {"A_AAC", 86018},
        {"A_AC3", 86019},
        {"A_DTS", 86020},
        {"A_EAC3", 86059},
        {"A_FLAC", 86030},
        {"A_MLP", 86047},
        {"A_MPEG/L2", 86016},
        {"A_MPEG/L1", 86016},
        {"A_MPEG/L3", 86017},
        {"A_PCM/FLOAT/IEEE", 65557},
        {"A_PCM/FLOAT/IEEE", 65559},
        {"A_PCM/INT/BIG", 65537},
        {"A_PCM/INT/BIG", 65549},
        {"A_PCM/INT/BIG", 65545},
        {"A_PCM/INT/LIT", 65536},
        {"A_PCM/INT/LIT", 65548},
        {"A_PCM/INT/LIT", 65544},
        {"A_PCM/INT/LIT", 65541},
        {"A_QUICKTIME/QDM2", 86037},
        {"A_REAL/14_4", 77824},
        {"A_REAL/28_8", 77825},
        {"A_REAL/ATRC", 86049},
        {"A_REAL/COOK", 86038},
        {"A_REAL/SIPR", 86060},
        {"A_TRUEHD", 86063},
        {"A_TTA1", 86040},
        {"A_VORBIS", 86021},
        {"A_WAVPACK4", 86043},
        {"S_TEXT/UTF8", 94210},
        {"S_TEXT/ASCII", 94210},
        {"S_TEXT/ASS", 94212},
        {"S_TEXT/SSA", 94212},
        {"S_ASS", 94212},
        {"S_SSA", 94212},
        {"S_VOBSUB", 94208},
        {"S_HDMV/PGS", 94214},
        {"V_DIRAC", 122},
        {"V_MJPEG", 8},
        {"V_MPEG1", 1},
        {"V_MPEG2", 2},
        {"V_MPEG4/ISO/ASP", 13},
        {"V_MPEG4/ISO/AP", 13},
        {"V_MPEG4/ISO/SP", 13},
        {"V_MPEG4/ISO/AVC", 28},
        {"V_MPEG4/MS/V3", 17},
        {"V_REAL/RV10", 6},
        {"V_REAL/RV20", 7},
        {"V_REAL/RV30", 71},
        {"V_REAL/RV40", 72},
        {"V_SNOW", 57},
        {"V_THEORA", 31},
        {"V_UNCOMPRESSED", 14},
        {"V_VP8", 129},
        {"V_VP9", 130},
        {"V_AV1", 132},
        {"V_MPEGH/ISO/HEVC", 131},
        {"A_OPUS", 86100},
    };
    // An ASSERT, because with more table rows than expected ones the loop would read past the end
    // of expected.
    ASSERT_EQ(std::size(expected), kMkvCodecIdRows);
    for (size_t i = 0; i < kMkvCodecIdRows; ++i) {
        EXPECT_STREQ(mkv_codec_ids[i].codec_id, expected[i].codec_id) << "row " << i;
        EXPECT_EQ(mkv_codec_ids[i].host_codec_id, expected[i].host_codec_id) << "row " << i;
    }
}

// The identifiers added after the first 53 rows name only their own row:
// no earlier row and no tag table uses them.
TEST(CodecTables, NewerIdentifiersHaveOneRowAndNoTags)
{
    // Indices 0 to 52 are the earlier rows. With 57 rows in all, the four identifiers below fill
    // 53 to 56.
    constexpr size_t kEarlierRows = 53;
    for (const uint32_t id : {HOST_CODEC_VP9, HOST_CODEC_AV1, HOST_CODEC_HEVC, HOST_CODEC_OPUS}) {
        size_t rows = 0;
        for (size_t i = 0; i < kMkvCodecIdRows; ++i) {
            if (mkv_codec_ids[i].host_codec_id == id) {
                EXPECT_GE(i, kEarlierRows) << id;
                ++rows;
            }
        }
        EXPECT_EQ(rows, 1u) << id;
        // An empty list asks for more than a lookup result of 0, which a row holding tag 0 would
        // give too.
        for (const TagTable &table : kTagTables)
            EXPECT_TRUE(codes_of(table.rows, id).empty()) << table.name << " " << id;
    }
}

TEST(CodecTables, MkvCodecIdLookupReturnsTheFirstMatchingRow)
{
    struct Case {
        uint32_t host_codec_id;
        const char *codec_id; // nullptr: no row
    };
    // Identifiers with several rows show the first-match rule: HOST_CODEC_MPEG4 has the rows ASP,
    // AP and SP and gets ASP.
    const Case cases[] = {
        {HOST_CODEC_MP2, "A_MPEG/L2"},
        {HOST_CODEC_MPEG4, "V_MPEG4/ISO/ASP"},
        {HOST_CODEC_TEXT, "S_TEXT/UTF8"},
        {HOST_CODEC_SSA, "S_TEXT/ASS"},
        {HOST_CODEC_H264, "V_MPEG4/ISO/AVC"},
        {HOST_CODEC_VP8, "V_VP8"},
        {HOST_CODEC_VORBIS, "A_VORBIS"},
        {HOST_CODEC_VP9, "V_VP9"},
        {HOST_CODEC_AV1, "V_AV1"},
        {HOST_CODEC_HEVC, "V_MPEGH/ISO/HEVC"},
        {HOST_CODEC_OPUS, "A_OPUS"},
        {HOST_CODEC_H263, nullptr},
        {HOST_CODEC_ADPCM_IMA_WAV, nullptr},
        {HOST_CODEC_NONE, nullptr},
    };
    for (const Case &c : cases) {
        const char *found = mkv_codec_id_lookup(c.host_codec_id);
        // A missing row has to show as a null pointer. Otherwise the text is compared, not the
        // address.
        if (c.codec_id == nullptr) {
            EXPECT_EQ(found, nullptr) << c.host_codec_id;
        } else {
            EXPECT_STREQ(found, c.codec_id) << c.host_codec_id;
        }
    }
}

TEST(CodecTables, TagLookupReturnsTheFirstRowsTagOrZero)
{
    struct Case {
        const CodecTagRow *table;
        uint32_t host_codec_id;
        uint32_t tag;
    };
    // A 0 can mean two things: no row at all, as for HOST_CODEC_H263 in wav_audio_tags, or a first
    // row that holds 0, as for HOST_CODEC_RAWVIDEO in bmp_video_tags. In the second case the
    // lookup must not go on to the identifier's later rows.
    const Case cases[] = {
        {bmp_video_tags, HOST_CODEC_H263, tag("H263")},
        {bmp_video_tags, 20, tag("H263")},
        {bmp_video_tags, HOST_CODEC_RAWVIDEO, 0}, // first row of 14 holds 0
        {bmp_video_tags, HOST_CODEC_H264, tag("H264")},
        {bmp_video_tags, HOST_CODEC_CINEPAK, tag("cvid")},
        {bmp_video_tags, 11, tag("SP54")}, // last row
        {bmp_video_tags, HOST_CODEC_SVQ3, 0},
        {qt_video_tags, 25, tag("dvcp")},
        {qt_video_tags, HOST_CODEC_SVQ3, tag("SVQ3")},
        {qt_video_tags, HOST_CODEC_RAWVIDEO, tag("raw ")}, // first row
        {qt_video_tags, 105, tag("sgi ")},                 // last row
        {qt_video_tags, HOST_CODEC_H263, tag("h263")},
        {wav_audio_tags, HOST_CODEC_ADPCM_IMA_WAV, 0x0011},
        {wav_audio_tags, HOST_CODEC_ADPCM_MS, 0x0002},
        {wav_audio_tags, HOST_CODEC_ADPCM_G726, 0x0045},
        {wav_audio_tags, HOST_CODEC_ADPCM_YAMAHA, 0x0020},
        {wav_audio_tags, HOST_CODEC_GSM_MS, 0x0031},
        {wav_audio_tags, HOST_CODEC_PCM_S16LE, 0x0001},
        {wav_audio_tags, HOST_CODEC_MP3, 0x0055},
        {wav_audio_tags, HOST_CODEC_H263, 0}, // in no row
    };
    for (const Case &c : cases) {
        EXPECT_EQ(codec_tag_lookup(c.table, c.host_codec_id), c.tag) << c.host_codec_id;
    }
    for (const TagTable &table : kTagTables) {
        EXPECT_EQ(codec_tag_lookup(table.rows, HOST_CODEC_NONE), 0u) << table.name;
    }
}

TEST(CodecTables, GroupedRowsKeepTheirCodesInOrder)
{
    const std::vector<uint32_t> bmp_13 = codes_of(bmp_video_tags, HOST_CODEC_MPEG4);
    // The ASSERT protects the fixed indices below, up to 32, from a shorter list.
    ASSERT_EQ(bmp_13.size(), 33u);
    EXPECT_EQ(bmp_13[5], tag("M4S2"));
    // A tag can also be a plain number, and it has to keep its place between the four-character
    // ones.
    EXPECT_EQ(bmp_13[6], 4u);
    EXPECT_EQ(bmp_13[7], tag("DIV1"));
    EXPECT_EQ(bmp_13[32], tag("SN40"));

    EXPECT_EQ(codes_of(bmp_video_tags, 46), (std::vector<uint32_t>{tag("mrle"), 1, 2}));
    EXPECT_EQ(
        codes_of(bmp_video_tags, HOST_CODEC_MPEG1VIDEO),
        (std::vector<uint32_t>{tag("mpg1"), tag("mpg2"), tag("PIM1"), tag("VCR2"), 0x10000001}));
    EXPECT_EQ(codes_of(bmp_video_tags, HOST_CODEC_MPEG2VIDEO)[3], 0x10000002u);
    EXPECT_EQ(codes_of(bmp_video_tags, HOST_CODEC_RAWVIDEO).size(), 9u);
    EXPECT_EQ(codes_of(bmp_video_tags, HOST_CODEC_MJPEG).size(), 12u);

    const std::vector<uint32_t> qt_2 = codes_of(qt_video_tags, HOST_CODEC_MPEG2VIDEO);
    // front and back are undefined on an empty vector, so the size is asserted first.
    ASSERT_EQ(qt_2.size(), 36u);
    EXPECT_EQ(qt_2.front(), tag("hdv1"));
    EXPECT_EQ(qt_2.back(), tag("AVmp"));
    EXPECT_EQ(codes_of(qt_video_tags, 25).size(), 12u);
    EXPECT_EQ(codes_of(qt_video_tags, HOST_CODEC_SVQ1),
              (std::vector<uint32_t>{tag("SVQ1"), tag("svq1"), tag("svqi")}));

    EXPECT_EQ(codes_of(wav_audio_tags, HOST_CODEC_ADPCM_IMA_WAV),
              (std::vector<uint32_t>{0x0011, 0x0069}));
    EXPECT_EQ(codes_of(wav_audio_tags, HOST_CODEC_MP3),
              (std::vector<uint32_t>{0x0055, tag("LAME"), tag("MP3 ")}));
}

// The video identifiers without a Matroska codec ID that are written as
// QuickTime video: a QuickTime code and either no AVI code or one of the
// three identifiers that prefer QuickTime although they have one.
TEST(CodecTables, QuickTimeIsChosenForExactlyTheQuickTimeOnlyIdentifiers)
{
    // HOST_CODEC_CINEPAK shows why the set is needed: bmp_video_tags gives it "cvid", so asking
    // for a missing AVI code alone would leave it out.
    const std::set<uint32_t> prefer_quicktime = {HOST_CODEC_SVQ1, HOST_CODEC_SVQ3,
                                                 HOST_CODEC_CINEPAK};
    // The scan reaches past the largest video identifier in mkv_codec_ids, 132, and the last row
    // of qt_video_tags, 105. An identifier above 200 would go unseen.
    const uint32_t last_identifier = 200;
    std::set<uint32_t> quicktime;
    for (uint32_t id = 0; id <= last_identifier; ++id) {
        // A Matroska codec ID takes precedence over any tag: HOST_CODEC_MPEG2VIDEO has 36
        // QuickTime codes but is skipped here because of V_MPEG2.
        if (mkv_codec_id_lookup(id) != nullptr) {
            continue;
        }
        if (codec_tag_lookup(qt_video_tags, id) != 0 &&
            (codec_tag_lookup(bmp_video_tags, id) == 0 || prefer_quicktime.count(id) != 0)) {
            quicktime.insert(id);
        }
    }
    EXPECT_EQ(quicktime, (std::set<uint32_t>{9, 23, 24, 44, 49, 50, 56, 60, 99, 100, 103, 105}));
}

TEST(CodecTables, AacSampleRatesFollowTheSamplingFrequencyIndex)
{
    // The position in the array is the index itself, so an entry inserted or lost near the start
    // shows up as a shifted rate at 3 or 4.
    EXPECT_EQ(aac_sample_rates[0], 96000);
    EXPECT_EQ(aac_sample_rates[3], 48000);
    EXPECT_EQ(aac_sample_rates[4], 44100);
    EXPECT_EQ(aac_sample_rates[12], 7350);
}
