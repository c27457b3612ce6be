// The CodecID the plug-in writes for each host codec it takes, and the
// codec's name in its reports: the plug-in's codec table is built on these
// rows, and mkvmux reads a Matroska track's codec by them. SSA/ASS has the
// CodecID of ASS scripts (an SSA v4 script is written as S_TEXT/SSA), WebVTT
// its Matroska one (WebM names it by its kind).
#ifndef MATROSKAENC_CODECS_BITSTREAM_CODEC_IDS_H
#define MATROSKAENC_CODECS_BITSTREAM_CODEC_IDS_H

#include <cstdint>

#include "matroskaenc/host_constants.h"

struct CCodecId {
    uint32_t host_codec_id;
    const char *codec_id; // Matroska CodecID
    const char *name;     // what people call it: "H.264", "SSA/ASS"
};

inline constexpr CCodecId kCodecIds[] = {
    {HOST_CODEC_AAC, "A_AAC", "AAC"},
    {HOST_CODEC_AC3, "A_AC3", "AC-3"},
    {HOST_CODEC_DTS, "A_DTS", "DTS"},
    {HOST_CODEC_EAC3, "A_EAC3", "E-AC-3"},
    {HOST_CODEC_FLAC, "A_FLAC", "FLAC"},
    {HOST_CODEC_MLP, "A_MLP", "MLP"},
    {HOST_CODEC_MP2, "A_MPEG/L2", "MPEG layer 1/2"},
    {HOST_CODEC_MP3, "A_MPEG/L3", "MP3"},
    {HOST_CODEC_PCM_F32LE, "A_PCM/FLOAT/IEEE", "PCM"},
    {HOST_CODEC_PCM_F64LE, "A_PCM/FLOAT/IEEE", "PCM"},
    {HOST_CODEC_PCM_S16BE, "A_PCM/INT/BIG", "PCM"},
    {HOST_CODEC_PCM_S24BE, "A_PCM/INT/BIG", "PCM"},
    {HOST_CODEC_PCM_S32BE, "A_PCM/INT/BIG", "PCM"},
    {HOST_CODEC_PCM_S16LE, "A_PCM/INT/LIT", "PCM"},
    {HOST_CODEC_PCM_S24LE, "A_PCM/INT/LIT", "PCM"},
    {HOST_CODEC_PCM_S32LE, "A_PCM/INT/LIT", "PCM"},
    {HOST_CODEC_PCM_U8, "A_PCM/INT/LIT", "PCM"},
    {HOST_CODEC_QDM2, "A_QUICKTIME/QDM2", "QDM2"},
    {HOST_CODEC_RA_144, "A_REAL/14_4", "RealAudio 14.4"},
    {HOST_CODEC_RA_288, "A_REAL/28_8", "RealAudio 28.8"},
    {HOST_CODEC_ATRAC3, "A_REAL/ATRC", "ATRAC3"},
    {HOST_CODEC_COOK, "A_REAL/COOK", "Cook"},
    {HOST_CODEC_SIPR, "A_REAL/SIPR", "SIPR"},
    {HOST_CODEC_TRUEHD, "A_TRUEHD", "TrueHD"},
    {HOST_CODEC_TTA, "A_TTA1", "TTA"},
    {HOST_CODEC_VORBIS, "A_VORBIS", "Vorbis"},
    {HOST_CODEC_WAVPACK, "A_WAVPACK4", "WavPack"},
    {HOST_CODEC_OPUS, "A_OPUS", "Opus"},
    {HOST_CODEC_TEXT, "S_TEXT/UTF8", "UTF-8 text"},
    {HOST_CODEC_SSA, "S_TEXT/ASS", "SSA/ASS"},
    {HOST_CODEC_DVD_SUBTITLE, "S_VOBSUB", "DVD"},
    {HOST_CODEC_HDMV_PGS, "S_HDMV/PGS", "PGS"},
    {HOST_CODEC_WEBVTT, "S_TEXT/WEBVTT", "WebVTT"},
    {HOST_CODEC_DIRAC, "V_DIRAC", "Dirac"},
    {HOST_CODEC_MJPEG, "V_MJPEG", "Motion JPEG"},
    {HOST_CODEC_MPEG1VIDEO, "V_MPEG1", "MPEG-1"},
    {HOST_CODEC_MPEG2VIDEO, "V_MPEG2", "MPEG-2"},
    {HOST_CODEC_MPEG4, "V_MPEG4/ISO/ASP", "MPEG-4 Part 2"},
    {HOST_CODEC_H264, "V_MPEG4/ISO/AVC", "H.264"},
    {HOST_CODEC_MSMPEG4V3, "V_MPEG4/MS/V3", "MS MPEG-4 v3"},
    {HOST_CODEC_RV10, "V_REAL/RV10", "RealVideo 1"},
    {HOST_CODEC_RV20, "V_REAL/RV20", "RealVideo 2"},
    {HOST_CODEC_RV30, "V_REAL/RV30", "RealVideo 3"},
    {HOST_CODEC_RV40, "V_REAL/RV40", "RealVideo 4"},
    {HOST_CODEC_SNOW, "V_SNOW", "Snow"},
    {HOST_CODEC_THEORA, "V_THEORA", "Theora"},
    {HOST_CODEC_RAWVIDEO, "V_UNCOMPRESSED", "uncompressed"},
    {HOST_CODEC_VP8, "V_VP8", "VP8"},
    {HOST_CODEC_VP9, "V_VP9", "VP9"},
    {HOST_CODEC_AV1, "V_AV1", "AV1"},
    {HOST_CODEC_HEVC, "V_MPEGH/ISO/HEVC", "HEVC"},
};

// The row of a host codec; one of HOST_CODEC_NONE without a CodecID when
// the plug-in does not take the codec.
constexpr CCodecId codec_id_row(uint32_t host_codec_id)
{
    for (const CCodecId &row : kCodecIds) {
        if (row.host_codec_id == host_codec_id) {
            return row;
        }
    }
    return {HOST_CODEC_NONE, nullptr, nullptr};
}

#endif
