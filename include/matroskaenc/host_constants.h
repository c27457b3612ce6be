/*
 * matroskaenc: numbers the host and the plug-in share: media types, host
 * codec identifiers, flag bits, sample formats, seek modes and error codes.
 */
#ifndef MATROSKAENC_HOST_CONSTANTS_H
#define MATROSKAENC_HOST_CONSTANTS_H

/* HostCodecContext.media_type */
#define HOST_MEDIA_VIDEO 0
#define HOST_MEDIA_AUDIO 1
#define HOST_MEDIA_DATA 2 /* not accepted as a track */
#define HOST_MEDIA_SUBTITLE 3
/* A file attached to the output (a font an SSA/ASS track needs, a cover
 * picture), not a track: codec_config holds the file's bytes (none for an
 * empty file), codec_id is HOST_CODEC_NONE, and the stream's metadata names
 * it (MKV_METADATA_FILENAME, required; MKV_METADATA_MIMETYPE, by default
 * "application/octet-stream"; MKV_METADATA_DESCRIPTION, optional; see
 * metadata_keys.h). It becomes an AttachedFile in the Attachments element,
 * written before the clusters, and takes no packets. Its stream index is
 * left out of the track numbers: every track keeps the number of its own
 * index (TrackNumber = stream index + 1) whether attachments come before it
 * or not. Matroska only: a WebM output with one fails write_header. */
#define HOST_MEDIA_ATTACHMENT 4

/* Host codec identifiers (HostCodecContext.codec_id): every codec the
 * plug-in maps to a Matroska codec ID or to a QuickTime, AVI or WAVE code.
 * A video or audio stream of any other identifier is written as AVI or
 * WAVE when the host gives its codec_tag. */
#define HOST_CODEC_NONE 0u
#define HOST_CODEC_MPEG1VIDEO 1u
#define HOST_CODEC_MPEG2VIDEO 2u
#define HOST_CODEC_H261 4u
#define HOST_CODEC_H263 5u
#define HOST_CODEC_RV10 6u
#define HOST_CODEC_RV20 7u
#define HOST_CODEC_MJPEG 8u
#define HOST_CODEC_MJPEGB 9u
#define HOST_CODEC_LJPEG 10u
#define HOST_CODEC_SP5X 11u
#define HOST_CODEC_JPEGLS 12u
#define HOST_CODEC_MPEG4 13u
#define HOST_CODEC_RAWVIDEO 14u
#define HOST_CODEC_MSMPEG4V1 15u
#define HOST_CODEC_MSMPEG4V2 16u
#define HOST_CODEC_MSMPEG4V3 17u
#define HOST_CODEC_WMV1 18u
#define HOST_CODEC_WMV2 19u
#define HOST_CODEC_H263P 20u
#define HOST_CODEC_H263I 21u
#define HOST_CODEC_FLV1 22u
#define HOST_CODEC_SVQ1 23u
#define HOST_CODEC_SVQ3 24u
#define HOST_CODEC_DVVIDEO 25u
#define HOST_CODEC_HUFFYUV 26u
#define HOST_CODEC_CYUV 27u
#define HOST_CODEC_H264 28u
#define HOST_CODEC_INDEO3 29u
#define HOST_CODEC_VP3 30u
#define HOST_CODEC_THEORA 31u
#define HOST_CODEC_ASV1 32u
#define HOST_CODEC_ASV2 33u
#define HOST_CODEC_FFV1 34u
#define HOST_CODEC_4XM 35u
#define HOST_CODEC_VCR1 36u
#define HOST_CODEC_CLJR 37u
#define HOST_CODEC_XAN_WC4 42u
#define HOST_CODEC_RPZA 43u
#define HOST_CODEC_CINEPAK 44u
#define HOST_CODEC_MSRLE 46u
#define HOST_CODEC_MSVIDEO1 47u
#define HOST_CODEC_8BPS 49u
#define HOST_CODEC_SMC 50u
#define HOST_CODEC_TRUEMOTION1 52u
#define HOST_CODEC_MSZH 54u
#define HOST_CODEC_ZLIB 55u
#define HOST_CODEC_QTRLE 56u
#define HOST_CODEC_SNOW 57u
#define HOST_CODEC_TSCC 58u
#define HOST_CODEC_ULTI 59u
#define HOST_CODEC_QDRAW 60u
#define HOST_CODEC_VIXL 61u
#define HOST_CODEC_QPEG 62u
#define HOST_CODEC_PNG 64u
#define HOST_CODEC_FFVH 70u
#define HOST_CODEC_RV30 71u
#define HOST_CODEC_RV40 72u
#define HOST_CODEC_VC1 73u
#define HOST_CODEC_WMV3 74u
#define HOST_CODEC_LOCO 75u
#define HOST_CODEC_WNV1 76u
#define HOST_CODEC_AASC 77u
#define HOST_CODEC_INDEO2 78u
#define HOST_CODEC_FRAPS 79u
#define HOST_CODEC_TRUEMOTION2 80u
#define HOST_CODEC_CSCD 82u
#define HOST_CODEC_ZMBV 84u
#define HOST_CODEC_KMVC 88u
#define HOST_CODEC_FLASHSV 89u
#define HOST_CODEC_CAVS 90u
#define HOST_CODEC_JPEG2000 91u
#define HOST_CODEC_VMNC 92u
#define HOST_CODEC_VP5 93u
#define HOST_CODEC_VP6 94u
#define HOST_CODEC_VP6F 95u
#define HOST_CODEC_TARGA 96u
#define HOST_CODEC_TIFF 99u
#define HOST_CODEC_GIF 100u
#define HOST_CODEC_DNXHD 103u
#define HOST_CODEC_SGI 105u
#define HOST_CODEC_INDEO4 115u
#define HOST_CODEC_INDEO5 116u
#define HOST_CODEC_MIMIC 117u
#define HOST_CODEC_DIRAC 122u
#define HOST_CODEC_VP8 129u
/* Video codecs newer than the rest; codec_config for each:
 * VP9: none, a codec-feature list (ID 1 profile, 2 level, 3 bit depth,
 *      4 chroma subsampling; each ID, length 1, value) or a VP codec
 *      configuration record of version 1;
 * HEVC: VPS, SPS, PPS (and prefix SEI) in Annex-B form, with start codes
 *      (packets Annex-B too), or a decoder configuration record;
 * AV1: the Sequence Header OBU (a temporal delimiter may precede it, the
 *      size field may be left out) or a configuration record. */
