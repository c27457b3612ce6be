#include "bench/week_case.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/packet_plans.h"
#include "bench/peak_rss.h"
#include "bench/plugin_host.h"
#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"

namespace bench {

namespace {

constexpr int32_t kWeekPacketSize = 200;
constexpr int64_t kFrameMs = 40;
constexpr int64_t kKeyFrameInterval = 25; // one a second
constexpr int64_t kWeekPackets = int64_t{7} * 24 * 3600 * 1000 / kFrameMs;
constexpr int64_t kCostSizes[] = {10000, 100000, 1000000, 10000000};
const char *const kCostNames[] = {"10k", "100k", "1m", "10m"};
constexpr double kNsPerSecond = 1e9;

struct COutputCloser {
    void operator()(HostByteOutput *output) const { host_output_close(output); }
};

int64_t cue_points_of(int64_t packets)
{
    return (packets + kKeyFrameInterval - 1) / kKeyFrameInterval;
}

// One mux of `packets` packets into a discarding output. `after_packets`
// runs after the last packet, before the trailer; the packets alone are
// timed, and their seconds returned.
template <typename AfterPackets>
double week_mux(const MuxerDescriptor *descriptor, int64_t packets, AfterPackets after_packets)
{
    std::unique_ptr<HostByteOutput, COutputCloser> output(host_output_open_discard());
    if (!output) {
        throw std::runtime_error("cannot open a discarding output");
    }
    const std::vector<uint8_t> payload = make_payload(kWeekPacketSize, 23);
    double seconds = 0.0;
    {
        CBenchOutput mux(descriptor, output.get(), {video_stream()});
        HostPacket packet{};
        packet.data = payload.data();
        packet.size = kWeekPacketSize;
        packet.duration = static_cast<int32_t>(kFrameMs);
        mux.header();
        const double start = seconds_now();
        for (int64_t i = 0; i < packets; ++i) {
            packet.pts = i * kFrameMs;
            packet.flags = i % kKeyFrameInterval == 0 ? HOST_PACKET_FLAG_KEY : 0;
            mux.packet(packet);
        }
        seconds = seconds_now() - start;
        after_packets();
        mux.trailer();
    }
    if (host_output_error(output.get()) != 0 ||
        host_output_size(output.get()) < packets * kWeekPacketSize) {
        throw std::runtime_error("the week's output failed");
    }
    return seconds;
}

// Heap bytes in use, as the allocator counts them: in its arenas and in
// the blocks it maps apart (the large ones).
double heap_in_use()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// In a child: the whole week, and what the heap grew by from the header to
// the last packet, per cue point.
CChildFigures week_in_child(const MuxerDescriptor *descriptor)
{
    return child_peak_rss_and_figure([descriptor]() {
        const double before = heap_in_use();
        double after = before;
        week_mux(descriptor, kWeekPackets, [&]() { after = heap_in_use(); });
        return (after - before) / static_cast<double>(cue_points_of(kWeekPackets));
    });
}

struct CPluginUnderTest {
    std::string name;
    const MuxerDescriptor *matroska = nullptr;
    const MuxerDescriptor *webm = nullptr;
    std::vector<double> peak_rss_mib;
    std::vector<double> heap_per_cue_matroska;
    std::vector<double> heap_per_cue_webm;
};

CPluginUnderTest plugin_under_test(const std::string &name, const std::string &path)
{
    CPluginUnderTest plugin;
    plugin.name = name;
    plugin.matroska = load_matroska_descriptor(path);
    plugin.webm = load_webm_descriptor(path);
    return plugin;
}

double load_average()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

} // namespace

CJsonObject measure_week(const std::string &plugin_path, const std::string &old_plugin_path,
                         int runs)
{
    std::vector<CPluginUnderTest> plugins;
    plugins.push_back(plugin_under_test("new", plugin_path));
    if (!old_plugin_path.empty()) {
        plugins.push_back(plugin_under_test("old", old_plugin_path));
    }
    const double load_before = load_average();

    // Memory, in children while this process is small: round by round, an
    // idle child and each plug-in's week in Matroska and in WebM (which
    // keeps no cluster list: its heap is the cue points').
    malloc_trim(0);
    std::vector<double> idle;
    for (int round = 0; round < runs; ++round) {
        idle.push_back(child_peak_rss_mib([]() {}));
        for (CPluginUnderTest &plugin : plugins) {
            const CChildFigures matroska = week_in_child(plugin.matroska);
            plugin.peak_rss_mib.push_back(matroska.peak_rss_mib);
            plugin.heap_per_cue_matroska.push_back(matroska.figure);
            plugin.heap_per_cue_webm.push_back(week_in_child(plugin.webm).figure);
        }
    }

    // The cost of a packet, every size of every plug-in in each round.
    std::vector<TimedRun> cases;
    for (const CPluginUnderTest &plugin : plugins) {
        for (const int64_t packets : kCostSizes) {
            const MuxerDescriptor *descriptor = plugin.matroska;
            cases.push_back(
                [descriptor, packets]() { return week_mux(descriptor, packets, [] {}); });
        }
    }
    const std::vector<double> seconds = median_seconds_side_by_side(runs, cases);

    const double idle_mib = median(idle);
    CJsonObject figures;
    figures.integer("packets", kWeekPackets)
        .integer("packet_bytes", kWeekPacketSize)
        .integer("cue_points", cue_points_of(kWeekPackets))
        .number("idle_child_mib", idle_mib)
        .number("load_average_before", load_before)
        .number("load_average_after", load_average());
    size_t next_case = 0;
    for (const CPluginUnderTest &plugin : plugins) {
        const double peak = median(plugin.peak_rss_mib);
        CJsonObject one;
        one.number("peak_rss_mib", peak)
            .number("peak_rss_above_idle_mib", peak - idle_mib)
            .number("heap_growth_per_cue_point_webm", median(plugin.heap_per_cue_webm))
            .number("heap_growth_per_cue_point_matroska", median(plugin.heap_per_cue_matroska));
        std::vector<double> ns;
        for (size_t i = 0; i < std::size(kCostSizes); ++i) {
            ns.push_back(seconds[next_case++] / static_cast<double>(kCostSizes[i]) * kNsPerSecond);
            one.number(std::string("ns_per_packet_") + kCostNames[i], ns.back());
        }
        one.number("ratio_10m_vs_10k", ns.back() / ns.front())
            .number("ratio_max_vs_min", *std::max_element(ns.begin(), ns.end()) /
                                            *std::min_element(ns.begin(), ns.end()));
        figures.object(plugin.name, one);
    }
    return figures;
}

} // namespace bench
