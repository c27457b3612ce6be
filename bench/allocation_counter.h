// Counts the heap allocations of the whole process (the program, the loaded
// plug-in module and the libraries): operator new and the malloc family are
// replaced in this program and counted separately.
#ifndef MATROSKAENC_BENCH_ALLOCATION_COUNTER_H
#define MATROSKAENC_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

namespace bench {

struct CAllocationCount {
    uint64_t operator_new = 0; // every form of operator new and new[]
    uint64_t malloc = 0;       // malloc, calloc, realloc and the aligned forms
};

// The calls counted since the process started.
CAllocationCount allocation_count() noexcept;

// Whether malloc calls are counted (not in sanitizer builds, whose runtime
// owns malloc).
bool counts_malloc() noexcept;

} // namespace bench

#endif
