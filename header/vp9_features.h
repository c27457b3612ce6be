// The codec-feature list that is the CodecPrivate of a "V_VP9" track:
// features of one ID byte, one length byte (1) and one value byte, for the
// profile (ID 1), level (2), bit depth (3) and chroma subsampling (4).
#ifndef MATROSKAENC_HEADER_VP9_FEATURES_H
#define MATROSKAENC_HEADER_VP9_FEATURES_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The CodecPrivate from the host's configuration, which is one of
// - nothing: VP9 needs no CodecPrivate, and there is none;
// - a feature list: each feature is checked (known ID, length 1, a value
//   VP9 defines, no ID twice, profile, bit depth and subsampling that go
//   together) and the list copied unchanged;
// - a VP codec configuration record of version 1 (01, three zero flag
//   bytes, profile, level, bit depth and subsampling, colour fields): its
//   values become the features profile, level (left out when 0), bit depth
//   and chroma subsampling, checked as a list is.
// Anything else raises MKV_ERROR_WRITE naming the fault.
void build_vp9_features(const uint8_t *config, size_t size, std::vector<uint8_t> &out);

#endif