#define HOST_CODEC_VP9 130u
#define HOST_CODEC_HEVC 131u
#define HOST_CODEC_AV1 132u

#define HOST_CODEC_PCM_S16LE 65536u
#define HOST_CODEC_PCM_S16BE 65537u
#define HOST_CODEC_PCM_U8 65541u
#define HOST_CODEC_PCM_MULAW 65542u
#define HOST_CODEC_PCM_ALAW 65543u
#define HOST_CODEC_PCM_S32LE 65544u
#define HOST_CODEC_PCM_S32BE 65545u
#define HOST_CODEC_PCM_S24LE 65548u
#define HOST_CODEC_PCM_S24BE 65549u
#define HOST_CODEC_PCM_ZORK 65553u
#define HOST_CODEC_PCM_F32LE 65557u
#define HOST_CODEC_PCM_F64LE 65559u
#define HOST_CODEC_ADPCM_IMA_WAV 69633u
#define HOST_CODEC_ADPCM_IMA_DK3 69634u
#define HOST_CODEC_ADPCM_IMA_DK4 69635u
#define HOST_CODEC_ADPCM_MS 69638u
#define HOST_CODEC_ADPCM_G726 69643u
#define HOST_CODEC_ADPCM_CT 69644u
#define HOST_CODEC_ADPCM_SWF 69645u
#define HOST_CODEC_ADPCM_YAMAHA 69646u
#define HOST_CODEC_AMR_NB 73728u
#define HOST_CODEC_AMR_WB 73729u
#define HOST_CODEC_RA_144 77824u
#define HOST_CODEC_RA_288 77825u
#define HOST_CODEC_MP2 86016u
#define HOST_CODEC_MP3 86017u
#define HOST_CODEC_AAC 86018u
#define HOST_CODEC_AC3 86019u
#define HOST_CODEC_DTS 86020u
#define HOST_CODEC_VORBIS 86021u
#define HOST_CODEC_ADPCM_WMA1 86023u /* a WAVE-tagged codec with configuration bytes */
#define HOST_CODEC_WMAV2 86024u
#define HOST_CODEC_SONIC 86028u
#define HOST_CODEC_SONIC_LS 86029u
#define HOST_CODEC_FLAC 86030u
#define HOST_CODEC_QDM2 86037u
#define HOST_CODEC_COOK 86038u
#define HOST_CODEC_TRUESPEECH 86039u
#define HOST_CODEC_TTA 86040u
#define HOST_CODEC_WAVPACK 86043u
#define HOST_CODEC_IMC 86045u
#define HOST_CODEC_MLP 86047u
#define HOST_CODEC_GSM_MS 86048u
#define HOST_CODEC_ATRAC3 86049u
#define HOST_CODEC_VOXWARE 86050u
#define HOST_CODEC_WMAVOICE 86055u
#define HOST_CODEC_WMAPRO 86056u
#define HOST_CODEC_WMALOSSLESS 86057u
#define HOST_CODEC_EAC3 86059u
#define HOST_CODEC_SIPR 86060u
#define HOST_CODEC_TRUEHD 86063u
#define HOST_CODEC_OPUS 86100u /* codec_config: the OpusHead identification header */

