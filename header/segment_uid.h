// A fresh segment UID: a random RFC 4122 version-4 UUID, its bytes in the
// order of the UUID's text form.
#ifndef MATROSKAENC_HEADER_SEGMENT_UID_H
#define MATROSKAENC_HEADER_SEGMENT_UID_H

#include <cstddef>
#include <cstdint>

constexpr size_t kSegmentUidSize = 16;

// Fills uid and returns kSegmentUidSize. The operating system's random
// source is used; when it fails, a mix of the clock and std::random_device.
int32_t make_segment_uid(uint8_t *uid);

#endif
