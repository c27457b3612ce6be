/*
 * Works out how many CPUs other processes and the hypervisor used over a span of time. The
 * constructor samples running totals; each query takes a fresh sample and divides the difference
 * by the time elapsed, so an object can be asked repeatedly and each answer covers the whole span
 * since construction. Totals that could not be read stay at -1, and the query then answers -1.
 */
#include "bench/machine_load.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/measure.h"

namespace bench {

namespace {

double seconds_of(const timeval &time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double own_cpu_seconds()
{
    double seconds = 0.0;
    // RUSAGE_CHILDREN covers children already waited for; one still running counts among the
    // others until then.
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        if (getrusage(who, &usage) == 0) {
            seconds += seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
        }
    }
    return seconds;
}

} // namespace

CMachineLoad::CMachineLoad() : start_(sample()) {}

CMachineLoad::CSample CMachineLoad::sample()
{
    CSample now;
    now.own_seconds = own_cpu_seconds();
    now.when = seconds_now();
    FILE *file = std::fopen("/proc/stat", "r");
    if (file == nullptr) {
        return now;
    }
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                       steal = 0;
    const int read = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                                 &system, &idle, &iowait, &irq, &softirq, &steal);
    std::fclose(file);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (read == 8 && tick > 0) {
        // Idle and iowait are left out as time not worked. At 100 ticks a second, 250 ticks are
        // 2.5 seconds.
        now.busy_seconds = static_cast<double>(user + nice + system + irq + softirq) / tick;
        now.steal_seconds = static_cast<double>(steal) / tick;
    }
    return now;
}

double CMachineLoad::others_busy_cpus() const
{
    const CSample now = sample();
    if (now.busy_seconds < 0 || start_.busy_seconds < 0 || now.when <= start_.when) {
        return -1.0;
    }
    const double others =
        (now.busy_seconds - start_.busy_seconds) - (now.own_seconds - start_.own_seconds);
    // The two clocks differ in precision, so a tiny negative difference becomes 0. With 6 s busy,
    // 2 s own and 2 s elapsed the answer is 2.
    return (others > 0 ? others : 0.0) / (now.when - start_.when);
}

double CMachineLoad::steal_cpus() const
{
    const CSample now = sample();
    if (now.steal_seconds < 0 || start_.steal_seconds < 0 || now.when <= start_.when) {
        return -1.0;
    }
    return (now.steal_seconds - start_.steal_seconds) / (now.when - start_.when);
}

} // namespace bench
