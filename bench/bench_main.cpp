// matroskaenc_bench: measures the plug-in against the physical floor and
// prints one JSON object on standard output.
//
//   matroskaenc_bench [--plugin PATH] [--old-plugin PATH] [--runs N] [--case NAME]...
//       the main mode: large, small and SSA/ASS packets, scaling, peak
//       memory, the week-long recording and allocations; --case keeps only
//       the named groups (large, small, ssa, scaling, rss, week,
//       allocations), e.g. for profiling; --old-plugin names an older build
//       whose figures the cases that compare builds measure beside the
//       plug-in's, in the same rounds;
//   matroskaenc_bench --mkvmux [--mkvmux-path PATH] [--dir DIR]
//   matroskaenc_bench --case remux (the mkvmux mode's remux alone)
//                     [--input-mib N] [--runs N] [--keep]
//       mkvmux end to end against cat.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/json_writer.h"
#include "bench/library_floor.h"
#include "bench/measure.h"
#include "bench/mkvmux_mode.h"
#include "bench/packet_plans.h"
#include "bench/peak_rss.h"
#include "bench/plugin_cases.h"
#include "bench/plugin_host.h"
#include "bench/record_floor.h"
#include "bench/threads_case.h"
#include "bench/week_case.h"

namespace {

using namespace bench;

// Runs of every case; the figures are their medians.
constexpr int kDefaultRuns = 5;
constexpr int64_t kLargePackets = 4096; // 256 MiB of payload
constexpr int64_t kSmallPackets = 500000;
constexpr int64_t kSsaPackets = 100000;
constexpr int64_t kCodecPackets = 16384; // 256 MiB per codec
constexpr int64_t kAllocationPackets = 200000;
// Each size is ten times the one before. measure_scaling pairs them by position with its names for
// the figures, so both lists must change together.
constexpr int64_t kScalingSizes[] = {10000, 100000, 1000000};
constexpr int64_t kMib = 1 << 20;
// kMib is 64 bits wide, which matters here: 2048 * 1048576 is 2147483648, one more than a 32-bit
// int can hold.
constexpr int64_t kLargeMuxBytes = 2048 * kMib;
constexpr int64_t kSmallMuxBytes = 256 * kMib;
constexpr int64_t kDefaultMkvmuxInputMib = 1024;
constexpr double kBytesPerMb = 1e6;
constexpr double kNsPerSecond = 1e9;
constexpr int kUsageStatus = 2;

struct CSettings {
    // The macro has to come from the build, as there is no fallback here, unlike for the mkvmux
    // path.
    std::string plugin_path = MATROSKAENC_PLUGIN_PATH;
    std::string old_plugin_path; // empty: none to compare with
    int runs = kDefaultRuns;
    bool mkvmux_mode = false;
    CMkvmuxSettings mkvmux;
    std::vector<std::string> cases; // empty: all

    // An empty selection selects everything, so a run without --case measures all groups.
    bool wants(const std::string &name) const
    {
        return cases.empty() || std::find(cases.begin(), cases.end(), name) != cases.end();
    }
};

// The names --case accepts, which must match the strings run_main_mode passes to wants(): a name
// missing there would be accepted and measure nothing. "remux" is absent because parse_arguments
// handles it before this list is consulted.
const char *const kCaseNames[] = {"large",   "small", "ssa",  "codecs",     "scaling",
                                  "threads", "rss",   "week", "allocations"};

std::string default_mkvmux_path()
{
#ifdef MATROSKAENC_MKVMUX_PATH
    return MATROSKAENC_MKVMUX_PATH;
#else
    return "mkvmux";
#endif
}

std::string default_parent_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Being noreturn lets the value() lambda in parse_arguments call it on a path that has no string
// to return.
[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "matroskaenc_bench: %s\n"
                 "usage: matroskaenc_bench [--plugin PATH] [--old-plugin PATH] [--runs N]\n"
                 "                         [--case NAME]...\n"
                 "       (cases: large small ssa codecs scaling threads rss week allocations)\n"
                 "       matroskaenc_bench --case remux [--mkvmux-path PATH] [--dir DIR]\n"
                 "       matroskaenc_bench --mkvmux [--mkvmux-path PATH] [--dir DIR]\n"
                 "                         [--input-mib N] [--runs N] [--keep]\n",
                 why);
    std::exit(kUsageStatus);
}

