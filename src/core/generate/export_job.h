// The export as a job: the program is generated and written on a worker from a copy of the
// drawing and the generators' inputs taken when the job was made; the document's last outputs
// and the Bin listing's counts are taken over on the user-interface thread afterwards.
#pragma once

#include <memory>
#include <string>

#include "base/jobs.h"
#include "document/doc.h"
#include "generate/export.h"
#include "base/ports.h"

namespace pv {

class QueuedUi;

class ExportJob : public Job {
public:
    // Made on the user-interface thread with the file already chosen.
    ExportJob(CDezavaduvuDoc& target, std::string path, Ui& ui);
    ~ExportJob() override;

    void run(JobProgress& progress) override;
    ExportResult result() const { return result_; }

protected:
    void adopt() override;

private:
    CDezavaduvuDoc& target_;
    Ui& ui_;
    std::string path_;
    ExportInputs inputs_;
    Workspace state_;  // the job's copy of the program state
    CDezavaduvuDoc work_;
    std::unique_ptr<QueuedUi> queued_;
    ExportResult result_ = ExportResult::Cancelled;
};

}  // namespace pv
