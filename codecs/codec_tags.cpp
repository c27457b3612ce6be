/*
 * Maps a host codec identifier to the code it is carried by in a QuickTime, AVI or WAVE wrapping,
 * and decides between the two video wrappings. The constant tables are private to this file and
 * leave it only through three pointer-and-count views, which the same linear search serves. The
 * choice between QuickTime and AVI is not stored anywhere: it follows from which of the two video
 * tables has a code for the codec, plus a short list of exceptions. A new row can therefore change
 * the wrapping of a codec as well as its tag. Nothing is modified at run time, so calls may come
 * in any order.
 */
#include "codecs/codec_tags.h"

#include <iterator>

#include "matroskaenc/host_constants.h"

namespace {

// A four-character code as the 32-bit value whose little-endian bytes are
// the four characters in order.
constexpr uint32_t fourcc(const char (&s)[5])
{
    // The cast to unsigned char comes first because plain char may be signed: a byte of 0x80 or
    // more would otherwise widen with its upper bits set and spoil the other three characters.
    // Widening to uint32_t before the shift keeps the shift by 24 out of the sign bit of an int.
    // The parameter type takes exactly four characters and the terminator, so a shorter code must
    // be padded, as in "dvc " or "smc ", or it does not compile.
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// Worked through: H is 0x48, 2 is 0x32, 6 is 0x36 and 4 is 0x34, and the first character lands in
// the lowest byte, which gives 0x34363248. The shifts work on values, so the result is the same
// whatever the byte order of the machine that compiles or runs this.
static_assert(fourcc("H264") == 0x34363248, "four-character codes are little-endian");

// The video tag tables are laid out by identifier: the codes of one
// identifier stand together in table order, and each group starts a line
// (hence no clang-format). Rows for identifiers that also have a Matroska
// codec ID (raw video, MJPEG, MPEG-4, H.264, MPEG-1 and -2 video, Dirac)
// are never consulted; they are kept so that the table stays whole.
// clang-format off
constexpr CCodecTagRow kQtVideoTags[] = {
    {HOST_CODEC_RAWVIDEO, fourcc("raw ")}, {HOST_CODEC_RAWVIDEO, fourcc("AVUI")},
    {HOST_CODEC_RAWVIDEO, fourcc("2vuy")}, {HOST_CODEC_RAWVIDEO, fourcc("WRAW")},
    {HOST_CODEC_MJPEG, fourcc("jpeg")}, {HOST_CODEC_MJPEG, fourcc("mjpa")},
    {HOST_CODEC_MJPEG, fourcc("AVDJ")}, {HOST_CODEC_MJPEG, fourcc("dmb1")},
    {HOST_CODEC_MJPEGB, fourcc("mjpb")},
    {HOST_CODEC_SVQ1, fourcc("SVQ1")}, {HOST_CODEC_SVQ1, fourcc("svq1")},
    {HOST_CODEC_SVQ1, fourcc("svqi")},
    {HOST_CODEC_SVQ3, fourcc("SVQ3")},
    {HOST_CODEC_MPEG4, fourcc("mp4v")}, {HOST_CODEC_MPEG4, fourcc("DIVX")},
    {HOST_CODEC_MPEG4, fourcc("XVID")}, {HOST_CODEC_MPEG4, fourcc("3IV2")},
    {HOST_CODEC_H263, fourcc("h263")}, {HOST_CODEC_H263, fourcc("s263")},
    {HOST_CODEC_DVVIDEO, fourcc("dvcp")}, {HOST_CODEC_DVVIDEO, fourcc("dvc ")},
    {HOST_CODEC_DVVIDEO, fourcc("dvpp")}, {HOST_CODEC_DVVIDEO, fourcc("dv5p")},
    {HOST_CODEC_DVVIDEO, fourcc("dv5n")}, {HOST_CODEC_DVVIDEO, fourcc("AVdv")},
    {HOST_CODEC_DVVIDEO, fourcc("AVd1")}, {HOST_CODEC_DVVIDEO, fourcc("dvhq")},
    {HOST_CODEC_DVVIDEO, fourcc("dvhp")}, {HOST_CODEC_DVVIDEO, fourcc("dvh5")},
    {HOST_CODEC_DVVIDEO, fourcc("dvh6")}, {HOST_CODEC_DVVIDEO, fourcc("dvh3")},
    {HOST_CODEC_VP3, fourcc("VP31")},
    {HOST_CODEC_RPZA, fourcc("rpza")},
    {HOST_CODEC_CINEPAK, fourcc("cvid")},
    {HOST_CODEC_8BPS, fourcc("8BPS")},
    {HOST_CODEC_SMC, fourcc("smc ")},
    {HOST_CODEC_QTRLE, fourcc("rle ")},
    {HOST_CODEC_MSRLE, fourcc("WRLE")},
    {HOST_CODEC_QDRAW, fourcc("qdrw")},
    {HOST_CODEC_H264, fourcc("avc1")},
    {HOST_CODEC_MPEG1VIDEO, fourcc("mpeg")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("hdv1")}, {HOST_CODEC_MPEG2VIDEO, fourcc("hdv2")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("hdv3")}, {HOST_CODEC_MPEG2VIDEO, fourcc("hdv5")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("hdv6")}, {HOST_CODEC_MPEG2VIDEO, fourcc("hdv7")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("hdv8")}, {HOST_CODEC_MPEG2VIDEO, fourcc("mx5n")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("mx5p")}, {HOST_CODEC_MPEG2VIDEO, fourcc("mx4n")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("mx4p")}, {HOST_CODEC_MPEG2VIDEO, fourcc("mx3n")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("mx3p")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xd59")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xd5a")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xd5b")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xd5c")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xd5d")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xd5e")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xd5f")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdv1")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdv2")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdv3")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdv4")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdv5")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdv6")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdv7")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdv8")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdv9")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdva")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdvb")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdvc")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdvd")}, {HOST_CODEC_MPEG2VIDEO, fourcc("xdve")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("xdvf")}, {HOST_CODEC_MPEG2VIDEO, fourcc("AVmp")},
    {HOST_CODEC_JPEG2000, fourcc("mjp2")},
    {HOST_CODEC_TARGA, fourcc("tga ")},
    {HOST_CODEC_TIFF, fourcc("tiff")},
    {HOST_CODEC_GIF, fourcc("gif ")},
    {HOST_CODEC_PNG, fourcc("png ")},
    {HOST_CODEC_VC1, fourcc("vc-1")},
    {HOST_CODEC_CAVS, fourcc("avs2")},
    {HOST_CODEC_DIRAC, fourcc("drac")},
    {HOST_CODEC_DNXHD, fourcc("AVdn")},
    {HOST_CODEC_SGI, fourcc("sgi ")},
};
// clang-format on

