// Constants of the packet routing and the cluster rule.
#ifndef MATROSKAENC_PACKETS_PACKET_ROUTING_H
#define MATROSKAENC_PACKETS_PACKET_ROUTING_H

#include <cstdint>

// A cluster is closed once more payload bytes than this were counted for it.
constexpr int64_t kClusterByteLimit = 5242880;
// A cluster is closed once a packet's pts lies more than this after it.
constexpr int64_t kClusterTimeSpanMs = 5000;
// Block timecodes are signed 16-bit offsets from their cluster's timecode.
constexpr int64_t kMinBlockOffsetMs = -32768;
constexpr int64_t kMaxBlockOffsetMs = 32767;
// Duration of a subtitle block whose own duration is 0 or unknown.
constexpr int32_t kFallbackSubtitleDurationMs = 21;

#endif
