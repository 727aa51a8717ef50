// Import and export through a job: the same drawing and files as the direct commands, computed
// on a worker from the job's own copy of the program state while the user-interface thread keeps
// its own, the job's results taken back on adoption, and nothing changed by a cancelled job.
#include "base/jobs.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "base/drawing_state.h"
#include "base/runstate.h"
#include "core/app/app_env.h"
#include "document/commands.h"
#include "document/import.h"
#include "document/import_job.h"
#include "generate/export.h"
#include "platform/tasks/tasks.h"

namespace pv {
namespace {

const std::string kSample = PLOTVANE_SOURCE_DIR "/examples/sample.dxf";

// Runs each job on its own thread; the test decides when the result is adopted. A held runner
// starts the thread only at finish(), so that the user-interface thread can act between the
// making of the job and its run.
class ThreadRunner : public JobRunner {
public:
    void start(std::shared_ptr<Job> job) override {
        jobs.push_back(job);
        if (!held) launch(job);
    }
    void finish() {
        if (held)
            for (auto& j : jobs) launch(j);
        for (auto& t : threads) t.join();
        threads.clear();
        for (auto& j : jobs) j->complete();
        jobs.clear();
    }
    bool held = false;
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<tasks::Thread> threads;

private:
    void launch(const std::shared_ptr<Job>& job) {
        threads.emplace_back([job] { job->run(job->progress); });
    }
};

class Jobs : public test::AppEnvTest {};

TEST_F(Jobs, ImportOnAWorkerGivesTheDrawingOfTheDirectImport) {
    // The direct import, twice (the second adds to the first).
    std::string expected;
    int expectedGroups = 0;
    {
        Workspace ws;
        test::FakeUi ui(ws);
        Session s(ui, ws);
        ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
        ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
        expected = ws.drawing.docText;
        expectedGroups = ws.import.groupCount;
    }

    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ThreadRunner runner;
    app.setJobRunner(&runner);
    for (int round = 0; round < 2; ++round) {
        const std::string before = ws.drawing.docText;
        ASSERT_TRUE(app.openOrImport(kSample));
        EXPECT_TRUE(app.busy());
        // Meanwhile the user-interface thread sees the drawing as it was, refuses commands and
        // keeps painting.
        EXPECT_EQ(ws.drawing.docText, before);
        EXPECT_FALSE(app.run(kCmdFit));
        EXPECT_FALSE(app.commands().find(kCmdNew)->isEnabled());
        test::RecordingCanvas canvas;
        app.view().paint(canvas);
        runner.finish();
        EXPECT_FALSE(app.busy());
    }
    EXPECT_EQ(ws.drawing.docText, expected);
    EXPECT_EQ(ws.import.groupCount, expectedGroups);
    EXPECT_TRUE(app.run(kCmdFit));
}

TEST_F(Jobs, CancelledImportChangesNothing) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ASSERT_TRUE(app.openOrImport(kSample));  // at once: the default runner
    const std::string before = ws.drawing.docText;
    const int groups = ws.import.groupCount;

    ThreadRunner runner;
    app.setJobRunner(&runner);
    ASSERT_TRUE(app.openOrImport(kSample));
    runner.jobs[0]->progress.cancel();
    runner.finish();
    EXPECT_EQ(ws.drawing.docText, before);
    EXPECT_EQ(ws.import.groupCount, groups);
    EXPECT_FALSE(app.busy());
}

TEST_F(Jobs, CancelStopsTheReaderMidwayAndKeepsTheDrawing) {
    // Enough lines for the reader to report progress many times over.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000);
        dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + "\n";
    }
    const std::string large = config.file("large.dxf");
    test::writeFile(large, dxf + "0\nENDSEC\n0\nEOF\n");

    Workspace ws;
    test::FakeUi ui(ws);
    Session s(ui, ws);
    ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
    const std::string before = ws.drawing.docText;
    const int groups = ws.import.groupCount;
    const std::size_t messages = ui.messages.size();

    // The user cancels when the reader has reported twice: it hears so at once and stops.
    struct CancelAt : cad::ReadProgress {
        cad::ReadProgress* job = nullptr;
        JobProgress* progress = nullptr;
        int heard = 0;
        bool reached(std::size_t done, std::size_t total) override {
            if (++heard == 2) progress->cancel();
            return job->reached(done, total);
        }
    } user;
    auto job = std::make_shared<ImportJob>(
        s.viewDoc, large, ImportKind::Dxf, ui,
        [&](const std::string& path, double tolerance, cad::ImportReport& report) {
            user.job = report.progress;
            report.progress = &user;
            return readWithLibrary(path, tolerance, report);
        });
    user.progress = &job->progress;
    bool adopted = true;
    job->onFinished = [&](bool a) { adopted = a; };
    job->run(job->progress);
    EXPECT_EQ(user.heard, 2);
    EXPECT_GT(job->progress.percent(), 1);   // it did report how far it was
    EXPECT_LT(job->progress.percent(), 60);  // and never got to placing the figures
    job->complete();
    EXPECT_FALSE(adopted);
    EXPECT_EQ(ws.drawing.docText, before);
    EXPECT_EQ(ws.import.groupCount, groups);
    EXPECT_EQ(ui.messages.size(), messages);  // a cancelled import says nothing
}

