// Import through a job: the same drawing as the direct import, computed on a worker while the
// user-interface thread keeps its own state, and nothing changed by a cancelled job.
#include "app/jobs.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/runstate.h"
#include "core/app/app_env.h"
#include "document/commands.h"
#include "document/import.h"
#include "document/import_job.h"
#include "document/state.h"
#include "generate/export.h"
#include "platform/tasks/tasks.h"

namespace pv {
namespace {

const std::string kSample = PLOTVANE_SOURCE_DIR "/examples/sample.dxf";

// Runs each job on its own thread; the test decides when the result is adopted.
class ThreadRunner : public JobRunner {
public:
    void start(std::shared_ptr<Job> job) override {
        jobs.push_back(job);
        threads.emplace_back([job] { job->run(job->progress); });
    }
    void finish() {
        for (auto& t : threads) t.join();
        threads.clear();
        for (auto& j : jobs) j->complete();
        jobs.clear();
    }
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<tasks::Thread> threads;
};

class Jobs : public test::AppEnvTest {};

TEST_F(Jobs, ImportOnAWorkerGivesTheDrawingOfTheDirectImport) {
    // The direct import, twice (the second adds to the first).
    std::string expected;
    int expectedGroups = 0;
    {
        test::FakeUi ui;
        Session s(ui);
        ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
        ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
        expected = drawing().docText;
        expectedGroups = importState().groupCount;
    }
    test::resetGlobals();

    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    ThreadRunner runner;
    app.setJobRunner(&runner);
    for (int round = 0; round < 2; ++round) {
        const std::string before = drawing().docText;
        ASSERT_TRUE(app.openOrImport(kSample));
        EXPECT_TRUE(app.busy());
        // Meanwhile the user-interface thread sees the drawing as it was, refuses commands and
        // keeps painting.
        EXPECT_EQ(drawing().docText, before);
        EXPECT_FALSE(app.run(kCmdFit));
        EXPECT_FALSE(app.commands().find(kCmdNew)->isEnabled());
        test::RecordingCanvas canvas;
        app.view().paint(canvas);
        runner.finish();
        EXPECT_FALSE(app.busy());
    }
    EXPECT_EQ(drawing().docText, expected);
    EXPECT_EQ(importState().groupCount, expectedGroups);
    EXPECT_TRUE(app.run(kCmdFit));
}

TEST_F(Jobs, CancelledImportChangesNothing) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    ASSERT_TRUE(app.openOrImport(kSample));  // at once: the default runner
    const std::string before = drawing().docText;
    const int groups = importState().groupCount;

    ThreadRunner runner;
    app.setJobRunner(&runner);
    ASSERT_TRUE(app.openOrImport(kSample));
    runner.jobs[0]->progress.cancel();
    runner.finish();
    EXPECT_EQ(drawing().docText, before);
    EXPECT_EQ(importState().groupCount, groups);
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

    test::FakeUi ui;
    Session s(ui);
    ASSERT_TRUE(importPath(s.viewDoc, kSample, ui));
    const std::string before = drawing().docText;
    const int groups = importState().groupCount;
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
    EXPECT_EQ(drawing().docText, before);
    EXPECT_EQ(importState().groupCount, groups);
    EXPECT_EQ(ui.messages.size(), messages);  // a cancelled import says nothing
}

TEST_F(Jobs, FailedImportKeepsTheDrawingAndReportsOnTheUserInterfaceThread) {
    settings().chinese = false;
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    ASSERT_TRUE(app.openOrImport(kSample));
    const std::string before = drawing().docText;
    const std::string source = drawing().sourcePath;
    test::writeFile(config.file("empty.dxf"), "0\nEOF\n");
    EXPECT_FALSE(app.openOrImport(config.file("empty.dxf")));
    EXPECT_EQ(drawing().docText, before);
    EXPECT_EQ(drawing().sourcePath, source);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text.rfind("The image is empty!", 0), 0u)
        << ui.messages.back().text;
}

TEST_F(Jobs, ExportOnAWorkerWritesTheFilesOfTheDirectExport) {
    test::FakeUi ui;
    CDezavaduvuApp app(ui);
    ASSERT_TRUE(app.openOrImport(kSample));
    test::RecordingCanvas canvas;
    app.view().paint(canvas);  // the origin offsets of a painted view
    settings().binSet.clear();
    for (const char* name : {"direct.bas", "direct.csv"}) {
        ASSERT_EQ(
            exportToFile(app.session().viewDoc, config.file(name), pv::exportInputsInForce(), ui),
            ExportResult::Written);
    }
    exportState().lastExportKind.clear();

    ThreadRunner runner;
    app.setJobRunner(&runner);
    for (const char* kind : {"bas", "csv"}) {
        const std::string out = config.file(std::string("job.") + kind);
        ASSERT_TRUE(app.startExport(out));
        EXPECT_TRUE(app.busy());
        EXPECT_EQ(exportState().lastExportKind, "");  // the worker's copy changes, not ours
        app.view().paint(canvas);
        runner.finish();
        EXPECT_FALSE(app.busy());
        EXPECT_EQ(exportState().lastExportKind, kind);
        EXPECT_EQ(test::readFile(out), test::readFile(config.file(std::string("direct.") + kind)));
        exportState().lastExportKind.clear();
    }
    EXPECT_FALSE(app.session().viewDoc.basicText.empty());
}

}  // namespace
}  // namespace pv