// Never consulted here: the rows of the codecs with a Matroska codec ID
// (H.264, MPEG-4, MS-MPEG4 v3, MPEG-1 and -2 video, MJPEG, raw video, Snow,
// Theora, Dirac). The first row of raw video holds the code 0, so a lookup
// of raw video finds nothing.
// clang-format off
constexpr CCodecTagRow kBmpVideoTags[] = {
    {HOST_CODEC_H264, fourcc("H264")}, {HOST_CODEC_H264, fourcc("h264")},
    {HOST_CODEC_H264, fourcc("X264")}, {HOST_CODEC_H264, fourcc("x264")},
    {HOST_CODEC_H264, fourcc("avc1")}, {HOST_CODEC_H264, fourcc("VSSH")},
    {HOST_CODEC_H263, fourcc("H263")}, {HOST_CODEC_H263, fourcc("X263")},
    {HOST_CODEC_H263, fourcc("T263")}, {HOST_CODEC_H263, fourcc("L263")},
    {HOST_CODEC_H263, fourcc("VX1K")},
    {HOST_CODEC_H263P, fourcc("H263")}, {HOST_CODEC_H263P, fourcc("U263")},
    {HOST_CODEC_H263P, fourcc("viv1")},
    {HOST_CODEC_H263I, fourcc("I263")},
    {HOST_CODEC_H261, fourcc("H261")},
    {HOST_CODEC_MPEG4, fourcc("FMP4")}, {HOST_CODEC_MPEG4, fourcc("DIVX")},
    {HOST_CODEC_MPEG4, fourcc("DX50")}, {HOST_CODEC_MPEG4, fourcc("XVID")},
    {HOST_CODEC_MPEG4, fourcc("MP4S")}, {HOST_CODEC_MPEG4, fourcc("M4S2")}, {HOST_CODEC_MPEG4, 4},
    {HOST_CODEC_MPEG4, fourcc("DIV1")}, {HOST_CODEC_MPEG4, fourcc("BLZ0")},
    {HOST_CODEC_MPEG4, fourcc("mp4v")}, {HOST_CODEC_MPEG4, fourcc("UMP4")},
    {HOST_CODEC_MPEG4, fourcc("WV1F")}, {HOST_CODEC_MPEG4, fourcc("SEDG")},
    {HOST_CODEC_MPEG4, fourcc("RMP4")}, {HOST_CODEC_MPEG4, fourcc("3IV2")},
    {HOST_CODEC_MPEG4, fourcc("FFDS")}, {HOST_CODEC_MPEG4, fourcc("FVFW")},
    {HOST_CODEC_MPEG4, fourcc("DCOD")}, {HOST_CODEC_MPEG4, fourcc("MVXM")},
    {HOST_CODEC_MPEG4, fourcc("PM4V")}, {HOST_CODEC_MPEG4, fourcc("SMP4")},
    {HOST_CODEC_MPEG4, fourcc("DXGM")}, {HOST_CODEC_MPEG4, fourcc("VIDM")},
    {HOST_CODEC_MPEG4, fourcc("M4T3")}, {HOST_CODEC_MPEG4, fourcc("GEOX")},
    {HOST_CODEC_MPEG4, fourcc("HDX4")}, {HOST_CODEC_MPEG4, fourcc("DMK2")},
    {HOST_CODEC_MPEG4, fourcc("DIGI")}, {HOST_CODEC_MPEG4, fourcc("INMC")},
    {HOST_CODEC_MPEG4, fourcc("EPHV")}, {HOST_CODEC_MPEG4, fourcc("EM4A")},
    {HOST_CODEC_MPEG4, fourcc("M4CC")}, {HOST_CODEC_MPEG4, fourcc("SN40")},
    {HOST_CODEC_MSMPEG4V3, fourcc("DIV3")}, {HOST_CODEC_MSMPEG4V3, fourcc("MP43")},
    {HOST_CODEC_MSMPEG4V3, fourcc("MPG3")}, {HOST_CODEC_MSMPEG4V3, fourcc("DIV5")},
    {HOST_CODEC_MSMPEG4V3, fourcc("DIV6")}, {HOST_CODEC_MSMPEG4V3, fourcc("DIV4")},
    {HOST_CODEC_MSMPEG4V3, fourcc("DVX3")}, {HOST_CODEC_MSMPEG4V3, fourcc("AP41")},
    {HOST_CODEC_MSMPEG4V3, fourcc("COL1")}, {HOST_CODEC_MSMPEG4V3, fourcc("COL0")},
    {HOST_CODEC_MSMPEG4V2, fourcc("MP42")}, {HOST_CODEC_MSMPEG4V2, fourcc("DIV2")},
    {HOST_CODEC_MSMPEG4V1, fourcc("MPG4")}, {HOST_CODEC_MSMPEG4V1, fourcc("MP41")},
    {HOST_CODEC_WMV1, fourcc("WMV1")},
    {HOST_CODEC_WMV2, fourcc("WMV2")},
    {HOST_CODEC_DVVIDEO, fourcc("dvsd")}, {HOST_CODEC_DVVIDEO, fourcc("dvhd")},
    {HOST_CODEC_DVVIDEO, fourcc("dvsl")}, {HOST_CODEC_DVVIDEO, fourcc("dv25")},
    {HOST_CODEC_DVVIDEO, fourcc("dv50")}, {HOST_CODEC_DVVIDEO, fourcc("cdvc")},
    {HOST_CODEC_DVVIDEO, fourcc("dvc ")},
    {HOST_CODEC_MPEG1VIDEO, fourcc("mpg1")}, {HOST_CODEC_MPEG1VIDEO, fourcc("mpg2")},
    {HOST_CODEC_MPEG1VIDEO, fourcc("PIM1")}, {HOST_CODEC_MPEG1VIDEO, fourcc("VCR2")},
    {HOST_CODEC_MPEG1VIDEO, 0x10000001},
    {HOST_CODEC_MPEG2VIDEO, fourcc("mpg2")}, {HOST_CODEC_MPEG2VIDEO, fourcc("MPEG")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("PIM2")}, {HOST_CODEC_MPEG2VIDEO, 0x10000002},
    {HOST_CODEC_MPEG2VIDEO, fourcc("DVR ")}, {HOST_CODEC_MPEG2VIDEO, fourcc("MMES")},
    {HOST_CODEC_MPEG2VIDEO, fourcc("LMP2")},
    {HOST_CODEC_MJPEG, fourcc("MJPG")}, {HOST_CODEC_MJPEG, fourcc("LJPG")},
    {HOST_CODEC_MJPEG, fourcc("dmb1")}, {HOST_CODEC_MJPEG, fourcc("JPGL")},
    {HOST_CODEC_MJPEG, fourcc("MJLS")}, {HOST_CODEC_MJPEG, fourcc("jpeg")},
    {HOST_CODEC_MJPEG, fourcc("IJPG")}, {HOST_CODEC_MJPEG, fourcc("AVRn")},
    {HOST_CODEC_MJPEG, fourcc("ACDV")}, {HOST_CODEC_MJPEG, fourcc("QIVG")},
    {HOST_CODEC_MJPEG, fourcc("SLMJ")}, {HOST_CODEC_MJPEG, fourcc("CJPG")},
    {HOST_CODEC_LJPEG, fourcc("LJPG")},
    {HOST_CODEC_JPEGLS, fourcc("MJLS")},
    {HOST_CODEC_HUFFYUV, fourcc("HFYU")},
    {HOST_CODEC_FFVH, fourcc("FFVH")},
    {HOST_CODEC_CYUV, fourcc("CYUV")},
    {HOST_CODEC_RAWVIDEO, 0}, {HOST_CODEC_RAWVIDEO, fourcc("I420")},
    {HOST_CODEC_RAWVIDEO, fourcc("YUY2")}, {HOST_CODEC_RAWVIDEO, fourcc("Y422")},
    {HOST_CODEC_RAWVIDEO, fourcc("YV12")}, {HOST_CODEC_RAWVIDEO, fourcc("UYVY")},
    {HOST_CODEC_RAWVIDEO, fourcc("IYUV")}, {HOST_CODEC_RAWVIDEO, fourcc("Y800")},
    {HOST_CODEC_RAWVIDEO, fourcc("HDYC")},
    {HOST_CODEC_INDEO3, fourcc("IV31")}, {HOST_CODEC_INDEO3, fourcc("IV32")},
    {HOST_CODEC_INDEO4, fourcc("IV41")},
    {HOST_CODEC_INDEO5, fourcc("IV50")},
    {HOST_CODEC_VP3, fourcc("VP31")}, {HOST_CODEC_VP3, fourcc("VP30")},
    {HOST_CODEC_VP5, fourcc("VP50")},
    {HOST_CODEC_VP6, fourcc("VP60")}, {HOST_CODEC_VP6, fourcc("VP61")},
    {HOST_CODEC_VP6, fourcc("VP62")},
    {HOST_CODEC_ASV1, fourcc("ASV1")},
    {HOST_CODEC_ASV2, fourcc("ASV2")},
    {HOST_CODEC_VCR1, fourcc("VCR1")},
    {HOST_CODEC_FFV1, fourcc("FFV1")},
    {HOST_CODEC_XAN_WC4, fourcc("Xxan")},
    {HOST_CODEC_MIMIC, fourcc("LM20")},
    {HOST_CODEC_MSRLE, fourcc("mrle")}, {HOST_CODEC_MSRLE, 1}, {HOST_CODEC_MSRLE, 2},
    {HOST_CODEC_MSVIDEO1, fourcc("MSVC")}, {HOST_CODEC_MSVIDEO1, fourcc("msvc")},
    {HOST_CODEC_MSVIDEO1, fourcc("CRAM")}, {HOST_CODEC_MSVIDEO1, fourcc("cram")},
    {HOST_CODEC_MSVIDEO1, fourcc("WHAM")}, {HOST_CODEC_MSVIDEO1, fourcc("wham")},
    {HOST_CODEC_CINEPAK, fourcc("cvid")},
    {HOST_CODEC_TRUEMOTION1, fourcc("DUCK")}, {HOST_CODEC_TRUEMOTION1, fourcc("PVEZ")},
    {HOST_CODEC_MSZH, fourcc("MSZH")},
    {HOST_CODEC_ZLIB, fourcc("ZLIB")},
    {HOST_CODEC_SNOW, fourcc("SNOW")},
    {HOST_CODEC_4XM, fourcc("4XMV")},
    {HOST_CODEC_FLV1, fourcc("FLV1")},
    {HOST_CODEC_FLASHSV, fourcc("FSV1")},
    {HOST_CODEC_VP6F, fourcc("VP6F")},
    {HOST_CODEC_SVQ1, fourcc("svq1")},
    {HOST_CODEC_TSCC, fourcc("tscc")},
    {HOST_CODEC_ULTI, fourcc("ULTI")},
    {HOST_CODEC_VIXL, fourcc("VIXL")},
    {HOST_CODEC_QPEG, fourcc("QPEG")}, {HOST_CODEC_QPEG, fourcc("Q1.0")},
    {HOST_CODEC_QPEG, fourcc("Q1.1")},
    {HOST_CODEC_WMV3, fourcc("WMV3")},
    {HOST_CODEC_VC1, fourcc("WVC1")}, {HOST_CODEC_VC1, fourcc("WMVA")},
    {HOST_CODEC_LOCO, fourcc("LOCO")},
    {HOST_CODEC_WNV1, fourcc("WNV1")},
    {HOST_CODEC_AASC, fourcc("AASC")},
    {HOST_CODEC_INDEO2, fourcc("RT21")},
    {HOST_CODEC_FRAPS, fourcc("FPS1")},
    {HOST_CODEC_THEORA, fourcc("theo")},
    {HOST_CODEC_TRUEMOTION2, fourcc("TM20")},
    {HOST_CODEC_CSCD, fourcc("CSCD")},
    {HOST_CODEC_ZMBV, fourcc("ZMBV")},
    {HOST_CODEC_KMVC, fourcc("KMVC")},
    {HOST_CODEC_CAVS, fourcc("CAVS")},
    {HOST_CODEC_JPEG2000, fourcc("MJ2C")},
    {HOST_CODEC_VMNC, fourcc("VMnc")},
    {HOST_CODEC_TARGA, fourcc("tga ")},
    {HOST_CODEC_PNG, fourcc("MPNG")},
    {HOST_CODEC_CLJR, fourcc("cljr")},
    {HOST_CODEC_DIRAC, fourcc("drac")},
    {HOST_CODEC_RPZA, fourcc("azpr")}, {HOST_CODEC_RPZA, fourcc("RPZA")},
    {HOST_CODEC_RPZA, fourcc("rpza")},
    {HOST_CODEC_SP5X, fourcc("SP54")},
};
// clang-format on

