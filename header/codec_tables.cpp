/*
 * Holds the constant tables that map host codec identifiers to Matroska codec IDs and to container
 * tags, and the two linear searches over them. A search starts at the first row and stops at the
 * first match or at the row with identifier 0, so row order decides which of several candidates is
 * written. Compile-time checks at the end compare each identifier table with the row count the
 * header declares. A new row therefore needs its count raised in the header, and has to be placed
 * with regard to other rows of the same identifier.
 */
#include "header/codec_tables.h"

namespace {

// A four-character code as the 32-bit value whose little-endian bytes are
// the four characters in order.
constexpr uint32_t fourcc(const char (&s)[5])
{
    // The parameter is a reference to five chars, so only a four-character literal with its
    // terminating zero fits; shorter codes are padded with a space, as in "dvc ". Going through
    // unsigned char keeps a character of 0x80 or more from being sign-extended into the higher
    // bytes. For "avc1" the bytes 61 76 63 31 give 0x31637661.
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// 'H' is 0x48 and lands in the lowest byte, '4' is 0x34 and lands in the highest. A swapped shift
// above would stop the build here instead of altering every tag.
static_assert(fourcc("H264") == 0x34363248, "four-character codes are little-endian");

} // namespace

// Rows repeat in both directions. One text can serve several identifiers, as A_PCM/INT/LIT does
// for 65536, 65548, 65544 and 65541. One identifier can also have several texts, and then only the
// first is ever returned: 94210 gives S_TEXT/UTF8, 94212 gives S_TEXT/ASS, 86016 gives A_MPEG/L2
// and 13 gives V_MPEG4/ISO/ASP. Reordering such rows changes the codec ID that is looked up. The
// header's extern declarations give these constexpr tables external linkage; without that include
// they would be local to this source.
constexpr CodecIdRow mkv_codec_ids[kMkvCodecIdRows + 1] = {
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
    {"", 0},
};

// The video tag tables are laid out by identifier: the codes of one
// identifier stand together in table order, and each group starts a line
// (hence no clang-format). Rows for identifiers that also have a Matroska
// codec ID above (here 14, 8, 13, 28, 1, 2, 122) are never consulted; they
// are kept so that the table stays whole.
// clang-format off
constexpr CodecTagRow qt_video_tags[kQtVideoTagRows + 1] = {
    {14, fourcc("raw ")}, {14, fourcc("AVUI")}, {14, fourcc("2vuy")}, {14, fourcc("WRAW")},
    {8, fourcc("jpeg")},  {8, fourcc("mjpa")},  {8, fourcc("AVDJ")},  {8, fourcc("dmb1")},
    {9, fourcc("mjpb")},
    {23, fourcc("SVQ1")}, {23, fourcc("svq1")}, {23, fourcc("svqi")},
    {24, fourcc("SVQ3")},
    {13, fourcc("mp4v")}, {13, fourcc("DIVX")}, {13, fourcc("XVID")}, {13, fourcc("3IV2")},
    {5, fourcc("h263")},  {5, fourcc("s263")},
    {25, fourcc("dvcp")}, {25, fourcc("dvc ")}, {25, fourcc("dvpp")}, {25, fourcc("dv5p")},
    {25, fourcc("dv5n")}, {25, fourcc("AVdv")}, {25, fourcc("AVd1")}, {25, fourcc("dvhq")},
    {25, fourcc("dvhp")}, {25, fourcc("dvh5")}, {25, fourcc("dvh6")}, {25, fourcc("dvh3")},
    {30, fourcc("VP31")},
    {43, fourcc("rpza")},
    {44, fourcc("cvid")},
    {49, fourcc("8BPS")},
    {50, fourcc("smc ")},
    {56, fourcc("rle ")},
    {46, fourcc("WRLE")},
    {60, fourcc("qdrw")},
    {28, fourcc("avc1")},
    {1, fourcc("mpeg")},
    {2, fourcc("hdv1")},  {2, fourcc("hdv2")},  {2, fourcc("hdv3")},  {2, fourcc("hdv5")},
    {2, fourcc("hdv6")},  {2, fourcc("hdv7")},  {2, fourcc("hdv8")},  {2, fourcc("mx5n")},
    {2, fourcc("mx5p")},  {2, fourcc("mx4n")},  {2, fourcc("mx4p")},  {2, fourcc("mx3n")},
    {2, fourcc("mx3p")},  {2, fourcc("xd59")},  {2, fourcc("xd5a")},  {2, fourcc("xd5b")},
    {2, fourcc("xd5c")},  {2, fourcc("xd5d")},  {2, fourcc("xd5e")},  {2, fourcc("xd5f")},
    {2, fourcc("xdv1")},  {2, fourcc("xdv2")},  {2, fourcc("xdv3")},  {2, fourcc("xdv4")},
    {2, fourcc("xdv5")},  {2, fourcc("xdv6")},  {2, fourcc("xdv7")},  {2, fourcc("xdv8")},
    {2, fourcc("xdv9")},  {2, fourcc("xdva")},  {2, fourcc("xdvb")},  {2, fourcc("xdvc")},
    {2, fourcc("xdvd")},  {2, fourcc("xdve")},  {2, fourcc("xdvf")},  {2, fourcc("AVmp")},
    {91, fourcc("mjp2")},
    {96, fourcc("tga ")},
    {99, fourcc("tiff")},
    {100, fourcc("gif ")},
    {64, fourcc("png ")},
    {73, fourcc("vc-1")},
    {90, fourcc("avs2")},
    {122, fourcc("drac")},
    {103, fourcc("AVdn")},
    {105, fourcc("sgi ")},
    {0, 0},
};
// clang-format on

// Never consulted here: 28, 13, 17, 1, 2, 8, 14, 57, 31, 122. The first row
// of 14 holds the code 0, so a lookup of 14 finds nothing.
// clang-format off
constexpr CodecTagRow bmp_video_tags[kBmpVideoTagRows + 1] = {
    {28, fourcc("H264")}, {28, fourcc("h264")}, {28, fourcc("X264")}, {28, fourcc("x264")},
    {28, fourcc("avc1")}, {28, fourcc("VSSH")},
    {5, fourcc("H263")},  {5, fourcc("X263")},  {5, fourcc("T263")},  {5, fourcc("L263")},
    {5, fourcc("VX1K")},
    {20, fourcc("H263")}, {20, fourcc("U263")}, {20, fourcc("viv1")},
    {21, fourcc("I263")},
    {4, fourcc("H261")},
    {13, fourcc("FMP4")}, {13, fourcc("DIVX")}, {13, fourcc("DX50")}, {13, fourcc("XVID")},
    {13, fourcc("MP4S")}, {13, fourcc("M4S2")}, {13, 4},              {13, fourcc("DIV1")},
    {13, fourcc("BLZ0")}, {13, fourcc("mp4v")}, {13, fourcc("UMP4")}, {13, fourcc("WV1F")},
    {13, fourcc("SEDG")}, {13, fourcc("RMP4")}, {13, fourcc("3IV2")}, {13, fourcc("FFDS")},
    {13, fourcc("FVFW")}, {13, fourcc("DCOD")}, {13, fourcc("MVXM")}, {13, fourcc("PM4V")},
    {13, fourcc("SMP4")}, {13, fourcc("DXGM")}, {13, fourcc("VIDM")}, {13, fourcc("M4T3")},
    {13, fourcc("GEOX")}, {13, fourcc("HDX4")}, {13, fourcc("DMK2")}, {13, fourcc("DIGI")},
    {13, fourcc("INMC")}, {13, fourcc("EPHV")}, {13, fourcc("EM4A")}, {13, fourcc("M4CC")},
    {13, fourcc("SN40")},
    {17, fourcc("DIV3")}, {17, fourcc("MP43")}, {17, fourcc("MPG3")}, {17, fourcc("DIV5")},
    {17, fourcc("DIV6")}, {17, fourcc("DIV4")}, {17, fourcc("DVX3")}, {17, fourcc("AP41")},
    {17, fourcc("COL1")}, {17, fourcc("COL0")},
    {16, fourcc("MP42")}, {16, fourcc("DIV2")},
    {15, fourcc("MPG4")}, {15, fourcc("MP41")},
    {18, fourcc("WMV1")},
    {19, fourcc("WMV2")},
    {25, fourcc("dvsd")}, {25, fourcc("dvhd")}, {25, fourcc("dvsl")}, {25, fourcc("dv25")},
    {25, fourcc("dv50")}, {25, fourcc("cdvc")}, {25, fourcc("dvc ")},
    {1, fourcc("mpg1")},  {1, fourcc("mpg2")},  {1, fourcc("PIM1")},  {1, fourcc("VCR2")},
    {1, 0x10000001},
    {2, fourcc("mpg2")},  {2, fourcc("MPEG")},  {2, fourcc("PIM2")},  {2, 0x10000002},
    {2, fourcc("DVR ")},  {2, fourcc("MMES")},  {2, fourcc("LMP2")},
    {8, fourcc("MJPG")},  {8, fourcc("LJPG")},  {8, fourcc("dmb1")},  {8, fourcc("JPGL")},
    {8, fourcc("MJLS")},  {8, fourcc("jpeg")},  {8, fourcc("IJPG")},  {8, fourcc("AVRn")},
    {8, fourcc("ACDV")},  {8, fourcc("QIVG")},  {8, fourcc("SLMJ")},  {8, fourcc("CJPG")},
    {10, fourcc("LJPG")},
    {12, fourcc("MJLS")},
    {26, fourcc("HFYU")},
    {70, fourcc("FFVH")},
    {27, fourcc("CYUV")},
    {14, 0},              {14, fourcc("I420")}, {14, fourcc("YUY2")}, {14, fourcc("Y422")},
    {14, fourcc("YV12")}, {14, fourcc("UYVY")}, {14, fourcc("IYUV")}, {14, fourcc("Y800")},
    {14, fourcc("HDYC")},
    {29, fourcc("IV31")}, {29, fourcc("IV32")},
    {115, fourcc("IV41")},
    {116, fourcc("IV50")},
    {30, fourcc("VP31")}, {30, fourcc("VP30")},
    {93, fourcc("VP50")},
    {94, fourcc("VP60")}, {94, fourcc("VP61")}, {94, fourcc("VP62")},
    {32, fourcc("ASV1")},
    {33, fourcc("ASV2")},
    {36, fourcc("VCR1")},
    {34, fourcc("FFV1")},
    {42, fourcc("Xxan")},
    {117, fourcc("LM20")},
    {46, fourcc("mrle")}, {46, 1},              {46, 2},
    {47, fourcc("MSVC")}, {47, fourcc("msvc")}, {47, fourcc("CRAM")}, {47, fourcc("cram")},
    {47, fourcc("WHAM")}, {47, fourcc("wham")},
    {44, fourcc("cvid")},
    {52, fourcc("DUCK")}, {52, fourcc("PVEZ")},
    {54, fourcc("MSZH")},
    {55, fourcc("ZLIB")},
    {57, fourcc("SNOW")},
    {35, fourcc("4XMV")},
    {22, fourcc("FLV1")},
    {89, fourcc("FSV1")},
    {95, fourcc("VP6F")},
    {23, fourcc("svq1")},
    {58, fourcc("tscc")},
    {59, fourcc("ULTI")},
    {61, fourcc("VIXL")},
    {62, fourcc("QPEG")}, {62, fourcc("Q1.0")}, {62, fourcc("Q1.1")},
    {74, fourcc("WMV3")},
    {73, fourcc("WVC1")}, {73, fourcc("WMVA")},
    {75, fourcc("LOCO")},
    {76, fourcc("WNV1")},
    {77, fourcc("AASC")},
    {78, fourcc("RT21")},
    {79, fourcc("FPS1")},
    {31, fourcc("theo")},
    {80, fourcc("TM20")},
    {82, fourcc("CSCD")},
    {84, fourcc("ZMBV")},
    {88, fourcc("KMVC")},
    {90, fourcc("CAVS")},
    {91, fourcc("MJ2C")},
    {92, fourcc("VMnc")},
    {96, fourcc("tga ")},
    {64, fourcc("MPNG")},
    {37, fourcc("cljr")},
    {122, fourcc("drac")},
    {43, fourcc("azpr")}, {43, fourcc("RPZA")}, {43, fourcc("rpza")},
    {11, fourcc("SP54")},
    {0, 0},
};
// clang-format on

// Rows for identifiers that also have a Matroska codec ID are never
// consulted; of the two rows of 69633 the first (0x0011) wins.
// clang-format off
constexpr CodecTagRow wav_audio_tags[kWavAudioTagRows + 1] = {
    {65536, 0x0001},  {65541, 0x0001},  {65548, 0x0001},      {65544, 0x0001},
    {69638, 0x0002},  {65557, 0x0003},  {65559, 0x0003},      {65543, 0x0006},
    {65542, 0x0007},  {86055, 0x000A},  {69633, 0x0011},      {65553, 0x0011},
    {69646, 0x0020},  {86039, 0x0022},  {86048, 0x0031},      {69643, 0x0045},
    {86016, 0x0050},  {86017, 0x0055},  {73728, 0x0057},      {73729, 0x0058},
    {69635, 0x0061},  {69634, 0x0062},  {69633, 0x0069},      {86050, 0x0075},
    {86018, 0x00FF},  {86060, 0x0130},  {86023, 0x0160},      {86024, 0x0161},
    {86056, 0x0162},  {86057, 0x0163},  {69644, 0x0200},      {86049, 0x0270},
    {86045, 0x0401},  {86019, 0x2000},  {86020, 0x2001},      {86028, 0x2048},
    {86029, 0x2048},  {86018, 0x706D},  {86018, 0x4143},      {86030, 0xF1AC},
    {69645, 0x5346},  {86021, 0x566F},  {65536, 0x41574152}, {86017, 0x454D414C},
    {86017, 0x2033504D},
    {0, 0},
};
// clang-format on

// MPEG-4 Audio sampling frequencies, samplingFrequencyIndex 0 to 12.
constexpr int32_t aac_sample_rates[kAacSampleRateCount] = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350,
};

