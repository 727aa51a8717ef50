#include "document/import_job.h"

#include <utility>
#include <vector>

#include "app/queued_ui.h"

namespace pv {

ImportJob::ImportJob(CDezavaduvuDoc& target, std::string path, ImportKind kind, Ui& ui,
                     ImportReader reader)
    : target_(target),
      ui_(ui),
      path_(std::move(path)),
      kind_(kind),
      reader_(std::move(reader)),
      state_(WorkerState::snapshot()),
      queued_(std::make_unique<QueuedUi>()) {
    description = say("正在加载...请稍后...", "Being loaded...Please later...");
    // An import that adds to the drawing starts from the groups imported so far.
    if (state_.import.groupCount != 0 && state_.drawing.sourceKind != "pvn" && target.importGroups)
        Plotvane_CopyChain(target.importGroups, work_.importGroups);
}

ImportJob::~ImportJob() = default;

void ImportJob::run(JobProgress& progress) {
    WorkerScope scope(state_);
    progress.setPercent(5);
    cad::ImportReport report;
    const double tol = importTolerance(kind_);
    VectGroup* items = reader_ ? reader_(path_, tol, report) : readWithLibrary(path_, tol, report);
    if (progress.cancelled()) {
        Plotvane_DeleteChain(items);
        return;
    }
    progress.setPercent(50);
    ok_ = importItems(work_, kind_, items, report, *queued_);
    progress.setPercent(100);
}

void ImportJob::adopt() {
    if (ok_) {
        std::swap(target_.graph, work_.graph);
        std::swap(target_.importGroups, work_.importGroups);
        std::swap(target_.orderCandidates, work_.orderCandidates);
        std::swap(target_.groups, work_.groups);
        std::swap(target_.text, work_.text);
        drawing() = std::move(state_.drawing);
        importState() = state_.import;
    }
    queued_->replay(ui_);
}

}  // namespace pv
