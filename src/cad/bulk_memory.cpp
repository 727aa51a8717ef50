#include "cad/bulk_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

}  // namespace cad
