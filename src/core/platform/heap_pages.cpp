#include "platform/heap_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace pv {

namespace {

// Holds the user's own GLIBC_TUNABLES across the second start: "-" when there was none,
// otherwise "=" followed by its value.
constexpr const char* kSaved = "PLOTVANE_SAVED_TUNABLES";
constexpr const char* kTunables = "GLIBC_TUNABLES";
// Large pages for the heap, and the heap grown in steps of 64 MiB, so that the pages it hands
// out lie in whole large pages.
constexpr const char* kHeapSettings = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";

}  // namespace

void restartWithLargePages(char** argv) {
    if (const char* saved = std::getenv(kSaved)) {
        // The second start: the setting is in force; the environment goes back to the user's.
        if (saved[0] == '=')
            ::setenv(kTunables, saved + 1, 1);
        else
            ::unsetenv(kTunables);
        ::unsetenv(kSaved);
        return;
    }
    const char* own = std::getenv(kTunables);
    // A choice of the user's on the allocator's large pages or heap growth is kept.
    if (own &&
        (std::strstr(own, "glibc.malloc.hugetlb") || std::strstr(own, "glibc.malloc.top_pad")))
        return;
    if (!argv || !argv[0]) return;
    const std::string saved = own ? std::string("=") + own : std::string("-");
    const std::string tunables =
        own && *own ? std::string(own) + ":" + kHeapSettings : kHeapSettings;
    if (::setenv(kSaved, saved.c_str(), 1) != 0) return;
    if (::setenv(kTunables, tunables.c_str(), 1) == 0) ::execv("/proc/self/exe", argv);
    // Not started again: everything stays as it was.
    if (own)
        ::setenv(kTunables, own, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kSaved);
}

}  // namespace pv
