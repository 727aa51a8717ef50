#include "app/jobs.h"

namespace pv {

namespace detail {
// Defined beside the accessors they redirect.
extern thread_local DrawingState* workerDrawing;
extern thread_local ImportState* workerImport;
extern thread_local Settings* workerSettings;
}  // namespace detail

WorkerState WorkerState::snapshot() {
    return {pv::drawing(), pv::importState(), pv::settings()};
}

WorkerScope::WorkerScope(WorkerState& state) {
    detail::workerDrawing = &state.drawing;
    detail::workerImport = &state.import;
    detail::workerSettings = &state.settings;
}

WorkerScope::~WorkerScope() {
    detail::workerDrawing = nullptr;
    detail::workerImport = nullptr;
    detail::workerSettings = nullptr;
}

}  // namespace pv
