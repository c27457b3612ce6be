// Replacement operator new/delete and, outside sanitizer builds, a
// replacement malloc family: each forwards to glibc's allocator and counts
// the call.
#include "bench/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros, and Clang answers through __has_feature. That
// query sits in a nested #if because a preprocessor without __has_feature could not parse the call
// on the #elif line itself.
#define BENCH_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BENCH_COUNT_MALLOC 0
#endif
#endif
#ifndef BENCH_COUNT_MALLOC
#define BENCH_COUNT_MALLOC 1
#endif

namespace {

// Both counters are constant-initialised, so calls made by static constructors before main are
// counted and not wiped by a later initialisation.
std::atomic<uint64_t> g_operator_new_calls{0};
std::atomic<uint64_t> g_malloc_calls{0};

} // namespace

#if BENCH_COUNT_MALLOC
extern "C" {
// glibc's own entry points. The replacements below must forward to these, since calling malloc
// from malloc would recurse without end.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

// Bypasses the counting malloc, so an operator new adds to its own counter only. The two counts
// stay disjoint and can be summed.
void *raw_allocate(size_t size) noexcept
{
    return __libc_malloc(size);
}
void *raw_allocate_aligned(size_t alignment, size_t size) noexcept
{
    return __libc_memalign(alignment, size);
}
void raw_free(void *pointer) noexcept
{
    __libc_free(pointer);
}

} // namespace

extern "C" void *malloc(size_t size)
{
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    // One call counts once, whether the block is resized in place, moved or newly allocated.
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

extern "C" void *memalign(size_t alignment, size_t size)
{
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}

extern "C" void *aligned_alloc(size_t alignment, size_t size)
{
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void **result, size_t alignment, size_t size)
{
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    // POSIX wants a power of two that is a multiple of the pointer size. With 8-byte pointers, 16
    // passes (16 & 15 is 0), 24 fails (24 & 23 is 16), and 0 and 4 fail the size test. A rejected
    // call has already been counted.
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void *pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) {
        // Failure is reported by the return value, and *result keeps its old value.
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}

extern "C" void free(void *pointer)
{
    // Frees are not counted, as the figures are about allocations.
    __libc_free(pointer);
}
#else
namespace {

void *raw_allocate(size_t size) noexcept
{
    return std::malloc(size);
}
void *raw_allocate_aligned(size_t alignment, size_t size) noexcept
{
    void *pointer = nullptr;
    // posix_memalign refuses alignments below the pointer size, but counted_new comes here only
    // for those above the default new alignment.
    return posix_memalign(&pointer, alignment, size) == 0 ? pointer : nullptr;
}
void raw_free(void *pointer) noexcept
{
    std::free(pointer);
}

} // namespace
#endif

namespace {

// operator new's contract: retry through the new-handler, then throw.
void *counted_new(size_t size, size_t alignment)
{
    // Counted before the loop, so retries through the new-handler do not count the same request
    // again.
    g_operator_new_calls.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) {
        // malloc(0) may return null, which the loop would take for exhausted memory, while
        // operator new must return a non-null pointer even for zero bytes.
        size = 1;
    }
    for (;;) {
        void *pointer = alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
                            ? raw_allocate(size)
                            : raw_allocate_aligned(alignment, size);
        if (pointer != nullptr) {
            return pointer;
        }
        // Fetched anew on each pass, because a handler may install another one or remove itself.
        // The loop ends with memory, with no handler left, or with the handler throwing or ending
        // the process.
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void *counted_new_nothrow(size_t size, size_t alignment) noexcept
{
    try {
        return counted_new(size, alignment);
    } catch (...) {
        // Covers bad_alloc and whatever the new-handler throws; an exception leaving this noexcept
        // function would terminate the process.
        return nullptr;
    }
}

constexpr size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

} // namespace

void *operator new(size_t size)
{
    return counted_new(size, kDefaultAlignment);
}
void *operator new[](size_t size)
{
    return counted_new(size, kDefaultAlignment);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return counted_new_nothrow(size, kDefaultAlignment);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return counted_new_nothrow(size, kDefaultAlignment);
}
void *operator new(size_t size, std::align_val_t alignment)
{
    return counted_new(size, static_cast<size_t>(alignment));
}
void *operator new[](size_t size, std::align_val_t alignment)
{
    return counted_new(size, static_cast<size_t>(alignment));
}
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return counted_new_nothrow(size, static_cast<size_t>(alignment));
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return counted_new_nothrow(size, static_cast<size_t>(alignment));
}

void operator delete(void *pointer) noexcept
{
    // One release path serves every form of delete, since free also accepts blocks from the
    // aligned allocators. The size and alignment arguments are therefore ignored.
    raw_free(pointer);
}
void operator delete[](void *pointer) noexcept
{
    raw_free(pointer);
}
void operator delete(void *pointer, size_t) noexcept
{
    raw_free(pointer);
}
void operator delete[](void *pointer, size_t) noexcept
{
    raw_free(pointer);
}
void operator delete(void *pointer, const std::nothrow_t &) noexcept
{
    raw_free(pointer);
}
void operator delete[](void *pointer, const std::nothrow_t &) noexcept
{
    raw_free(pointer);
}
void operator delete(void *pointer, std::align_val_t) noexcept
{
    raw_free(pointer);
}
void operator delete[](void *pointer, std::align_val_t) noexcept
{
    raw_free(pointer);
}
void operator delete(void *pointer, size_t, std::align_val_t) noexcept
{
    raw_free(pointer);
}
void operator delete[](void *pointer, size_t, std::align_val_t) noexcept
{
    raw_free(pointer);
}
void operator delete(void *pointer, std::align_val_t, const std::nothrow_t &) noexcept
{
    raw_free(pointer);
}
void operator delete[](void *pointer, std::align_val_t, const std::nothrow_t &) noexcept
{
    raw_free(pointer);
}

namespace bench {

CAllocationCount allocation_count() noexcept
{
    CAllocationCount count;
    // The two loads are separate, so with other threads allocating the pair is not one exact
    // instant. Callers take the difference of two results around the work they measure.
    count.operator_new = g_operator_new_calls.load(std::memory_order_relaxed);
    count.malloc = g_malloc_calls.load(std::memory_order_relaxed);
    return count;
}

bool counts_malloc() noexcept
{
    return BENCH_COUNT_MALLOC != 0;
}

} // namespace bench
