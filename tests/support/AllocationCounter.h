#pragma once
// Counts every heap allocation of the program that includes this header (in exactly one of its
// sources): malloc and its kin are defined here in front of the C library's own, which they call.
// The libraries the program loads find these first, so FFmpeg's, Qt's and the engine's allocations
// are counted too. A count for the whole process and one for the calling thread. Under a
// sanitizer, which brings its own allocator, nothing is counted (kAllocationsCounted is false).
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELKO_COUNT_ALLOCATIONS 0
#else
#define PELKO_COUNT_ALLOCATIONS 1
#endif

namespace pelko::test {

inline constexpr bool kAllocationsCounted = PELKO_COUNT_ALLOCATIONS;
inline std::atomic<uint64_t> g_processAllocations{0};
inline thread_local uint64_t t_threadAllocations = 0;

// Heap allocations since the process started: all threads, and the calling thread's own.
inline uint64_t processAllocations()
{
    return g_processAllocations.load(std::memory_order_relaxed);
}
inline uint64_t threadAllocations()
{
    return t_threadAllocations;
}

inline void countAllocation()
{
    g_processAllocations.fetch_add(1, std::memory_order_relaxed);
    ++t_threadAllocations;
}

} // namespace pelko::test

#if PELKO_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept
{
    pelko::test::countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    pelko::test::countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept
{
    pelko::test::countAllocation();
    return __libc_realloc(block, size);
}

void free(void* block) noexcept
{
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    pelko::test::countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    pelko::test::countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    pelko::test::countAllocation();
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}
}
#endif