CSettings parse_arguments(int argc, char **argv)
{
    CSettings settings;
    settings.mkvmux.mkvmux_path = default_mkvmux_path();
    settings.mkvmux.parent_dir = default_parent_dir();
    settings.mkvmux.input_bytes = kDefaultMkvmuxInputMib * kMib;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i onto it through the reference capture,
        // so the loop goes on behind the value. Each option may call it only once, as a second
        // call would swallow the next argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(("missing value after " + arg).c_str());
            }
            return argv[++i];
        };
        if (arg == "--plugin") {
            settings.plugin_path = value();
        } else if (arg == "--old-plugin") {
            settings.old_plugin_path = value();
        } else if (arg == "--runs") {
            settings.runs = std::atoi(value().c_str());
            // atoi gives 0 for text that is not a number, so this check refuses that along with
            // zero and negative counts. Trailing text passes: "5x" runs five rounds.
            if (settings.runs < 1) {
                usage("--runs takes a positive count");
            }
        } else if (arg == "--case" && i + 1 < argc && std::string(argv[i + 1]) == "remux") {
            // The remux is timed in the mkvmux mode, alone.
            ++i;
            settings.mkvmux_mode = true;
            settings.mkvmux.mux = false;
        } else if (arg == "--case") {
            settings.cases.push_back(value());
            // Looked up after it has been stored, which does no harm because usage() ends the
            // process on an unknown name.
            if (std::find(std::begin(kCaseNames), std::end(kCaseNames), settings.cases.back()) ==
                std::end(kCaseNames)) {
                usage(("unknown case " + settings.cases.back()).c_str());
            }
        } else if (arg == "--mkvmux") {
            settings.mkvmux_mode = true;
        } else if (arg == "--mkvmux-path") {
            settings.mkvmux.mkvmux_path = value();
        } else if (arg == "--dir") {
            settings.mkvmux.parent_dir = value();
        } else if (arg == "--input-mib") {
            // Converted to bytes here: --input-mib 2 gives 2097152. Text that is not a number
            // becomes 0 and is refused below.
            settings.mkvmux.input_bytes = std::atoll(value().c_str()) * kMib;
            if (settings.mkvmux.input_bytes <= 0) {
                usage("--input-mib takes a positive size");
            }
        } else if (arg == "--keep") {
            settings.mkvmux.keep_files = true;
        } else {
            usage(("unknown argument " + arg).c_str());
        }
    }
    // Copied after the loop, so --runs reaches the mkvmux mode wherever it stands on the command
    // line.
    settings.mkvmux.runs = settings.runs;
    return settings;
}

// Peak memory first, while this process is still small: the measuring
// children inherit its resident pages.
CJsonObject measure_peak_rss(const MuxerDescriptor *descriptor, int runs)
{
    // Gives free heap pages back to the kernel, so that the children inherit fewer resident pages
    // and the idle baseline is low.
    malloc_trim(0);
    std::vector<double> idle;
    std::vector<double> small_mux;
    std::vector<double> large_mux;
    // The three kinds of child alternate within a round, so a slow change in the machine's or this
    // process's state touches all three alike.
    for (int round = 0; round < runs; ++round) {
        // A child that does nothing still shows the pages it inherited, which is the baseline
        // taken off the 2 GiB figure below.
        idle.push_back(child_peak_rss_mib([]() {}));
        small_mux.push_back(
            child_peak_rss_mib([&]() { plugin_generated_mux(descriptor, kSmallMuxBytes); }));
        large_mux.push_back(
            child_peak_rss_mib([&]() { plugin_generated_mux(descriptor, kLargeMuxBytes); }));
    }
    const double small_mib = median(small_mux);
    const double large_mib = median(large_mux);
    CJsonObject figures;
    // With medians of 6 MiB idle, 9 MiB for the small mux and 10 MiB for the large one, the mux
    // costs 4 MiB above idle and the ratio is 10 / 9, about 1.11. The ratio uses the whole peaks,
    // idle part included, so it understates growth when the baseline is large.
    figures.number("mux_2gib", large_mib)
        .number("mux_2gib_above_idle", large_mib - median(idle))
        .number("mux_256mib", small_mib)
        .number("ratio_2gib_vs_256mib", large_mib / small_mib)
        .number("idle_child", median(idle));
    return figures;
}

