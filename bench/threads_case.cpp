#include "bench/threads_case.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/concurrent_outputs.h"
#include "bench/machine_load.h"
#include "bench/measure.h"
#include "bench/packet_plans.h"

namespace bench {

namespace {

// Packets of each output: about a quarter of a second of one output alone,
// so that the workers' start and the machine's moments weigh little.
constexpr int64_t kSmallPackets = 6000000;
constexpr int64_t kLargePackets = 4000000;
// Small packets into memory outputs: 200 MB of file each.
constexpr int64_t kMemoryPackets = 1000000;
constexpr int kOutputCounts[] = {4, 8};
constexpr double kNsPerSecond = 1e9;

// One configuration of a round: a plug-in build, the packets, how many
// outputs and who muxes them.
struct CConfiguration {
    CConcurrentMux mux;
    std::vector<CConcurrentRun> runs;
};

// The configurations of one plug-in build and packet size, in this order:
// one output, then per output count its threads and its processes.
constexpr size_t kOneOutput = 0;
size_t threads_index(size_t count_index)
{
    return 1 + 2 * count_index;
}
size_t processes_index(size_t count_index)
{
    return 2 + 2 * count_index;
}

std::vector<CConfiguration> configurations(const MuxerDescriptor *descriptor,
                                           const std::vector<uint8_t> &payload, int64_t packets,
                                           bool large, bool memory_outputs = false)
{
    std::vector<CConfiguration> list;
    CConcurrentMux one{descriptor, &payload, packets, large, 1, EWorkers::threads, memory_outputs};
    list.push_back({one, {}});
    for (const int outputs : kOutputCounts) {
        CConcurrentMux mux = one;
        mux.outputs = outputs;
        list.push_back({mux, {}});
        mux.workers = EWorkers::processes;
        list.push_back({mux, {}});
    }
    return list;
}

// The 1-minute load average of the machine, -1 when it cannot be read.
double load_average()
{
    double load = -1.0;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = -1.0;
        }
        std::fclose(file);
    }
    return load;
}

template <typename Value> double median_of(const std::vector<CConcurrentRun> &runs, Value value)
{
    std::vector<double> values;
    for (const CConcurrentRun &run : runs) {
        values.push_back(value(run));
    }
    return median(values);
}

// Medians of one configuration's runs; per output and per packet where the
// counters are summed over the outputs.
CJsonObject run_figures(const CConfiguration &configuration)
{
    const auto outputs = static_cast<double>(configuration.mux.outputs);
    const double packets = outputs * static_cast<double>(configuration.mux.packets);
    const std::vector<CConcurrentRun> &runs = configuration.runs;
    CJsonObject figures;
    figures.number("seconds", median_of(runs, [](const CConcurrentRun &r) { return r.seconds; }))
        .number("mean_output_seconds",
                median_of(runs, [](const CConcurrentRun &r) { return r.mean_output_seconds; }))
        .number("cpu_ns_per_packet", median_of(runs,
                                               [&](const CConcurrentRun &r) {
                                                   return r.cpu_seconds / packets * kNsPerSecond;
                                               }))
        .number("voluntary_switches_per_output",
                median_of(runs,
                          [&](const CConcurrentRun &r) { return r.voluntary_switches / outputs; }))
        .number(
            "involuntary_switches_per_output",
            median_of(runs,
                      [&](const CConcurrentRun &r) { return r.involuntary_switches / outputs; }))
        .number("minor_faults_per_output",
                median_of(runs, [&](const CConcurrentRun &r) { return r.minor_faults / outputs; }));
    return figures;
}

// The median over the rounds of `factor` times a ratio of two
// configurations' figures (by default their seconds) in the same round.
double median_ratio(const CConfiguration &numerator, const CConfiguration &denominator,
                    double factor, double CConcurrentRun::*figure = &CConcurrentRun::seconds)
{
    std::vector<double> ratios;
    for (size_t round = 0; round < numerator.runs.size(); ++round) {
        ratios.push_back(factor * numerator.runs[round].*figure /
                         (denominator.runs[round].seconds));
    }
    return median(ratios);
}

constexpr double CConcurrentRun::*kMeanOutput = &CConcurrentRun::mean_output_seconds;

