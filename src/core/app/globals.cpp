#include "app/runstate.h"
#include "app/settings.h"

namespace pv {

namespace detail {
// A worker's own copy while it runs a job (see app/jobs.h); null on every other thread.
thread_local Settings* workerSettings = nullptr;
}  // namespace detail

Settings& settings() {
    static Settings s;
    return detail::workerSettings ? *detail::workerSettings : s;
}

RunState& runState() {
    static RunState s;
    return s;
}

}  // namespace pv
