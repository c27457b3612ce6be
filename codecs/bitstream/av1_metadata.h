// The HDR metadata of AV1 metadata OBUs: the content light level
// (METADATA_TYPE_HDR_CLL) and the mastering display colour volume
// (METADATA_TYPE_HDR_MDCV), carried in a stream's temporal units or in the
// configOBUs of its codec configuration record.
#ifndef MATROSKAENC_CODECS_BITSTREAM_AV1_METADATA_H
#define MATROSKAENC_CODECS_BITSTREAM_AV1_METADATA_H

#include <cstddef>
#include <cstdint>

#include "codecs/bitstream/colour_fields.h"

constexpr uint64_t kAv1MetadataHdrCll = 1;
constexpr uint64_t kAv1MetadataHdrMdcv = 2;

// Reads a metadata OBU's payload into colour when it is one of the two;
// true then. A payload cut short or of another type gives nothing.
bool read_av1_hdr_metadata(const uint8_t *payload, size_t size, CVideoColour &colour);

#endif