namespace {

// The number of rows before the first row whose identifier is 0.
template <typename Row, size_t N> constexpr size_t rows_before_end(const Row (&table)[N])
{
    // Runs only inside the static assertions below. N is deduced from the array, so it includes
    // the terminating row and is one more than the declared row count.
    size_t rows = 0;
    // The bound is tested before the row is read. A table with no zero row would otherwise be read
    // past its end, which is not allowed in a constant expression.
    while (rows < N && table[rows].host_codec_id != 0) {
        ++rows;
    }
    // Without a terminator the result is N, one more than the expected count, so the assertion
    // fails in that case too.
    return rows;
}

// Every initialiser list must fill its table exactly: a missing row would
// leave a zero row, and with it an early end, in front of the terminator.
static_assert(rows_before_end(mkv_codec_ids) == kMkvCodecIdRows, "mkv_codec_ids rows");
// For example, 86 rows and the terminator would leave the last of the 88 elements zero-filled. The
// count would then be 86 and not 87, and the build would stop. Too many initialisers are already
// an error of the language.
static_assert(rows_before_end(qt_video_tags) == kQtVideoTagRows, "qt_video_tags rows");
// Only the identifier ends the count, not the tag: the row {14, 0} in the middle of this table is
// counted like the others.
static_assert(rows_before_end(bmp_video_tags) == kBmpVideoTagRows, "bmp_video_tags rows");
// Repeated identifiers count once per row, so both rows of 69633 are part of the 45.
static_assert(rows_before_end(wav_audio_tags) == kWavAudioTagRows, "wav_audio_tags rows");

} // namespace

