// The import as a job: the file is read and converted on a worker into a private copy of the
// drawing, and the user-interface thread takes the result over when it is done. Until then the
// view keeps showing the drawing as it was; a cancelled import leaves it untouched.
#pragma once

#include <memory>
#include <string>

#include "base/jobs.h"
#include "base/workspace.h"
#include "document/doc.h"
#include "document/import.h"
#include "base/ports.h"

namespace pv {

class QueuedUi;

class ImportJob : public Job {
public:
    // Made on the user-interface thread: takes a copy of the program state and, for an import
    // that adds to the drawing, of the drawing's imported groups. `target` is the view's
    // document, which adopt() updates; `ui` hears the import's messages then.
    ImportJob(CDezavaduvuDoc& target, std::string path, ImportKind kind, Ui& ui,
              ImportReader reader = {});
    ~ImportJob() override;

    void run(JobProgress& progress) override;
    bool succeeded() const { return ok_; }

protected:
    void adopt() override;

private:
    CDezavaduvuDoc& target_;
    Ui& ui_;
    std::string path_;
    ImportKind kind_;
    ImportReader reader_;
    Workspace state_;  // the job's copy of the program state: the import works on it
    CDezavaduvuDoc work_;
    std::unique_ptr<QueuedUi> queued_;
    bool ok_ = false;
};

}  // namespace pv
