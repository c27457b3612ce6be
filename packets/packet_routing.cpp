// WritePacket: routes each packet to its block writer, switches clusters and
// keeps the largest end time for the Duration.
#include "packets/packet_routing.h"

#include <algorithm>
#include <limits>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"
#include "packets/subtitle_packets.h"
#include "plugin/handlers.h"
#include "plugin/matroskaenc.h"

namespace {

constexpr const char *kNoHeaderMessage =
    "The header of this output was not written; it takes no packets.";
constexpr const char *kBadStreamMessage = "Packet names a stream this output does not have.";
constexpr const char *kBadPayloadMessage = "Packet payload size is invalid.";
constexpr const char *kNoClusterMessage =
    "No cluster is open: an earlier cluster switch failed; the packet is not written.";
constexpr const char *kTooEarlyMessage =
    "Packet timestamp lies too far before the start of the output to be written.";

// a - b, saturated to the 64-bit range.
int64_t saturated_difference(int64_t a, int64_t b)
{
    int64_t difference = 0;
    // The sign of b tells which end was passed: taking away a positive b can only fall below the
    // range, taking away a negative one can only rise above it.
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return difference;
}

// a + b held to the 64-bit range, so a pts near the maximum plus a duration stays at the maximum
// instead of wrapping to a negative end time.
int64_t saturated_sum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// Both conditions count: a subtitle of size 0 that still has a data pointer is not skipped but
// routed like the others.
bool is_empty_subtitle(const HostCodecContext &codec, const HostPacket &packet)
{
    return codec.media_type == HOST_MEDIA_SUBTITLE && packet.size == 0 && packet.data == nullptr;
}

int32_t non_negative(int32_t duration)
{
    return std::max(duration, 0);
}

int32_t dvd_block_duration(const HostPacket &packet)
{
    int32_t duration = 0;
    if (!dvd_subtitle_duration(packet.data, packet.size, duration) || duration <= 0)
        return kFallbackSubtitleDurationMs;
    return duration;
}

int32_t text_block_duration(const HostPacket &packet)
{
    // Takes the low 32 bits as a signed number, so 0xFFFFFFFF becomes -1 and gets the 21 ms
    // fallback, as 0 does.
    const auto duration = static_cast<int32_t>(static_cast<uint32_t>(packet.subtitle_duration));
    return duration > 0 ? duration : kFallbackSubtitleDurationMs;
}

} // namespace

// The checks come before any change to the cluster state, so a packet they refuse leaves
// cluster_bytes, cluster_timecode and max_end as they were.
int32_t CMkvMuxContext::WritePacket(HostPacket *packet_ref)
{
    return with_handlers([&]() -> int32_t {
        if (format_context == nullptr || packet_ref == nullptr)
            MKV_RAISE(MKV_ERROR_BAD_POINTER, "Bad pointer");
        const HostPacket &packet = *packet_ref;
        if (!header_complete)
            MKV_RAISE(MKV_ERROR_WRITE, kNoHeaderMessage);
        // The sign is tested first because a negative index cast to unsigned would turn into a
        // large one.
        if (packet.stream_index < 0 ||
            static_cast<uint32_t>(packet.stream_index) >= format_context->stream_count)
            MKV_RAISE(MKV_ERROR_WRITE, kBadStreamMessage);
        if (packet.size < 0 || (packet.size > 0 && packet.data == nullptr))
            MKV_RAISE(MKV_ERROR_WRITE, kBadPayloadMessage);

        const HostStream &stream = *format_context->streams[packet.stream_index];
        const HostCodecContext &codec = *stream.codec;
        // Tested before the cluster, so an empty subtitle returns 0 even when no cluster is open,
        // and it does not move max_end.
        if (is_empty_subtitle(codec, packet))
            return 0;
        if (cluster == nullptr)
            MKV_RAISE(MKV_ERROR_WRITE, kNoClusterMessage);
        // Cluster timecodes set below are never under 0, so a pts of -32769 would need an offset
        // that 16 bits cannot hold.
        if (packet.pts < kMinBlockOffsetMs)
            MKV_RAISE(MKV_ERROR_WRITE, kTooEarlyMessage);

        // The packet is counted before the limit is tested, so the one that crosses it goes into
        // the new cluster: 5242000 bytes plus a packet of 1000 makes 5243000, over 5242880. An
        // offset of 5000 ms still stays, 5001 switches, and so does a pts more than 32768 ms
        // before the cluster.
        cluster_bytes += packet.size;
        const int64_t offset = saturated_difference(packet.pts, cluster_timecode);
        if (cluster_bytes > kClusterByteLimit || offset > kClusterTimeSpanMs ||
            offset < kMinBlockOffsetMs) {
            cluster_bytes = 0;
            // A cluster's timecode is unsigned; a packet slightly before 0
            // goes into a cluster at 0.
            cluster_timecode = std::max<int64_t>(packet.pts, 0);
            open_next_cluster();
        }

        int32_t status = 0;
        int32_t duration = 0;
        if (codec.media_type == HOST_MEDIA_AUDIO) {
            duration = non_negative(packet.duration);
            status = write_block(packet, kBlockKindSimple,
                                 (packet.flags & HOST_PACKET_FLAG_KEY) != 0, duration);
        } else if (codec.media_type == HOST_MEDIA_VIDEO) {
            duration = non_negative(packet.duration);
            status = write_block(packet, kBlockKindGroup,
                                 (packet.flags & HOST_PACKET_FLAG_KEY) != 0, duration);
        } else if (codec.codec_id == HOST_CODEC_SSA) {
            // Chosen by codec id before the subtitle test below. The call returns the duration for
            // the end time, so status stays 0.
            duration = write_ssa_packet(packet);
        } else if (codec.media_type != HOST_MEDIA_SUBTITLE) {
            // Other stream types get no block, yet their end time still counts towards max_end.
            duration = non_negative(packet.duration);
        } else if (codec.codec_id == HOST_CODEC_DVD_SUBTITLE) {
            duration = dvd_block_duration(packet);
            status = write_block(packet, kBlockKindGroup, false, duration);
        } else {
            duration = text_block_duration(packet);
            status = write_block(packet, kBlockKindGroup, false, duration);
        }

        // Packets need not arrive in order of end time, so an earlier end never lowers the
        // maximum.
        max_end = std::max(max_end, saturated_sum(packet.pts, duration));
        return status;
    });
}
