#include "cad/bulk_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace cad {

void prefault(void* p, std::size_t bytes) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    // Below a few pages the faults cost less than the calls.
    if (end <= begin || end - begin < 16 * page) return;
    void* const at = reinterpret_cast<void*>(begin);
    const std::size_t len = end - begin;
#ifdef MADV_HUGEPAGE
    ::madvise(at, len, MADV_HUGEPAGE);
#endif
    ::madvise(at, len, MADV_POPULATE_WRITE);
}

void preferLargePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

#if defined(__SANITIZE_ADDRESS__)
#define PLOTVANE_BULK_MAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOTVANE_BULK_MAP 0
#endif
#endif
#ifndef PLOTVANE_BULK_MAP
#define PLOTVANE_BULK_MAP 1
#endif

char* bulkAllocate(std::size_t bytes) {
#if PLOTVANE_BULK_MAP
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    prefault(p, bytes);
    return static_cast<char*>(p);
#else
    return new (std::nothrow) char[bytes];
#endif
}

void bulkFree(char* block, std::size_t bytes) {
    if (!block) return;
#if PLOTVANE_BULK_MAP
    ::munmap(block, bytes);
#else
    (void)bytes;
    delete[] block;
#endif
}

}  // namespace cad
