// Timed runs through the plug-in's descriptor, and the plain copy the large
// packets are compared with. Each run is one complete output (header, packets,
// trailer) and returns the seconds it took; opening and closing the output are
// not timed.
#ifndef MATROSKAENC_BENCH_PLUGIN_CASES_H
#define MATROSKAENC_BENCH_PLUGIN_CASES_H

#include <cstdint>
#include <vector>

#include "bench/plugin_host.h"
#include "matroskaenc/muxer.h"

namespace bench {

enum class EOutputKind {
    memory,       // a fresh memory output, growing as the file does
    grown_memory, // a memory output that already has room for the whole file
    discard,      // an output that keeps no bytes
};

// `packets` large video packets of `payload` into an output of that kind.
double plugin_large_seconds(const MuxerDescriptor *descriptor, const std::vector<uint8_t> &payload,
                            int64_t packets, EOutputKind kind);
// The same payload bytes written once per packet into a memory output of
// that kind (memory or grown_memory).
double memcpy_large_seconds(const std::vector<uint8_t> &payload, int64_t packets, EOutputKind kind);
// `packets` small audio packets of `payload` into an output of that kind.
double plugin_small_seconds(const MuxerDescriptor *descriptor, const std::vector<uint8_t> &payload,
                            int64_t packets, EOutputKind kind);
// One whole output (header, `packets` large or small packets of `payload`,
// trailer) into `output`, untimed; throws std::runtime_error when the
// plug-in fails.
void plugin_mux_packets(const MuxerDescriptor *descriptor, HostByteOutput *output,
                        const std::vector<uint8_t> &payload, int64_t packets, bool large);
// `packets` copies of `packet` as key frames of `stream` into a discarding
// output.
double plugin_codec_seconds(const MuxerDescriptor *descriptor, const CStreamSpec &stream,
                            const std::vector<uint8_t> &packet, int64_t packets);
// `packets` SSA/ASS packets into a discarding output.
double plugin_ssa_seconds(const MuxerDescriptor *descriptor, int64_t packets);

// Large video packets totalling `payload_bytes` into a discarding output,
// the payload written afresh for every packet; for memory measurements.
void plugin_generated_mux(const MuxerDescriptor *descriptor, int64_t payload_bytes);

} // namespace bench

#endif