// Runs each muxer once, without rounds or medians, because it reads call counts and not times. The
// counters cover the whole process, so nothing else should be allocating meanwhile.
CJsonObject measure_allocations(const MuxerDescriptor *descriptor)
{
    // Built before the first snapshot, so the payload's own allocation is not charged to the
    // plug-in.
    const std::vector<uint8_t> payload = make_payload(kSmallPacketSize, 3);
    // Divides the growth of each counter by the packet count: 50000 calls over 200000 packets give
    // 0.25. The fixed cost of opening and closing a file is spread over the packets too, so a
    // small fraction does not mean that a packet allocates.
    const auto per_packet = [](CAllocationCount before, CAllocationCount after) {
        CJsonObject figures;
        const auto packets = static_cast<double>(kAllocationPackets);
        const double by_new = static_cast<double>(after.operator_new - before.operator_new);
        const double by_malloc = static_cast<double>(after.malloc - before.malloc);
        figures.number("operator_new", by_new / packets)
            .number("malloc", by_malloc / packets)
            .number("total", (by_new + by_malloc) / packets);
        return figures;
    };
    const CAllocationCount before_plugin = allocation_count();
    // The returned time is dropped, since only the effect on the counters matters.
    plugin_small_seconds(descriptor, payload, kAllocationPackets, EOutputKind::discard);
    // Closes the plug-in's interval and opens the library's. The figures are built after the last
    // snapshot, because building JSON allocates as well.
    const CAllocationCount after_plugin = allocation_count();
    library_small_seconds(payload, kAllocationPackets);
    const CAllocationCount after_library = allocation_count();

    CJsonObject figures = per_packet(before_plugin, after_plugin);
    figures.object("library", per_packet(after_plugin, after_library));
    // Tells a reader whether a malloc figure of 0 means no calls or calls that were not counted.
    figures.text("counted", counts_malloc() ? "operator new and malloc" : "operator new only");
    return figures;
}

// Large packets against memcpy; with an old build, its runs in the same
// rounds.
CJsonObject measure_large(const MuxerDescriptor *descriptor, const MuxerDescriptor *old_descriptor,
                          int runs)
{
    const std::vector<uint8_t> payload = make_payload(kLargePacketSize, 5);
    // Makes one timed case. The build and the output kind are captured by value, because these
    // parameters are gone when the returned function runs; the payload is captured by reference
    // and outlives the rounds.
    const auto plugin = [&](const MuxerDescriptor *which, EOutputKind kind) -> TimedRun {
        return [&, which, kind]() {
            return plugin_large_seconds(which, payload, kLargePackets, kind);
        };
    };
    // The results are read back by position: 0 plug-in to memory, 1 memcpy to memory, 2 plug-in
    // discarding, 3 plug-in to grown memory, 4 memcpy to grown memory. The old build's cases are
    // appended as 5 to 7, so the first five keep their places with or without it.
    std::vector<TimedRun> cases = {
        plugin(descriptor, EOutputKind::memory),
        [&]() { return memcpy_large_seconds(payload, kLargePackets, EOutputKind::memory); },
        plugin(descriptor, EOutputKind::discard), plugin(descriptor, EOutputKind::grown_memory),
        [&]() { return memcpy_large_seconds(payload, kLargePackets, EOutputKind::grown_memory); }};
    if (old_descriptor != nullptr) {
        cases.push_back(plugin(old_descriptor, EOutputKind::memory));
        cases.push_back(plugin(old_descriptor, EOutputKind::discard));
        cases.push_back(plugin(old_descriptor, EOutputKind::grown_memory));
    }
    const std::vector<double> seconds = median_seconds_side_by_side(runs, cases);
    // Megabytes here are 10^6 bytes, not MiB, and count payload only.
    const double mb = static_cast<double>(kLargePackets * kLargePacketSize) / kBytesPerMb;
    CJsonObject figures;
    // The ratios divide memcpy's time by the plug-in's, so 1 is the speed of memcpy and lower is
    // slower: 0.1 s of memcpy against 0.2 s of muxing gives 0.5. Memory and grown memory are each
    // held against the memcpy into the same kind of output.
    figures.integer("packet_bytes", kLargePacketSize)
        .integer("packets", kLargePackets)
        .number("mb_per_s", mb / seconds[0])
        .number("memcpy_mb_per_s", mb / seconds[1])
        .number("ratio_vs_memcpy", seconds[1] / seconds[0])
        .number("discard_output_mb_per_s", mb / seconds[2])
        .number("grown_memory_mb_per_s", mb / seconds[3])
        .number("grown_memcpy_mb_per_s", mb / seconds[4])
        .number("grown_ratio_vs_memcpy", seconds[4] / seconds[3]);
    if (old_descriptor != nullptr) {
        CJsonObject old;
        // Held against the same memcpy medians as the new build, so the two builds' ratios can be
        // compared directly.
        old.number("mb_per_s", mb / seconds[5])
            .number("ratio_vs_memcpy", seconds[1] / seconds[5])
            .number("discard_output_mb_per_s", mb / seconds[6])
            .number("grown_memory_mb_per_s", mb / seconds[7])
            .number("grown_ratio_vs_memcpy", seconds[4] / seconds[7]);
        figures.object("old_plugin", old);
    }
    return figures;
}

