#include "cad/bulk_memory.h"

#include "cad/sanitizer.h"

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

// Blocks are mapped, aligned on a large page, except under the sanitizer (sanitizer.h); the
// record pools take their chunks from them on the same condition.
#define PLOTVANE_BULK_MAP (!PLOTVANE_ADDRESS_SANITIZER)

#if PLOTVANE_BULK_MAP
namespace {

constexpr std::size_t kLarge = std::size_t{1} << 21;

// The length of the mapping behind a block of `bytes`: whole large pages.
std::size_t mappedLength(std::size_t bytes) {
    return (bytes + kLarge - 1) & ~(kLarge - 1);
}

}  // namespace
#endif

char* bulkAllocate(std::size_t bytes, bool fill) {
#if PLOTVANE_BULK_MAP
    if (bytes == 0 || bytes > (std::size_t{1} << 46)) return nullptr;
    // Mapped a large page longer than needed and cut to start on a large page, so that every
    // large page of the block is a whole one.
    const std::size_t length = mappedLength(bytes);
    void* p = ::mmap(nullptr, length + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t at = (raw + kLarge - 1) & ~(std::uintptr_t{kLarge} - 1);
    if (at > raw) ::munmap(p, at - raw);
    if (const std::size_t tail = raw + length + kLarge - (at + length))
        ::munmap(reinterpret_cast<void*>(at + length), tail);
    char* block = reinterpret_cast<char*>(at);
    if (fill) prefault(block, bytes);
    return block;
#else
    (void)fill;
    return new (std::nothrow) char[bytes];
#endif
}

void bulkFree(char* block, std::size_t bytes) {
    if (!block) return;
#if PLOTVANE_BULK_MAP
    ::munmap(block, mappedLength(bytes));
#else
    (void)bytes;
    delete[] block;
#endif
}

void bulkToRecords(char* block, std::size_t bytes) {
    if (!block) return;
#if PLOTVANE_BULK_MAP
    const std::size_t length = mappedLength(bytes);
    // Only the large pages the block filled are worth keeping; a page it never reached is
    // given back.
    const std::size_t filled = bytes & ~(kLarge - 1);
    std::size_t kept = 0;
    for (; kept < filled; kept += kLarge)
        if (!detail::takeRecordRoom(block + kept)) break;
    if (kept < length) ::munmap(block + kept, length - kept);
#else
    bulkFree(block, bytes);
#endif
}

void bulkRecordsDone() {
#if PLOTVANE_BULK_MAP
    detail::dropRecordRoom([](char* page) { ::munmap(page, kLarge); });
#endif
}

}  // namespace cad
