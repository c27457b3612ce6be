/*
 * Runs whole outputs through the muxer descriptor and times them. A run opens its output, or takes
 * the caller's, builds a CBenchOutput for one stream, then calls header, packet for each packet
 * and trailer in that order. In the timed plug-in runs the clock covers just those calls, and the
 * CBenchOutput is destroyed before the output is checked and closed. One HostPacket is usually
 * reused across a run, so fields that vary must be set again before each send.
 */
#include "bench/plugin_cases.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/measure.h"
#include "bench/packet_plans.h"
#include "bench/plugin_host.h"
#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"

namespace bench {

namespace {

struct COutputCloser {
    void operator()(HostByteOutput *output) const { host_output_close(output); }
};
using COwnedOutput = std::unique_ptr<HostByteOutput, COutputCloser>;

// Turns a failed open into an exception, so the runs below need no null checks.
COwnedOutput open_output(HostByteOutput *output)
{
    if (output == nullptr) {
        throw std::runtime_error("cannot open a byte output");
    }
    return COwnedOutput(output);
}

// An output must have taken at least the payload without an error.
void check_output(const HostByteOutput *output, int64_t payload_bytes)
{
    if (host_output_error(output) != 0) {
        throw std::runtime_error("byte output error " + std::to_string(host_output_error(output)));
    }
    // A muxer that dropped data but reported success would otherwise yield a flattering time.
    if (host_output_size(output) < payload_bytes) {
        throw std::runtime_error("output is smaller than its payload");
    }
}

// Fields not set here start at zero. The packet only points at the data, so the buffer must
// outlive its use.
HostPacket packet_of(const uint8_t *data, int32_t size)
{
    HostPacket packet{};
    packet.data = data;
    packet.size = size;
    packet.stream_index = 0;
    return packet;
}

// Room beyond the payload for the file's own elements.
constexpr int64_t kFileOverheadRoom = 16 << 20;
constexpr size_t kFillChunk = 1 << 20;

COwnedOutput open_kind(EOutputKind kind, int64_t payload_bytes)
{
    switch (kind) {
    case EOutputKind::memory:
        return open_output(host_output_open_memory());
    case EOutputKind::grown_memory: {
        // Grown as by an earlier file of this size: its pages are in
        // memory, and the next file is written over it from the start.
        COwnedOutput output = open_output(host_output_open_memory());
        const int64_t room = payload_bytes + kFileOverheadRoom;
        if (host_output_reserve(output.get(), room) != 0) {
            throw std::runtime_error("cannot reserve the memory output");
        }
        const std::vector<uint8_t> zeros(kFillChunk, 0);
        // Whole chunks are written, so the last one may pass the room asked for: a 100-byte
        // payload needs 16 MiB + 100 bytes and gets 17 chunks of 1 MiB.
        for (int64_t filled = 0; filled < room; filled += kFillChunk) {
            host_write_bytes(output.get(), zeros.data(), static_cast<int32_t>(kFillChunk));
        }
        host_seek(output.get(), 0, HOST_SEEK_SET);
        return output;
    }
    case EOutputKind::discard:
        break;
    }
    return open_output(host_output_open_discard());
}

// Sets the timing fields and flags on each call because the caller reuses the packet; data and
// size stay as they were. Index 25 gets pts 1000 and the key flag, index 26 gets pts 1040 and
// flags 0.
void send_large_packet(CBenchOutput &mux, HostPacket &packet, int64_t index)
{
    packet.pts = large_packet_pts(index);
    packet.flags = large_packet_is_key(index) ? HOST_PACKET_FLAG_KEY : 0;
    packet.duration = static_cast<int32_t>(kLargeFrameMs);
    mux.packet(packet);
}

} // namespace

double plugin_large_seconds(const MuxerDescriptor *descriptor, const std::vector<uint8_t> &payload,
                            int64_t packets, EOutputKind kind)
{
    COwnedOutput output = open_kind(kind, packets * static_cast<int64_t>(payload.size()));
    double seconds = 0.0;
    {
        // Declared after the output and in its own block, so the host records go away while the
        // output they point to is still open.
        CBenchOutput mux(descriptor, output.get(), {video_stream()});
        HostPacket packet = packet_of(payload.data(), static_cast<int32_t>(payload.size()));
        const double start = seconds_now();
        mux.header();
        for (int64_t i = 0; i < packets; ++i) {
            send_large_packet(mux, packet, i);
        }
        mux.trailer();
        // Read before the block ends, so that releasing the host records is not counted.
        seconds = seconds_now() - start;
    }
    check_output(output.get(), packets * static_cast<int64_t>(payload.size()));
    return seconds;
}

// The baseline for plugin_large_seconds: the same output kinds and the same number of payload
// writes, without headers, blocks or a trailer, so the difference in time is the cost of muxing.
double memcpy_large_seconds(const std::vector<uint8_t> &payload, int64_t packets, EOutputKind kind)
{
    COwnedOutput output = open_kind(kind, packets * static_cast<int64_t>(payload.size()));
    const auto size = static_cast<int32_t>(payload.size());
    const double start = seconds_now();
    for (int64_t i = 0; i < packets; ++i) {
        host_write_bytes(output.get(), payload.data(), size);
    }
    const double seconds = seconds_now() - start;
    check_output(output.get(), packets * static_cast<int64_t>(payload.size()));
    return seconds;
}

double plugin_small_seconds(const MuxerDescriptor *descriptor, const std::vector<uint8_t> &payload,
                            int64_t packets, EOutputKind kind)
{
    COwnedOutput output = open_kind(kind, packets * static_cast<int64_t>(payload.size()));
    double seconds = 0.0;
    {
        CBenchOutput mux(descriptor, output.get(), {audio_stream()});
        HostPacket packet = packet_of(payload.data(), static_cast<int32_t>(payload.size()));
        // Set once, since nothing in the loop changes the flags: each audio packet is a key
        // packet.
        packet.flags = HOST_PACKET_FLAG_KEY;
        const double start = seconds_now();
        mux.header();
        for (int64_t i = 0; i < packets; ++i) {
            // Eight packets share each millisecond: indexes 0 to 7 get pts 0 and index 8 gets pts
            // 1.
            packet.pts = small_packet_pts(i);
            mux.packet(packet);
        }
        mux.trailer();
        seconds = seconds_now() - start;
    }
    check_output(output.get(), packets * static_cast<int64_t>(payload.size()));
    return seconds;
}

// The output belongs to the caller, who also has to check its size and error state.
void plugin_mux_packets(const MuxerDescriptor *descriptor, HostByteOutput *output,
                        const std::vector<uint8_t> &payload, int64_t packets, bool large)
{
    CBenchOutput mux(descriptor, output, {large ? video_stream() : audio_stream()});
    HostPacket packet = packet_of(payload.data(), static_cast<int32_t>(payload.size()));
    // This matters for small packets; send_large_packet overwrites the flags for large ones.
    packet.flags = HOST_PACKET_FLAG_KEY;
    mux.header();
    for (int64_t i = 0; i < packets; ++i) {
        if (large) {
            send_large_packet(mux, packet, i);
        } else {
            packet.pts = small_packet_pts(i);
            mux.packet(packet);
        }
    }
    mux.trailer();
}

double plugin_codec_seconds(const MuxerDescriptor *descriptor, const CStreamSpec &stream,
                            const std::vector<uint8_t> &packet_bytes, int64_t packets)
{
    COwnedOutput output = open_output(host_output_open_discard());
    double seconds = 0.0;
    {
        CBenchOutput mux(descriptor, output.get(), {stream});
        HostPacket packet =
            packet_of(packet_bytes.data(), static_cast<int32_t>(packet_bytes.size()));
        const double start = seconds_now();
        mux.header();
        for (int64_t i = 0; i < packets; ++i) {
            // Uses the large-packet timing whatever the packet size: 40 ms apart, with the key
            // flag on every 25th packet, although all packets carry the same bytes.
            send_large_packet(mux, packet, i);
        }
        mux.trailer();
        seconds = seconds_now() - start;
    }
    // The stored form is a few bytes shorter or longer than the packet.
    check_output(output.get(), packets * static_cast<int64_t>(packet_bytes.size()) / 2);
    return seconds;
}

double plugin_ssa_seconds(const MuxerDescriptor *descriptor, int64_t packets)
{
    // The texts are prepared beforehand: only the plug-in is timed.
    std::vector<std::string> texts;
    // The packets later point into these strings, so the vector must stay unchanged once the timed
    // loop begins.
    texts.reserve(static_cast<size_t>(packets));
    int64_t text_bytes = 0;
    for (int64_t i = 0; i < packets; ++i) {
        texts.push_back(ssa_packet_text(i));
        text_bytes += static_cast<int64_t>(texts.back().size());
    }
    COwnedOutput output = open_output(host_output_open_discard());
    double seconds = 0.0;
    {
        CBenchOutput mux(descriptor, output.get(), {ssa_stream()});
        const double start = seconds_now();
        mux.header();
        for (int64_t i = 0; i < packets; ++i) {
            const std::string &text = texts[static_cast<size_t>(i)];
            HostPacket packet = packet_of(reinterpret_cast<const uint8_t *>(text.data()),
                                          static_cast<int32_t>(text.size()));
            // Uses the same interval as ssa_packet_text, so the pts agrees with the start time
            // inside the text: packet 3 has 1500 and 0:00:01.50.
            packet.pts = i * kSsaPacketIntervalMs;
            mux.packet(packet);
        }
        mux.trailer();
        seconds = seconds_now() - start;
    }
    // The timing fields leave the payloads; most of each text remains.
    check_output(output.get(), text_bytes / 2);
    return seconds;
}

void plugin_generated_mux(const MuxerDescriptor *descriptor, int64_t payload_bytes)
{
    COwnedOutput output = open_output(host_output_open_discard());
    std::vector<uint8_t> payload = make_payload(kLargePacketSize, 1);
    // The division drops a partial last packet: 1000000 bytes give 15 packets, 983040 bytes in
    // all. The final check therefore uses the packet count and not payload_bytes.
    const int64_t packets = payload_bytes / kLargePacketSize;
    {
        CBenchOutput mux(descriptor, output.get(), {video_stream()});
        // The loop rewrites the payload in place and never resizes it, so this pointer stays valid
        // throughout.
        HostPacket packet = packet_of(payload.data(), kLargePacketSize);
        mux.header();
        for (int64_t i = 0; i < packets; ++i) {
            // Fresh bytes for every packet, as a producer would hand over.
            std::memcpy(payload.data(), &i, sizeof(i));
            // The index now marks both ends of the packet: eight bytes at the front and its lowest
            // byte at the back.
            payload[payload.size() - 1] = static_cast<uint8_t>(i);
            send_large_packet(mux, packet, i);
        }
        mux.trailer();
    }
    check_output(output.get(), packets * kLargePacketSize);
}

} // namespace bench