// Nanoseconds per packet of a run of kSmallPackets.
double ns_per_small_packet(double seconds)
{
    // For example, 0.05 s over 500000 packets is 100 ns each.
    return seconds / static_cast<double>(kSmallPackets) * kNsPerSecond;
}

// One build's small-packet figures: into a discarding and into a grown
// memory output, and each against the record floor.
void add_small_figures(CJsonObject &figures, double discard_ns, double grown_ns, double floor_ns)
{
    // These ratios run the other way from those of measure_large: the plug-in's time is on top, so
    // 150 ns over a floor of 100 ns gives 1.5, and lower is better. Both outputs are divided by
    // the one floor the caller passes.
    figures.number("ns_per_packet", discard_ns)
        .number("grown_memory_ns_per_packet", grown_ns)
        .number("ratio_vs_record_floor", discard_ns / floor_ns)
        .number("grown_memory_ratio_vs_record_floor", grown_ns / floor_ns);
}

// Small packets into a discarding and into a grown memory output, against
// the record floor and against libmatroska building the same blocks; with
// an old build, its runs in the same rounds.
CJsonObject measure_small(const MuxerDescriptor *descriptor, const MuxerDescriptor *old_descriptor,
                          int runs)
{
    const std::vector<uint8_t> payload = make_payload(kSmallPacketSize, 9);
    const auto plugin = [&](const MuxerDescriptor *which, EOutputKind kind) -> TimedRun {
        return [&, which, kind]() {
            return plugin_small_seconds(which, payload, kSmallPackets, kind);
        };
    };
    const auto floor = [&](ERecordWindow where) -> TimedRun {
        return [&, where]() { return record_floor_seconds(payload, kSmallPackets, where); };
    };
    // Read back by position below: 0 discard, 1 grown memory, 2 cache-resident floor, 3 library, 4
    // whole-file floor, then 5 and 6 for the old build. A new case has to go to the end or the
    // indices must follow.
    std::vector<TimedRun> cases = {plugin(descriptor, EOutputKind::discard),
                                   plugin(descriptor, EOutputKind::grown_memory),
                                   floor(ERecordWindow::cache_resident),
                                   [&]() { return library_small_seconds(payload, kSmallPackets); },
                                   floor(ERecordWindow::whole_file)};
    if (old_descriptor != nullptr) {
        cases.push_back(plugin(old_descriptor, EOutputKind::discard));
        cases.push_back(plugin(old_descriptor, EOutputKind::grown_memory));
    }
    const std::vector<double> seconds = median_seconds_side_by_side(runs, cases);
    const double discard_ns = ns_per_small_packet(seconds[0]);
    const double grown_ns = ns_per_small_packet(seconds[1]);
    // The cache-resident floor is the one every ratio uses; the whole-file floor is only reported
    // beside it.
    const double floor_ns = ns_per_small_packet(seconds[2]);
    const double library_ns = ns_per_small_packet(seconds[3]);
    CJsonObject figures;
    figures.integer("packet_bytes", kSmallPacketSize)
        .integer("packets", kSmallPackets)
        .integer("blocks_per_cluster", small_blocks_per_cluster(kSmallPacketSize, kSmallPackets))
        .number("packets_per_s", kNsPerSecond / discard_ns);
    add_small_figures(figures, discard_ns, grown_ns, floor_ns);
    figures.integer("record_bytes", static_cast<int64_t>(kRecordHeadBytes) + kSmallPacketSize)
        .number("record_floor_ns_per_packet", floor_ns)
        .number("whole_file_record_floor_ns_per_packet", ns_per_small_packet(seconds[4]))
        .number("library_ns_per_packet", library_ns)
        .number("ratio_vs_library", library_ns / discard_ns);
    if (old_descriptor != nullptr) {
        const double old_discard_ns = ns_per_small_packet(seconds[5]);
        const double old_grown_ns = ns_per_small_packet(seconds[6]);
        CJsonObject old;
        add_small_figures(old, old_discard_ns, old_grown_ns, floor_ns);
        // The old time over the new one: 300 ns before and 100 ns now give 3, and a value below 1
        // means the new build is slower.
        old.number("new_speedup", old_discard_ns / discard_ns)
            .number("grown_memory_new_speedup", old_grown_ns / grown_ns);
        figures.object("old_plugin", old);
    }
    return figures;
}

