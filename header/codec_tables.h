// Constant tables from host codec identifiers to what a track entry needs:
// Matroska codec IDs, QuickTime and AVI four-character codes, WAVE format
// tags, and the MPEG-4 Audio sampling frequencies. Every table is searched
// from its first row; the first matching row wins; a row whose identifier
// is 0 ends it.
#ifndef MATROSKAENC_HEADER_CODEC_TABLES_H
#define MATROSKAENC_HEADER_CODEC_TABLES_H

#include <cstddef>
#include <cstdint>

constexpr size_t kCodecIdTextSize = 20; // 19 characters and the terminating zero

struct CodecIdRow {
    char codec_id[kCodecIdTextSize];
    uint32_t host_codec_id;
};

struct CodecTagRow {
    uint32_t host_codec_id;
    uint32_t tag;
};

// Rows in each table, the terminating row not counted.
constexpr size_t kMkvCodecIdRows = 57;
constexpr size_t kQtVideoTagRows = 87;
constexpr size_t kBmpVideoTagRows = 176;
constexpr size_t kWavAudioTagRows = 45;
constexpr size_t kAacSampleRateCount = 13;

extern const CodecIdRow mkv_codec_ids[kMkvCodecIdRows + 1];
extern const CodecTagRow qt_video_tags[kQtVideoTagRows + 1];
extern const CodecTagRow bmp_video_tags[kBmpVideoTagRows + 1];
extern const CodecTagRow wav_audio_tags[kWavAudioTagRows + 1];
extern const int32_t aac_sample_rates[kAacSampleRateCount];

// The Matroska codec ID of a host codec identifier, or nullptr when none.
const char *mkv_codec_id_lookup(uint32_t host_codec_id);

// The tag of the first row of table with that identifier; 0 when there is
// none (and always for identifier 0).
uint32_t codec_tag_lookup(const CodecTagRow *table, uint32_t host_codec_id);

#endif
