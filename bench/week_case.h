// The week-long recording: 25 frames per second of 200-byte video packets,
// a key frame each second (each opening a cluster and making a cue point),
// into a discarding output, for seven days (15,120,000 packets). What it
// measures: the peak resident memory of the whole mux above an idle child,
// the heap the plug-in holds per cue point by the last packet, and the cost
// of a packet in muxes of 10 k to 10 M packets. Each figure of the plug-in
// as built stands beside the same figure of an older build, when one is
// given, measured in the same rounds.
#ifndef MATROSKAENC_BENCH_WEEK_CASE_H
#define MATROSKAENC_BENCH_WEEK_CASE_H

#include <string>

#include "bench/json_writer.h"

namespace bench {

// `old_plugin_path` empty: the plug-in as built alone.
CJsonObject measure_week(const std::string &plugin_path, const std::string &old_plugin_path,
                         int runs);

} // namespace bench

#endif