CJsonObject measure_ssa(const MuxerDescriptor *descriptor, int runs)
{
    // A single case, passed through the same helper as the others so that its figure is a median
    // over the runs too.
    const std::vector<double> seconds = median_seconds_side_by_side(
        runs, {[&]() { return plugin_ssa_seconds(descriptor, kSsaPackets); }});
    const auto packets = static_cast<double>(kSsaPackets);
    CJsonObject figures;
    figures.integer("packets", kSsaPackets)
        .integer("lines_per_packet", kSsaLinesPerPacket)
        .number("packets_per_s", packets / seconds[0])
        .number("ns_per_packet", seconds[0] / packets * kNsPerSecond);
    return figures;
}

// The codecs whose packets need work: nanoseconds per payload byte, and
// HEVC and AV1 against H.264.
CJsonObject measure_codecs(const MuxerDescriptor *descriptor, int runs)
{
    const std::vector<uint8_t> payload = make_payload(kCodecPacketSize, 21);
    // The order fixes which result is which: seconds[0] is H.264, [1] HEVC and [2] AV1.
    const EVideoCodec codecs[] = {EVideoCodec::h264, EVideoCodec::hevc, EVideoCodec::av1};
    std::vector<TimedRun> cases;
    for (const EVideoCodec codec : codecs) {
        const CStreamSpec stream = codec_stream(codec);
        const std::vector<uint8_t> packet = codec_packet(codec, payload);
        // Captures by value because stream and packet end with each turn of the loop, while the
        // cases run only after it. Each case therefore owns a copy of its packet.
        cases.push_back(
            [=]() { return plugin_codec_seconds(descriptor, stream, packet, kCodecPackets); });
    }
    const std::vector<double> seconds = median_seconds_side_by_side(runs, cases);
    // All three codecs are divided by the same nominal payload size, so the ratios below are plain
    // ratios of their times.
    const double bytes = static_cast<double>(kCodecPackets) * kCodecPacketSize;
    const double h264 = seconds[0] / bytes * kNsPerSecond;
    const double hevc = seconds[1] / bytes * kNsPerSecond;
    const double av1 = seconds[2] / bytes * kNsPerSecond;
    CJsonObject figures;
    figures.integer("packet_bytes", kCodecPacketSize)
        .integer("packets", kCodecPackets)
        .number("h264_ns_per_byte", h264)
        .number("hevc_ns_per_byte", hevc)
        .number("av1_ns_per_byte", av1)
        .number("hevc_vs_h264", hevc / h264)
        .number("av1_vs_h264", av1 / h264);
    return figures;
}

