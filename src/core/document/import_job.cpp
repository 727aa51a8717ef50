#include "document/import_job.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/queued_ui.h"

namespace pv {

ImportJob::ImportJob(CDezavaduvuDoc& target, std::string path, ImportKind kind, Ui& ui,
                     ImportReader reader)
    : target_(target),
      ui_(ui),
      path_(std::move(path)),
      kind_(kind),
      reader_(std::move(reader)),
      state_(target.ws),
      work_(state_),
      queued_(std::make_unique<QueuedUi>()) {
    queued_->speakWith(&state_.settings, &state_.texts);
    description = ui.say("正在加载...请稍后...", "Being loaded...Please later...");
    // An import that adds to the drawing starts from the groups imported so far.
    if (state_.import.groupCount != 0 && state_.drawing.sourceKind != "pvn" && target.importGroups)
        Plotvane_CopyChain(target.importGroups, work_.importGroups);
}

ImportJob::~ImportJob() = default;

namespace {

// Reading the file takes about this share of an import; placing the figures the rest.
constexpr int kReadPercent = 60;

// The reader's progress as the job's percent: reading the file is the first part of the import,
// from `from` to `to` percent. A cancelled job stops the reader.
class ReadPercent : public cad::ReadProgress {
public:
    ReadPercent(JobProgress& progress, int from, int to)
        : progress_(progress), from_(from), to_(to) {}
    bool reached(std::size_t done, std::size_t total) override {
        if (total > 0) {
            const double part =
                std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
            progress_.setPercent(from_ + static_cast<int>(part * (to_ - from_)));
        }
        return !progress_.cancelled();
    }

private:
    JobProgress& progress_;
    int from_, to_;
};

}  // namespace

void ImportJob::run(JobProgress& progress) {
    progress.setPercent(1);
    cad::ImportReport report;
    ReadPercent percent(progress, 1, kReadPercent);
    report.progress = &percent;
    const double tol = importTolerance(kind_);
    VectGroup* items = reader_ ? reader_(path_, tol, report) : readWithLibrary(path_, tol, report);
    report.progress = nullptr;
    if (progress.cancelled()) {
        Plotvane_DeleteChain(items);
        return;
    }
    progress.setPercent(kReadPercent);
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
        target_.ws.drawing = std::move(state_.drawing);
        target_.ws.import = state_.import;
    }
    queued_->replay(ui_);
}

}  // namespace pv
