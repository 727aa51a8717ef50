#include "generate/export_job.h"

#include <algorithm>
#include <utility>

#include "base/queued_ui.h"

namespace pv {

ExportJob::ExportJob(CDezavaduvuDoc& target, std::string path, Ui& ui)
    : target_(target),
      ui_(ui),
      path_(std::move(path)),
      inputs_(exportInputsInForce(target.ws)),
      state_(target.ws),
      work_(state_),
      queued_(std::make_unique<QueuedUi>()) {
    queued_->speakWith(&state_.settings, &state_.texts);
    description = ui.say("正在导出...请稍后...", "Exporting...Please wait...");
    // The generators walk the drawing's rings (moving their cursors as they go): the worker gets
    // its own copy, so that the view can keep painting the original meanwhile.
    if (target.groups) Plotvane_CopyChain(target.groups, work_.groups);
}

ExportJob::~ExportJob() = default;

void ExportJob::run(JobProgress& progress) {
    progress.setPercent(5);
    // The generators report the part of the figures written; the file is written after them.
    GenerateProgress report = [&progress](double f) {
        progress.setPercent(5 + static_cast<int>(std::clamp(f, 0.0, 1.0) * 90));
    };
    inputs_.basic.progress = report;
    inputs_.bin.progress = report;
    result_ = exportToFile(work_, path_, inputs_, *queued_);
    inputs_.basic.progress = {};
    inputs_.bin.progress = {};
    progress.setPercent(100);
}

void ExportJob::adopt() {
    target_.basicText = std::move(work_.basicText);
    target_.binText = std::move(work_.binText);
    target_.csvText = std::move(work_.csvText);
    target_.binData = std::move(work_.binData);
    target_.ws.binFormat = state_.binFormat;
    target_.ws.exportState = state_.exportState;
    queued_->replay(ui_);
}

}  // namespace pv