// Shows whether the cost of a packet depends on the length of the file. If 10000 packets take
// 0.001 s and 1000000 take 0.12 s, the costs are 100 ns and 120 ns and ratio_1m_vs_10k is 1.2; a
// constant cost would give 1.
CJsonObject measure_scaling(const MuxerDescriptor *descriptor, int runs)
{
    const std::vector<uint8_t> payload = make_payload(kSmallPacketSize, 13);
    std::vector<TimedRun> cases;
    for (const int64_t packets : kScalingSizes) {
        // The packet count is a loop variable and must be copied; the payload and descriptor
        // outlive the runs and can be referenced.
        cases.push_back([&, packets]() {
            return plugin_small_seconds(descriptor, payload, packets, EOutputKind::discard);
        });
    }
    const std::vector<double> seconds = median_seconds_side_by_side(runs, cases);
    // One name for each entry of kScalingSizes, in the same order; the loop below indexes both, so
    // an extra size without a name would read past this array.
    const char *names[] = {"ns_per_packet_10k", "ns_per_packet_100k", "ns_per_packet_1m"};
    CJsonObject figures;
    std::vector<double> ns;
    for (size_t i = 0; i < cases.size(); ++i) {
        ns.push_back(seconds[i] / static_cast<double>(kScalingSizes[i]) * kNsPerSecond);
        figures.number(names[i], ns.back());
    }
    // The cost of a packet at the largest file against the smallest, and
    // the spread of the three.
    figures.number("ratio_1m_vs_10k", ns.back() / ns.front())
        .number("ratio_max_vs_min",
                *std::max_element(ns.begin(), ns.end()) / *std::min_element(ns.begin(), ns.end()));
    return figures;
}

CJsonObject run_main_mode(const CSettings &settings)
{
    const MuxerDescriptor *descriptor = load_matroska_descriptor(settings.plugin_path);
    // Stays null without --old-plugin, which is how the comparing cases know to leave out the old
    // build.
    const MuxerDescriptor *old_descriptor =
        settings.old_plugin_path.empty() ? nullptr
                                         : load_matroska_descriptor(settings.old_plugin_path);
    CJsonObject figures;
    figures.text("mode", "plugin").integer("runs", settings.runs);
    if (old_descriptor != nullptr) {
        figures.text("old_plugin", settings.old_plugin_path);
    }
    // Measured now but added to the output further down, so the order of measuring can differ from
    // the order of the JSON. It has to precede the other cases, whose memory use would enlarge the
    // children's baseline.
    CJsonObject peak_rss;
    if (settings.wants("rss")) {
        peak_rss = measure_peak_rss(descriptor, settings.runs);
    }
    CJsonObject week;
    if (settings.wants("week")) {
        // Takes the plug-in paths, where the other cases take the loaded descriptors.
        week = measure_week(settings.plugin_path, settings.old_plugin_path, settings.runs);
    }
    if (settings.wants("large")) {
        figures.object("large_packets", measure_large(descriptor, old_descriptor, settings.runs));
    }
    if (settings.wants("small")) {
        figures.object("small_packets", measure_small(descriptor, old_descriptor, settings.runs));
    }
    if (settings.wants("ssa")) {
        figures.object("ssa_packets", measure_ssa(descriptor, settings.runs));
    }
    if (settings.wants("codecs")) {
        figures.object("codecs", measure_codecs(descriptor, settings.runs));
    }
    if (settings.wants("scaling")) {
        figures.object("scaling", measure_scaling(descriptor, settings.runs));
    }
    if (settings.wants("threads")) {
        figures.object("threads", measure_threads(descriptor, old_descriptor, settings.runs));
    }
    if (settings.wants("rss")) {
        figures.object("peak_rss_mib", peak_rss);
    }
    if (settings.wants("week")) {
        figures.object("week", week);
    }
    if (settings.wants("allocations")) {
        figures.object("allocations_per_packet", measure_allocations(descriptor));
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // Outside the try block, as bad arguments end the process inside usage() with their own exit
    // status.
    const CSettings settings = parse_arguments(argc, argv);
    try {
        CJsonObject figures;
        if (settings.mkvmux_mode) {
            figures.text("mode", "mkvmux").object("mkvmux", run_mkvmux_mode(settings.mkvmux));
        } else {
            figures = run_main_mode(settings);
        }
        // Printed only once everything has been measured, so a case that throws leaves standard
        // output without half an object.
        std::printf("%s\n", figures.render().c_str());
        // The buffered text may fail to be written only here, for instance on a full disk, and the
        // exit status must show it.
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "matroskaenc_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