// Rows for identifiers that also have a Matroska codec ID are never
// consulted; of the two rows of IMA ADPCM the first (0x0011) wins.
// clang-format off
constexpr CCodecTagRow kWavAudioTags[] = {
    {HOST_CODEC_PCM_S16LE, 0x0001},
    {HOST_CODEC_PCM_U8, 0x0001},
    {HOST_CODEC_PCM_S24LE, 0x0001},
    {HOST_CODEC_PCM_S32LE, 0x0001},
    {HOST_CODEC_ADPCM_MS, 0x0002},
    {HOST_CODEC_PCM_F32LE, 0x0003},
    {HOST_CODEC_PCM_F64LE, 0x0003},
    {HOST_CODEC_PCM_ALAW, 0x0006},
    {HOST_CODEC_PCM_MULAW, 0x0007},
    {HOST_CODEC_WMAVOICE, 0x000A},
    {HOST_CODEC_ADPCM_IMA_WAV, 0x0011},
    {HOST_CODEC_PCM_ZORK, 0x0011},
    {HOST_CODEC_ADPCM_YAMAHA, 0x0020},
    {HOST_CODEC_TRUESPEECH, 0x0022},
    {HOST_CODEC_GSM_MS, 0x0031},
    {HOST_CODEC_ADPCM_G726, 0x0045},
    {HOST_CODEC_MP2, 0x0050},
    {HOST_CODEC_MP3, 0x0055},
    {HOST_CODEC_AMR_NB, 0x0057},
    {HOST_CODEC_AMR_WB, 0x0058},
    {HOST_CODEC_ADPCM_IMA_DK4, 0x0061},
    {HOST_CODEC_ADPCM_IMA_DK3, 0x0062},
    {HOST_CODEC_ADPCM_IMA_WAV, 0x0069},
    {HOST_CODEC_VOXWARE, 0x0075},
    {HOST_CODEC_AAC, 0x00FF},
    {HOST_CODEC_SIPR, 0x0130},
    {HOST_CODEC_ADPCM_WMA1, 0x0160},
    {HOST_CODEC_WMAV2, 0x0161},
    {HOST_CODEC_WMAPRO, 0x0162},
    {HOST_CODEC_WMALOSSLESS, 0x0163},
    {HOST_CODEC_ADPCM_CT, 0x0200},
    {HOST_CODEC_ATRAC3, 0x0270},
    {HOST_CODEC_IMC, 0x0401},
    {HOST_CODEC_AC3, 0x2000},
    {HOST_CODEC_DTS, 0x2001},
    {HOST_CODEC_SONIC, 0x2048},
    {HOST_CODEC_SONIC_LS, 0x2048},
    {HOST_CODEC_AAC, 0x706D}, {HOST_CODEC_AAC, 0x4143},
    {HOST_CODEC_FLAC, 0xF1AC},
    {HOST_CODEC_ADPCM_SWF, 0x5346},
    {HOST_CODEC_VORBIS, 0x566F},
    {HOST_CODEC_PCM_S16LE, 0x41574152},
    {HOST_CODEC_MP3, 0x454D414C}, {HOST_CODEC_MP3, 0x2033504D},
};
// clang-format on

} // namespace