// Per output count: the throughput of the threads against one output alone
// (speedup: the count for perfect scaling) and against the processes
// (vs_processes: 1 when one process's threads do as well as separate
// processes), and how much longer an output took than alone.
CJsonObject size_figures(const std::vector<CConfiguration> &list)
{
    const CConfiguration &one = list[kOneOutput];
    CJsonObject figures;
    figures.integer("packets_per_output", one.mux.packets).object("one_output", run_figures(one));
    for (size_t c = 0; c < std::size(kOutputCounts); ++c) {
        const CConfiguration &threads = list[threads_index(c)];
        const CConfiguration &processes = list[processes_index(c)];
        const auto outputs = static_cast<double>(threads.mux.outputs);
        const std::string count = std::to_string(threads.mux.outputs);
        CJsonObject in_threads = run_figures(threads);
        in_threads.number("speedup", median_ratio(one, threads, outputs))
            .number("vs_processes", median_ratio(processes, threads, 1.0))
            .number("output_slowdown", median_ratio(threads, one, 1.0, kMeanOutput));
        CJsonObject in_processes = run_figures(processes);
        in_processes.number("speedup", median_ratio(one, processes, outputs))
            .number("output_slowdown", median_ratio(processes, one, 1.0, kMeanOutput));
        figures.object(count + "_threads", in_threads).object(count + "_processes", in_processes);
    }
    return figures;
}

// Every configuration once per round; the threads and the processes of a
// count take turns going first.
void run_rounds(std::vector<std::vector<CConfiguration> *> &lists, int runs)
{
    for (int round = 0; round < runs; ++round) {
        for (std::vector<CConfiguration> *list : lists) {
            (*list)[kOneOutput].runs.push_back(run_concurrent_mux((*list)[kOneOutput].mux));
            for (size_t c = 0; c < std::size(kOutputCounts); ++c) {
                CConfiguration &threads = (*list)[threads_index(c)];
                CConfiguration &processes = (*list)[processes_index(c)];
                CConfiguration &first = round % 2 == 0 ? threads : processes;
                CConfiguration &second = round % 2 == 0 ? processes : threads;
                first.runs.push_back(run_concurrent_mux(first.mux));
                second.runs.push_back(run_concurrent_mux(second.mux));
            }
        }
    }
}

// The configurations of one plug-in build: small and large packets into
// discarding outputs, small packets into memory outputs.
struct CBuildLists {
    std::vector<CConfiguration> small;
    std::vector<CConfiguration> large;
    std::vector<CConfiguration> memory;

    CBuildLists(const MuxerDescriptor *descriptor, const std::vector<uint8_t> &small_payload,
                const std::vector<uint8_t> &large_payload)
        : small(configurations(descriptor, small_payload, kSmallPackets, false)),
          large(configurations(descriptor, large_payload, kLargePackets, true)),
          memory(configurations(descriptor, small_payload, kMemoryPackets, false, true))
    {
    }

    CJsonObject figures() const
    {
        CJsonObject figures;
        figures.object("small_packets", size_figures(small))
            .object("large_packets", size_figures(large))
            .object("memory_outputs", size_figures(memory));
        return figures;
    }
};

} // namespace

CJsonObject measure_threads(const MuxerDescriptor *descriptor,
                            const MuxerDescriptor *old_descriptor, int runs)
{
    const std::vector<uint8_t> small_payload = make_payload(kSmallPacketSize, 19);
    const std::vector<uint8_t> large_payload = make_payload(kLargePacketSize, 17);
    CBuildLists lists(descriptor, small_payload, large_payload);
    std::vector<std::vector<CConfiguration> *> order = {&lists.small, &lists.large, &lists.memory};
    std::unique_ptr<CBuildLists> old_lists;
    if (old_descriptor != nullptr) {
        old_lists = std::make_unique<CBuildLists>(old_descriptor, small_payload, large_payload);
        order = {&old_lists->small, &lists.small,       &old_lists->large,
                 &lists.large,      &old_lists->memory, &lists.memory};
    }
    const double load_before = load_average();
    const CMachineLoad load;
    run_rounds(order, runs);
    CJsonObject figures = lists.figures();
    if (old_lists) {
        figures.object("old_plugin", old_lists->figures());
    }
    figures.number("load_average_before", load_before)
        .number("load_average_after", load_average())
        .number("others_busy_cpus", load.others_busy_cpus())
        .number("steal_cpus", load.steal_cpus());
    return figures;
}

} // namespace bench
