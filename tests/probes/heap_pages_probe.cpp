// Starts as the programs do (restartWithLargePages first) and prints what the test needs to see:
// whether the allocator runs with the setting, the environment the program goes on with, and its
// arguments.
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/heap_pages.h"

namespace {

// True when the heap grows in large steps, as the setting restartWithLargePages adds makes it:
// its first step then takes tens of megabytes where a few hundred kilobytes would do.
bool heapGrowsInLargeSteps() {
    void* p = std::malloc(1000);
    const bool large = mallinfo2().arena >= (std::size_t{32} << 20);
    std::free(p);
    return large;
}

const char* now(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "(unset)";
}

}  // namespace

int main(int argc, char** argv) {
    pv::restartWithLargePages(argv);
    std::printf("large heap steps %s\n", heapGrowsInLargeSteps() ? "yes" : "no");
    std::printf("now %s\n", now("GLIBC_TUNABLES"));
    std::printf("saved %s\n", now("PLOTVANE_SAVED_TUNABLES"));
    for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
    return 0;
}