// The declaration in the header is what gives these three constants external linkage; a const at
// namespace scope would otherwise be local to this file. The size counts rows, not bytes, and is
// the only end mark, since the tables have no closing row. Codes are compared and stored with
// their case, so "SVQ1" and "svq1" are different values, and the first one listed is what SVQ1
// gets here.
const CCodecTagTable qt_video_tags{kQtVideoTags, std::size(kQtVideoTags)};
// The bare numbers 1, 2, 4, 0x10000001 and 0x10000002 each stand behind a four-character code of
// the same codec, so a lookup does not return them: MSRLE gives "mrle", not 1. Two codecs may
// share a code, as H263 and H263P both give "H263", so the table cannot be read backwards to find
// the codec.
const CCodecTagTable bmp_video_tags{kBmpVideoTags, std::size(kBmpVideoTags)};
// A WAVE format tag is a 16-bit field, yet three rows hold larger values: 0x41574152 for
// PCM_S16LE, and 0x454D414C and 0x2033504D for MP3. Each follows a 16-bit row of its codec (0x0001
// and 0x0055), so a lookup never yields a tag above 0xFFFF. Keep that order when adding rows. Tags
// repeat between codecs here too: SONIC and SONIC_LS both give 0x2048.
const CCodecTagTable wav_audio_tags{kWavAudioTags, std::size(kWavAudioTags)};

