/*
 * Gives a worker thread its own copies of the program state. snapshot() copies the six states as
 * the accessors return them, and a WorkerScope points this thread's redirect pointers at such a
 * copy for its lifetime, so that on this thread the accessors read the copy and not the shared
 * objects.
 */
#include "app/jobs.h"

namespace pv {

namespace detail {
// Defined beside the accessors they redirect.
extern thread_local DrawingState* workerDrawing;
extern thread_local ImportState* workerImport;
extern thread_local Settings* workerSettings;
extern thread_local OriginState* workerOrigin;
extern thread_local BinFormatState* workerBinFormat;
extern thread_local ExportState* workerExport;
}  // namespace detail

// Reads through the accessors, so on a thread already inside a WorkerScope it copies that worker's
// copies.
WorkerState WorkerState::snapshot() {
    return {pv::drawing(), pv::importState(), pv::settings(),
            pv::origin(),  pv::binFormat(),   pv::exportState()};
}

// Only the calling thread is redirected, and `state` must outlive the scope.
WorkerScope::WorkerScope(WorkerState& state) {
    detail::workerDrawing = &state.drawing;
    detail::workerImport = &state.import;
    detail::workerSettings = &state.settings;
    detail::workerOrigin = &state.origin;
    detail::workerBinFormat = &state.binFormat;
    detail::workerExport = &state.exportState;
}

// Clears rather than restores, so nested scopes on one thread would not bring back the outer copy.
WorkerScope::~WorkerScope() {
    detail::workerDrawing = nullptr;
    detail::workerImport = nullptr;
    detail::workerSettings = nullptr;
    detail::workerOrigin = nullptr;
    detail::workerBinFormat = nullptr;
    detail::workerExport = nullptr;
}

}  // namespace pv
