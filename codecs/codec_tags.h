// The codes a codec without a Matroska codec ID is carried by: QuickTime
// and AVI four-character codes of video ("V_QUICKTIME", "V_MS/VFW/FOURCC")
// and WAVE format tags of audio ("A_MS/ACM"). Each table is searched from
// its first row; the first row of the codec wins.
#ifndef MATROSKAENC_CODECS_CODEC_TAGS_H
#define MATROSKAENC_CODECS_CODEC_TAGS_H

#include <cstddef>
#include <cstdint>

constexpr const char *kQuickTimeCodecId = "V_QUICKTIME";
constexpr const char *kVfwCodecId = "V_MS/VFW/FOURCC";
constexpr const char *kAcmCodecId = "A_MS/ACM";

struct CCodecTagRow {
    uint32_t host_codec_id;
    uint32_t tag;
};

struct CCodecTagTable {
    const CCodecTagRow *rows;
    size_t size;
};

extern const CCodecTagTable qt_video_tags;
extern const CCodecTagTable bmp_video_tags;
extern const CCodecTagTable wav_audio_tags;

// The tag of the table's first row of the codec; 0 when there is none (and
// always for HOST_CODEC_NONE).
uint32_t codec_tag_lookup(const CCodecTagTable &table, uint32_t host_codec_id);

// A video codec without a Matroska codec ID that is carried as QuickTime
// video: it has a QuickTime code and either no AVI code or is one of the
// codecs that prefer QuickTime (SVQ1, SVQ3, Cinepak).
bool uses_quicktime(uint32_t host_codec_id);

#endif
