// allocations.cpp -- counting operator new and the C heap for the whole benchmark process
//
// malloc and friends are interposed here and passed on to glibc's own entry points; operator new
// is counted on its own and then goes through the counted malloc as well. A sanitizer build keeps
// the sanitizer's own malloc and counts operator new only.
#include "bench/allocations.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define TARVENNA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVENNA_ASAN 1
#endif
#endif

namespace {
std::atomic<uint64_t> newCount{0};
std::atomic<uint64_t> mallocCount{0};

void* allocate(size_t size) {
    newCount.fetch_add(1, std::memory_order_relaxed);
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}
}  // namespace

uint64_t newCalls() { return newCount.load(std::memory_order_relaxed); }
uint64_t mallocCalls() { return mallocCount.load(std::memory_order_relaxed); }

#if defined(TARVENNA_ASAN)
bool countsMalloc() { return false; }
#else
bool countsMalloc() { return true; }

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(memory, size);
}
void* memalign(size_t alignment, size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** memory, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *memory = block;
    return 0;
}
}
#endif

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    newCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
