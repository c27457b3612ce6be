// AV1 blocks hold temporal units without their Temporal Delimiter OBUs.
#ifndef MATROSKAENC_CODECS_AV1_TEMPORAL_UNIT_H
#define MATROSKAENC_CODECS_AV1_TEMPORAL_UNIT_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct CAv1BlockPayload {
    const uint8_t *data;
    size_t size;
};

// The temporal unit in bytes[0, size) without its Temporal Delimiter OBUs.
// Delimiters in front (where a temporal unit has its one) are skipped: the
// result points into bytes and nothing is copied. Only when one stands
// after another OBU are the other OBUs copied into scratch, and the result
// points there. Every OBU is walked; one that does not fit raises
// MKV_ERROR_WRITE.
CAv1BlockPayload strip_temporal_delimiters(const uint8_t *bytes, size_t size,
                                           std::vector<uint8_t> &scratch);

#endif