// Walks the rows in order and stops at the first match, which makes row order part of the data:
// sorting a table could change the tag that is written. DVVIDEO, for example, gives "dvcp" from
// the QuickTime table and "dvsd" from the AVI table, however many other DV codes follow. The
// result is a plain number, so callers have to test for 0 before using it as a code.
uint32_t codec_tag_lookup(const CCodecTagTable &table, uint32_t host_codec_id)
{
    // No row names this identifier, so the early return skips a full scan and keeps the answer at
    // 0 whatever rows are added later.
    if (host_codec_id == HOST_CODEC_NONE) {
        return 0;
    }
    // The identifiers are neither sorted nor unique, so a binary search would not do: it could
    // land on a later row of the codec. An empty table falls straight through to the 0 below.
    for (size_t i = 0; i < table.size; ++i) {
        if (table.rows[i].host_codec_id == host_codec_id) {
            return table.rows[i].tag;
        }
    }
    // A row whose own tag is 0 gives the same result as no row at all, so 0 cannot be used as a
    // real code in a table.
    return 0;
}

// Only meaningful for a codec already known to have no Matroska codec ID, because the tables also
// list codecs that have one. Raw video shows why: its QuickTime code is "raw " and its AVI lookup
// gives 0, so it would come out true here.
bool uses_quicktime(uint32_t host_codec_id)
{
    // This test has to come first: a codec in neither table also has no AVI code, and the
    // expression below would then report it as QuickTime. WMV1, which has only an AVI row, leaves
    // here with false.
    if (codec_tag_lookup(qt_video_tags, host_codec_id) == 0) {
        return false;
    }
    // With a QuickTime code established, AVI wins whenever it has a code too. H263 is in both
    // tables and gives false; QTRLE has no AVI row and gives true. SVQ1 and Cinepak are in both
    // tables and would go to AVI if they were not named. SVQ3 has no AVI row, so naming it matters
    // only if one is added. For any other codec that is QuickTime by lack of an AVI code, such as
    // SMC, adding an AVI row would move it to AVI.
    return codec_tag_lookup(bmp_video_tags, host_codec_id) == 0 ||
           host_codec_id == HOST_CODEC_SVQ1 || host_codec_id == HOST_CODEC_SVQ3 ||
           host_codec_id == HOST_CODEC_CINEPAK;
}