// The search compares identifiers only and hands out the text of the matching row. For 65544 it
// passes the A_PCM/INT/BIG rows, whose identifiers are 65537, 65549 and 65545, and then the rows
// of 65536 and 65548, before it returns A_PCM/INT/LIT.
const char *mkv_codec_id_lookup(uint32_t host_codec_id)
{
    // The loop relies on the zero row, not on the row count. Its condition is tested before the
    // comparison, so identifier 0 never matches the terminator and its empty text is never
    // returned.
    for (const CodecIdRow *row = mkv_codec_ids; row->host_codec_id != 0; ++row) {
        if (row->host_codec_id == host_codec_id) {
            // The pointer leads into the constant table: it stays valid for the whole run, and the
            // caller must not free it.
            return row->codec_id;
        }
    }
    // A null pointer tells an identifier without a codec ID apart from one that has a text, so
    // callers must test it before use.
    return nullptr;
}

// The same identifier can have a different tag in each table, so the caller's choice of table
// matters: 73 gives "vc-1" from qt_video_tags and "WVC1" from bmp_video_tags, and 46 gives "WRLE"
// from the one and "mrle" from the other.
uint32_t codec_tag_lookup(const CodecTagRow *table, uint32_t host_codec_id)
{
    // Only a pointer arrives here, without a length, so a table passed in must end with a row of
    // identifier 0 or the loop would run past it.
    for (const CodecTagRow *row = table; row->host_codec_id != 0; ++row) {
        if (row->host_codec_id == host_codec_id) {
            // Later rows of the identifier are out of reach: 25 in bmp_video_tags always gives
            // "dvsd", never "dv50". A matching row may itself hold 0, as the first row of 14 there
            // does, and the caller cannot tell that from a missing row.
            return row->tag;
        }
    }
    // fill_codec_tag stores this 0 as it is, and the AVI and WAVE branches of build_for_media_type
    // then refuse the stream.
    return 0;
}
