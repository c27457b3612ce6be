/*
 * Runs several muxes at once, in threads or in forked processes, and sums up what they cost. The
 * caller's thread creates a shared mapping with a start barrier and one record per output, starts
 * the workers and waits for all of them. Each worker opens its output, waits at the barrier, muxes
 * and fills in its own record. The records are read only after the workers have ended, so they
 * need no locks; a failed worker or output becomes an exception.
 */
#include "bench/concurrent_outputs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <system_error>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/measure.h"
#include "bench/plugin_cases.h"
#include "host/stand_in_host.h"

namespace bench {

namespace {

constexpr size_t kCacheLineSize = 64;

// What one worker measured; each on cache lines of its own, so that the
// workers' records do not share a line with each other or the barrier.
struct alignas(kCacheLineSize) CWorkerRecord {
    double start = 0.0;
    double end = 0.0;
    double cpu_seconds = 0.0;
    int64_t voluntary_switches = 0;
    int64_t involuntary_switches = 0;
    int64_t minor_faults = 0;
    bool failed = false;
};

// The start barrier, on a cache line of its own.
struct alignas(kCacheLineSize) CStartBarrier {
    std::atomic<int> waiting{0};
};

// The barrier and the records, in memory that forked workers share with
// this process.
class CSharedMapping {
  public:
    explicit CSharedMapping(int outputs)
        : bytes_(sizeof(CStartBarrier) + sizeof(CWorkerRecord) * static_cast<size_t>(outputs))
    {
        void *memory =
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::runtime_error(std::string("mmap failed: ") + std::strerror(errno));
        }
        memory_ = memory;
        barrier_ = new (memory) CStartBarrier;
        records_ = new (barrier_ + 1) CWorkerRecord[static_cast<size_t>(outputs)];
        // Must be set before a worker starts, since each arrival lowers it by one.
        barrier_->waiting.store(outputs);
    }
    ~CSharedMapping() { munmap(memory_, bytes_); }
    CSharedMapping(const CSharedMapping &) = delete;
    CSharedMapping &operator=(const CSharedMapping &) = delete;

    std::atomic<int> &waiting() { return barrier_->waiting; }
    CWorkerRecord &record(int i) { return records_[i]; }

  private:
    size_t bytes_;
    void *memory_ = nullptr;
    CStartBarrier *barrier_ = nullptr;
    CWorkerRecord *records_ = nullptr;
};

double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void arrive_and_wait(std::atomic<int> &waiting)
{
    // The last to arrive brings the count to 0 and releases the rest. Yielding lets workers that
    // have not arrived run when there are more of them than processors.
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
        std::this_thread::yield();
    }
}

// One output's worker: opens its output, waits for the others, muxes and
// records what it spent.
void run_worker(const CConcurrentMux &mux, std::atomic<int> &waiting,
                CWorkerRecord &record) noexcept
{
    HostByteOutput *output =
        mux.memory_outputs ? host_output_open_memory() : host_output_open_discard();
    // Arrives even if the output could not be opened; returning earlier would leave the others
    // waiting forever.
    arrive_and_wait(waiting);
    if (output == nullptr) {
        record.failed = true;
        return;
    }
    // Taken after the barrier, so opening the output and waiting there are not part of the
    // figures.
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    const double cpu_start = thread_cpu_seconds();
    record.start = seconds_now();
    try {
        plugin_mux_packets(mux.descriptor, output, *mux.payload, mux.packets, mux.large);
    } catch (...) {
        // This function is noexcept, so the failure travels to the parent as a flag in the record.
        record.failed = true;
    }
    record.end = seconds_now();
    record.cpu_seconds = thread_cpu_seconds() - cpu_start;
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    record.voluntary_switches = after.ru_nvcsw - before.ru_nvcsw;
    record.involuntary_switches = after.ru_nivcsw - before.ru_nivcsw;
    record.minor_faults = after.ru_minflt - before.ru_minflt;
    const auto payload_bytes = mux.packets * static_cast<int64_t>(mux.payload->size());
    // A file holds at least its payload: 1000 packets of 200 bytes must give 200000 bytes or more,
    // and a shorter output counts as failed.
    if (host_output_error(output) != 0 || host_output_size(output) < payload_bytes) {
        record.failed = true;
    }
    host_output_close(output);
}

// Starts the workers; a worker that cannot be started is counted as
// arrived, so that the others do not wait for it. Returns false then.
bool run_in_threads(const CConcurrentMux &mux, CSharedMapping &shared)
{
    std::vector<std::thread> threads;
    bool started = true;
    for (int i = 0; i < mux.outputs; ++i) {
        try {
            threads.emplace_back([&, i] { run_worker(mux, shared.waiting(), shared.record(i)); });
        } catch (const std::system_error &) {
            // Accounts for this worker and all those after it: if worker 2 of 4 cannot start, 2 is
            // taken off, and workers 0 and 1 are released.
            shared.waiting().fetch_sub(mux.outputs - i);
            started = false;
            break;
        }
    }
    for (std::thread &thread : threads) {
        // Also needed after a failed start, because destroying a joinable thread terminates the
        // process.
        thread.join();
    }
    return started;
}

bool run_in_processes(const CConcurrentMux &mux, CSharedMapping &shared)
{
    std::vector<pid_t> children;
    bool started = true;
    for (int i = 0; i < mux.outputs; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            run_worker(mux, shared.waiting(), shared.record(i));
            // Leaves without running exit handlers or flushing stdio buffers copied from the
            // parent, which could otherwise print their text twice.
            _exit(0);
        }
        if (child < 0) {
            shared.waiting().fetch_sub(mux.outputs - i);
            started = false;
            break;
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        // A signal can interrupt the wait, which is then simply repeated.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal may never have set its failed flag, so its exit status is
        // checked as well.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            started = false;
        }
    }
    return started;
}

} // namespace

CConcurrentRun run_concurrent_mux(const CConcurrentMux &mux)
{
    CSharedMapping shared(mux.outputs);
    const bool ran = mux.workers == EWorkers::threads ? run_in_threads(mux, shared)
                                                      : run_in_processes(mux, shared);
    if (!ran) {
        throw std::runtime_error("a concurrent output's worker could not run");
    }
    CConcurrentRun run;
    double first_start = 0.0;
    double last_end = 0.0;
    for (int i = 0; i < mux.outputs; ++i) {
        const CWorkerRecord &record = shared.record(i);
        if (record.failed) {
            throw std::runtime_error("a concurrent output failed");
        }
        // The first record seeds the minimum, as the initial 0.0 would otherwise always win.
        first_start = i == 0 ? record.start : std::min(first_start, record.start);
        last_end = std::max(last_end, record.end);
        run.mean_output_seconds += (record.end - record.start) / mux.outputs;
        run.cpu_seconds += record.cpu_seconds;
        run.voluntary_switches += static_cast<double>(record.voluntary_switches);
        run.involuntary_switches += static_cast<double>(record.involuntary_switches);
        run.minor_faults += static_cast<double>(record.minor_faults);
    }
    // Wall time from the earliest start to the latest end. Outputs running from 0 to 2 s and from
    // 1 to 4 s give 4 s here and a mean of 2.5 s, while CPU time, switches and faults are sums
    // over the workers.
    run.seconds = last_end - first_start;
    return run;
}

} // namespace bench
