// The packets every case sends: sizes, timing and key frames, shared by
// the plug-in runs and the runs they are compared with.
#ifndef MATROSKAENC_BENCH_PACKET_PLANS_H
#define MATROSKAENC_BENCH_PACKET_PLANS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/plugin_host.h"

namespace bench {

// Large packets: 64 KiB video frames at 25 frames per second, a key frame
// every 25.
constexpr int32_t kLargePacketSize = 64 * 1024;
constexpr int64_t kLargeFrameMs = 40;
constexpr int64_t kLargeKeyInterval = 25;

// Small packets: 200-byte audio frames, 8 per millisecond, so that clusters
// close at their byte limit and hold many blocks each.
constexpr int32_t kSmallPacketSize = 200;
constexpr int64_t kSmallPacketsPerMs = 8;

// Subtitle packets of two SSA/ASS dialogue lines, one every half second.
constexpr int64_t kSsaPacketIntervalMs = 500;
constexpr int32_t kSsaLinesPerPacket = 2;

inline int64_t large_packet_pts(int64_t index)
{
    return index * kLargeFrameMs;
}

inline bool large_packet_is_key(int64_t index)
{
    return index % kLargeKeyInterval == 0;
}

inline int64_t small_packet_pts(int64_t index)
{
    return index / kSmallPacketsPerMs;
}

// Deterministic bytes that do not compress to anything special.
std::vector<uint8_t> make_payload(size_t size, uint32_t seed);

// Compressed video packets of the codecs that need work per packet: H.264
// and HEVC in Annex-B form (converted to length-prefixed NAL units) and AV1
// temporal units (stored without their temporal delimiter), of 16 KiB each.
constexpr int32_t kCodecPacketSize = 16 * 1024;

enum class EVideoCodec { h264, hevc, av1 };

// The stream of that codec, with its configuration.
CStreamSpec codec_stream(EVideoCodec codec);
// One packet of `size` bytes in all, in the codec's packet form, around
// the bytes of `payload`.
std::vector<uint8_t> codec_packet(EVideoCodec codec, const std::vector<uint8_t> &payload);

CStreamSpec video_stream();
CStreamSpec audio_stream();
CStreamSpec ssa_stream();

// The text of SSA/ASS packet `index`: kSsaLinesPerPacket dialogue lines.
std::string ssa_packet_text(int64_t index);

} // namespace bench

#endif