TEST_F(Jobs, FailedImportKeepsTheDrawingAndReportsOnTheUserInterfaceThread) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ws.settings.chinese = false;
    ASSERT_TRUE(app.openOrImport(kSample));
    const std::string before = ws.drawing.docText;
    const std::string source = ws.drawing.sourcePath;
    test::writeFile(config.file("empty.dxf"), "0\nEOF\n");
    EXPECT_FALSE(app.openOrImport(config.file("empty.dxf")));
    EXPECT_EQ(ws.drawing.docText, before);
    EXPECT_EQ(ws.drawing.sourcePath, source);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text.rfind("The image is empty!", 0), 0u)
        << ui.messages.back().text;
}

TEST_F(Jobs, ExportOnAWorkerWritesTheFilesOfTheDirectExport) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ASSERT_TRUE(app.openOrImport(kSample));
    test::RecordingCanvas canvas;
    app.view().paint(canvas);
    ws.settings.binSet.clear();
    for (const char* name : {"direct.bas", "direct.csv"}) {
        ASSERT_EQ(
            exportToFile(app.session().viewDoc, config.file(name), exportInputsInForce(ws), ui),
            ExportResult::Written);
    }
    ws.exportState.lastExportKind.clear();

    ThreadRunner runner;
    app.setJobRunner(&runner);
    for (const char* kind : {"bas", "csv"}) {
        const std::string out = config.file(std::string("job.") + kind);
        ASSERT_TRUE(app.startExport(out));
        EXPECT_TRUE(app.busy());
        EXPECT_EQ(ws.exportState.lastExportKind, "");  // the worker's copy changes, not ours
        app.view().paint(canvas);
        runner.finish();
        EXPECT_FALSE(app.busy());
        EXPECT_EQ(ws.exportState.lastExportKind, kind);
        EXPECT_EQ(test::readFile(out), test::readFile(config.file(std::string("direct.") + kind)));
        ws.exportState.lastExportKind.clear();
    }
    EXPECT_FALSE(app.session().viewDoc.basicText.empty());
}

// The job reads and places the figures with the program state as it was when the job was made:
// a change the user-interface thread makes to its own values meanwhile does not reach the
// worker, and adoption takes the job's drawing back without undoing that change.
TEST_F(Jobs, ImportWorksOnItsOwnCopyOfTheProgramState) {
    const std::string plt = config.file("square.plt");
    test::writeFile(plt, "IN;SP1;PU0,0;PD4064,0,4064,2032,0,2032,0,0;PU;");
    struct Direct {
        DrawingState drawing;
        int groups = 0;
    };
    auto direct = [&](double plotUnit) {
        Workspace ws;
        ws.settings.plotUnit = plotUnit;
        test::FakeUi ui(ws);
        Session s(ui, ws);
        EXPECT_TRUE(importPath(s.viewDoc, plt, ui));
        return Direct{ws.drawing, ws.import.groupCount};
    };
    const Direct inInches = direct(1016), inUnits = direct(1);
    ASSERT_NE(inInches.drawing.docText, inUnits.drawing.docText);  // the unit matters

    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ASSERT_EQ(ws.settings.plotUnit, 1016);
    ThreadRunner runner;
    runner.held = true;
    app.setJobRunner(&runner);
    ASSERT_TRUE(app.openOrImport(plt));  // the unit dialog is cancelled: 1016 stays
    ws.settings.plotUnit = 1;            // after the job was made, before it runs
    EXPECT_TRUE(ws.drawing.docText.empty());
    runner.finish();

    EXPECT_EQ(ws.drawing.docText, inInches.drawing.docText);
    EXPECT_EQ(ws.drawing.sourceKind, inInches.drawing.sourceKind);
    EXPECT_EQ(ws.drawing.sourcePath, inInches.drawing.sourcePath);
    EXPECT_DOUBLE_EQ(ws.drawing.extents.maxX, inInches.drawing.extents.maxX);
    EXPECT_DOUBLE_EQ(ws.drawing.extents.maxY, inInches.drawing.extents.maxY);
    EXPECT_EQ(ws.import.groupCount, inInches.groups);
    EXPECT_EQ(ws.settings.plotUnit, 1);  // the user-interface thread's own value stays
}

// Likewise the export: the files are those of the settings and origin at the start, and the
// export's memory (the kind last written) comes back on adoption.
TEST_F(Jobs, ExportWorksOnItsOwnCopyOfTheProgramState) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    Workspace& ws = app.workspace();
    ASSERT_TRUE(app.openOrImport(kSample));
    ws.settings.binSet.clear();
    ws.settings.speedText = "10";
    const std::string direct = config.file("direct.bas"), job = config.file("job.bas");
    ASSERT_EQ(exportToFile(app.session().viewDoc, direct, exportInputsInForce(ws), ui),
              ExportResult::Written);
    ws.exportState.lastExportKind.clear();

    ThreadRunner runner;
    runner.held = true;
    app.setJobRunner(&runner);
    ASSERT_TRUE(app.startExport(job));
    ws.settings.speedText = "99";
    ws.settings.originSide = "2";
    ws.origin.originOffsetX = 7;
    ws.exportState.lastExportKind = "csv";
    runner.finish();
    ASSERT_FALSE(app.busy());

    EXPECT_EQ(test::readFile(job), test::readFile(direct));
    EXPECT_EQ(ws.exportState.lastExportKind, "bas");
    EXPECT_EQ(ws.settings.speedText, "99");
    EXPECT_EQ(ws.settings.originSide, "2");
    EXPECT_EQ(ws.origin.originOffsetX, 7);
    // The same change does alter an export made now.
    const std::string changed = config.file("changed.bas");
    ASSERT_EQ(exportToFile(app.session().viewDoc, changed, exportInputsInForce(ws), ui),
              ExportResult::Written);
    EXPECT_NE(test::readFile(changed), test::readFile(direct));
}

}  // namespace
}  // namespace pv
