// How busy the rest of the machine was while a case ran: the CPU time
// every process spent (from /proc/stat) less this process's own and its
// reaped children's, per second of the case, that is the number of CPUs
// others kept busy on average; and the time the hypervisor took from this
// machine's CPUs (steal), likewise.
#ifndef MATROSKAENC_BENCH_MACHINE_LOAD_H
#define MATROSKAENC_BENCH_MACHINE_LOAD_H

namespace bench {

class CMachineLoad {
  public:
    // Starts counting.
    CMachineLoad();

    // Since the start: CPUs kept busy by other processes, and CPUs' worth
    // of steal; -1 where /proc/stat cannot be read.
    double others_busy_cpus() const;
    double steal_cpus() const;

  private:
    struct CSample {
        double busy_seconds = -1.0;  // all processes, user and system
        double steal_seconds = -1.0; // taken by the hypervisor
        double own_seconds = 0.0;    // this process and its reaped children
        double when = 0.0;
    };
    static CSample sample();
    CSample start_;
};

} // namespace bench

#endif
