#include "document/state.h"

namespace pv {

namespace detail {
// A worker's own copies while it runs a job (see app/jobs.h); null on every other thread.
thread_local DrawingState* workerDrawing = nullptr;
thread_local ImportState* workerImport = nullptr;
}  // namespace detail

DrawingState& drawing() {
    static DrawingState s;
    return detail::workerDrawing ? *detail::workerDrawing : s;
}

ImportState& importState() {
    static ImportState s;
    return detail::workerImport ? *detail::workerImport : s;
}

}  // namespace pv