#define HOST_CODEC_DVD_SUBTITLE 94208u
#define HOST_CODEC_TEXT 94210u /* plain UTF-8 text */
#define HOST_CODEC_SSA 94212u  /* SSA/ASS */
#define HOST_CODEC_HDMV_PGS 94214u
/* WebVTT (media_type HOST_MEDIA_SUBTITLE).
 * codec_config: the file's header block, from the "WEBVTT" line on (a
 *      byte order mark is dropped) through the STYLE, REGION and NOTE
 *      blocks before the first cue; none, and "WEBVTT" stands for it.
 * Each packet is one cue: pts its start, subtitle_duration its end minus
 *      its start (ms), data in three parts, each line ending in LF:
 *        the NOTE blocks that precede the cue in the file, each followed
 *        by a blank line (none: nothing);
 *        the cue identifier line (empty without an identifier);
 *        the cue settings line (empty without settings: what follows the
 *        end time on the timing line);
 *        the cue text, with its timestamps (<mm:ss.ttt>) as the file has
 *        them, no blank line inside.
 *      e.g. "NOTE checked\n\nintro\nline:0 align:start\nHello\n<00:01.500>world"
 *      A packet that is not of this form is refused with a report naming
 *      its stream. Packets come in start order.
 * Stream metadata "webvtt_kind" ("subtitles", the default, "captions",
 * "descriptions" or "metadata") names the WebM codec ID D_WEBVTT/<KIND>. */
#define HOST_CODEC_WEBVTT 94220u

/* HostCodecContext.coding_flags bits that mark interlaced coding */
#define HOST_CODING_FLAG_INTERLACED_DCT 0x00040000u
#define HOST_CODING_FLAG_INTERLACED_ME 0x20000000u

/* HostPacket.flags */
#define HOST_PACKET_FLAG_KEY 0x1u

/* HostStream.track_flags */
#define HOST_TRACK_FLAG_ENABLED 0x1u

/* Sample-format codes for host_sample_format_bits */
#define HOST_SAMPLE_FORMAT_U8 0
#define HOST_SAMPLE_FORMAT_S16 1
#define HOST_SAMPLE_FORMAT_S32 2
#define HOST_SAMPLE_FORMAT_FLT 3
#define HOST_SAMPLE_FORMAT_DBL 4

/* host_seek modes */
#define HOST_SEEK_SET 0
#define HOST_SEEK_CUR 1
#define HOST_SEEK_END 2

/* Time base the plug-in gives every stream: 64-bit timestamps in 1/1000 s */
#define HOST_TIME_BASE_BITS 64
#define HOST_TIME_BASE_NUM 1
#define HOST_TIME_BASE_DEN 1000

/* Descriptor flags handed to the host unchanged */
#define MUXER_FLAG_GLOBAL_HEADER 0x40
#define MUXER_FLAG_VARIABLE_FPS 0x400

/* Error codes reported into the error sink */
#define MKV_ERROR_BAD_POINTER 10021003   /* "Bad pointer" */
#define MKV_ERROR_WRITE 10021008         /* codec tags, cues, unknown exceptions */
#define MKV_ERROR_UNSUPPORTED 10021010   /* what the output cannot carry, forbidden values */
#define MKV_ERROR_STD_EXCEPTION 10021015 /* a standard library exception */

#endif
