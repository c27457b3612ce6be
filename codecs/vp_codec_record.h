// The VP codec configuration record a host may give for VP9: version,
// three flag bytes, profile, level, bit depth with chroma subsampling and
// the full-range flag, colour primaries, transfer characteristics, matrix
// coefficients, then the codec initialization data behind its size.
#ifndef MATROSKAENC_CODECS_VP_CODEC_RECORD_H
#define MATROSKAENC_CODECS_VP_CODEC_RECORD_H

#include <cstddef>
#include <cstdint>

constexpr uint8_t kVpRecordVersion = 1;
constexpr size_t kVpRecordSize = 12; // up to and including codecInitializationDataSize
constexpr size_t kVpRecordProfileAt = 4;
constexpr size_t kVpRecordLevelAt = 5;
constexpr size_t kVpRecordDepthAt = 6; // bit depth (4 bits), subsampling (3), full range (1)
constexpr size_t kVpRecordPrimariesAt = 7;
constexpr size_t kVpRecordTransferAt = 8;
constexpr size_t kVpRecordMatrixAt = 9;
constexpr size_t kVpRecordInitSizeAt = 10;
constexpr unsigned kVpRecordDepthShift = 4;
constexpr unsigned kVpRecordChromaShift = 1;
constexpr uint8_t kVpRecordChromaMask = 0x07;
constexpr uint8_t kVpRecordFullRangeBit = 0x01;

// chromaSubsampling: 4:2:0 with chroma between the luma rows (0) or
// collocated with the first luma sample (1), 4:2:2 (2), 4:4:4 (3).
constexpr uint8_t kVpChroma420Vertical = 0;
constexpr uint8_t kVpChroma420Collocated = 1;
constexpr uint8_t kVpChroma422 = 2;
constexpr uint8_t kVpChroma444 = 3;

// True when the bytes are laid out as a record (three zero flag bytes after
// the first), not as a codec-feature list.
inline bool is_vp_codec_record(const uint8_t *config, size_t size)
{
    return size >= kVpRecordProfileAt && config[1] == 0 && config[2] == 0 && config[3] == 0;
}

#endif
