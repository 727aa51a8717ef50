/*
 * Exercises Session's document commands in a temporary folder: open, Save, Save As, the save
 * dialog, New, Exit, closing the frame and Redraw. FakeUi records messages, dialogs, titles and
 * status texts, and it replays queued answers and file names. Each test queues what the user would
 * answer, then checks the Workspace, the session's document path and recent list, and the files on
 * disk. Commands that may discard changes ask "Whether to save?" only when the drawing's text
 * differs from its saved text, which modify arranges.
 */
#include "document/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "document/import.h"
#include "generate/binformat.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::fileExists;
using test::readFile;
using test::writeFile;

// One group holding one circle, with no line end after its last line. This lets tests tell a
// byte-for-byte save from one that adds CR LF.
const std::string kDrawing =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 5.00, 0.00\r\n RADIUS 5.00\r\n"
    " CLOCKWISE 0";

class DocumentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ws.settings.chinese = false;
        // Exit writes the settings store: keep it inside the test's folder.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) oldConfig_ = old;
        hadConfig_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    }
    void TearDown() override {
        if (hadConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // This is where the settings store lands under the redirected config folder. The Exit tests
    // check that it appears only when leaving goes ahead.
    std::string settingsFile() const { return dir.file("config/Dezavaduvu/registry.ini"); }
    void modify(const std::string& text = kDrawing) {
        ws.drawing.docText = text;
        // docText differing from savedText marks the drawing as modified, so New, Open and Exit
        // ask before discarding it.
        ws.drawing.savedText = "something else";
    }

    test::TempDir dir;
    Workspace ws;
    test::FakeUi ui{ws};
    Session session{ui, ws};

private:
    std::string oldConfig_;
    bool hadConfig_ = false;
};

TEST_F(DocumentCommands, OpenReadsLinesWithCrLfAndAdoptsTheFile) {
    // LF lines, CR LF lines and a last line without a line end all come out as CR LF lines.
    writeFile(dir.file("a.pvn"),
              "[FILE]\n[COVERAGE]\r\n NUM 0\n[CIRC]\r\n CENTER 5, 0\r\n RADIUS 5\n CLOCKWISE 1");
    // Non-zero import values show that an open resets them to 0.
    ws.import.orderX = 3;
    ws.import.groupNumber = 2;
    ASSERT_TRUE(session.openFile(dir.file("a.pvn")));
    const std::string crlf =
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 5, 0\r\n RADIUS 5\r\n CLOCKWISE 1\r\n";
    EXPECT_EQ(ws.drawing.docText, crlf);
    EXPECT_EQ(ws.drawing.savedText, crlf);
    EXPECT_EQ(session.frameDoc.text, crlf);
    EXPECT_EQ(ws.drawing.sourceKind, "pvn");
    EXPECT_EQ(ws.drawing.sourcePath, dir.file("a.pvn"));
    EXPECT_TRUE(ws.run.redrawEnabled);
    EXPECT_EQ(ws.import.orderX, 0);
    EXPECT_EQ(ws.import.groupNumber, 0);
    EXPECT_EQ(ws.import.groupCount, 1) << "the Redraw read the text into the view's document";
    EXPECT_EQ(session.viewDoc.groups->vects->type, VECT_CIRC);
    EXPECT_EQ(session.viewDoc.groups->vects->clockwise, 1);
    EXPECT_EQ(ui.statusHistory.front(), "Being loaded...Please later...");
    EXPECT_TRUE(ui.messages.empty()) << "an unmodified drawing is not asked about";
    EXPECT_EQ(session.documentPath, dir.file("a.pvn"));
    EXPECT_EQ(ui.title(), "a.pvn");
    EXPECT_GE(ui.repaints, 1);

    // The recent-file list keeps four, most recent first, without doubles.
    for (const char* n : {"b.pvn", "c.pvn", "d.pvn", "e.pvn", "c.pvn"}) {
        writeFile(dir.file(n), kDrawing);
        ASSERT_TRUE(session.openFile(dir.file(n)));
    }
    EXPECT_EQ(session.recentFiles,
              (std::vector<std::string>{dir.file("c.pvn"), dir.file("e.pvn"), dir.file("d.pvn"),
                                        dir.file("b.pvn")}));
}

TEST_F(DocumentCommands, RefusedOpenAdoptsNothing) {
    writeFile(dir.file("a.pvn"), kDrawing);
    ASSERT_TRUE(session.openFile(dir.file("a.pvn")));
    const auto recent = session.recentFiles;
    const std::string text = ws.drawing.docText;

    // b.PVN is refused although its content is valid, so the extension test is case-sensitive.
    // c.txt fails on its extension, and none.pvn fails because it does not exist.
    writeFile(dir.file("b.PVN"), kDrawing);
    writeFile(dir.file("c.txt"), kDrawing);
    for (const std::string& name : {dir.file("b.PVN"), dir.file("c.txt"), dir.file("none.pvn")}) {
        SCOPED_TRACE(name);
        // Clearing the records each round lets the test assert exactly one message and no title
        // change for this name alone.
        ui.messages.clear();
        ui.titles.clear();
        EXPECT_FALSE(session.openFile(name));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Failed to open file");
        EXPECT_TRUE(ui.titles.empty());
        EXPECT_EQ(session.documentPath, dir.file("a.pvn"));
        EXPECT_EQ(session.recentFiles, recent);
        EXPECT_EQ(ws.drawing.docText, text);
    }
    ws.settings.chinese = true;
    EXPECT_FALSE(session.openFile(dir.file("c.txt")));
    EXPECT_EQ(ui.messages.back().text, "打开文件失败");
}

// A pipe or a folder where a drawing is expected is refused at once, by the open and by the
// import alike (before the PLT unit dialog), and the drawing stays as it was. Reading a pipe
// would wait for a writer that never comes.
TEST_F(DocumentCommands, OpenAndImportRefuseAPipeOrAFolder) {
    writeFile(dir.file("a.pvn"), kDrawing);
    ASSERT_TRUE(session.openFile(dir.file("a.pvn")));
    const std::string text = ws.drawing.docText;
    for (const char* name : {"pipe.pvn", "pipe.dxf", "pipe.plt", "pipe.ai"})
        ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.pvn").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.dxf").c_str(), 0700), 0);
    for (const char* name :
         {"pipe.pvn", "folder.pvn", "pipe.dxf", "pipe.plt", "pipe.ai", "folder.dxf"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ui.messages.clear();
        ui.dialogNames.clear();
        // Names ending in .pvn go through openFile and the others through importPath. Both must
        // report the path with "not a regular file" and open no dialog.
        const bool opened = std::string(name).ends_with(".pvn");
        EXPECT_FALSE(opened ? session.openFile(path) : importPath(session.viewDoc, path, ui));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Failed to open file\n" + path + ": not a regular file");
        EXPECT_TRUE(ui.dialogNames.empty());
        EXPECT_EQ(session.documentPath, dir.file("a.pvn"));
        EXPECT_EQ(ws.drawing.docText, text);
    }
}

TEST_F(DocumentCommands, OpenOfABadDrawingLeavesAnUntitledEmptyDocument) {
    writeFile(dir.file("a.pvn"), kDrawing);
    ASSERT_TRUE(session.openFile(dir.file("a.pvn")));
    // The file holds [FILE] but no [COVERAGE] section, so the read fails after the earlier drawing
    // was already dropped.
    writeFile(dir.file("bad.pvn"), "[FILE]\r\n");
    EXPECT_FALSE(session.openFile(dir.file("bad.pvn")));
    EXPECT_EQ(ui.messages.back().text, "File content error!\nno [COVERAGE] section");
    EXPECT_EQ(ws.drawing.docText, "");
    // The failed open leaves an untitled empty document and keeps bad.pvn out of the recent list.
    // The title is the untitled name even with English settings.
    EXPECT_EQ(ui.title(), "无标题");
    EXPECT_EQ(session.documentPath, "");
    EXPECT_EQ(session.recentFiles, std::vector<std::string>{dir.file("a.pvn")});
    // Saving now cannot wipe the bad file.
    ui.files.push_back(dir.file("bad.pvn"));
    EXPECT_FALSE(session.save());
    EXPECT_EQ(readFile(dir.file("bad.pvn")), "[FILE]\r\n");
}

TEST_F(DocumentCommands, OpenAsksToSaveAModifiedDrawingWithYesAndNo) {
    writeFile(dir.file("a.pvn"), kDrawing);
    // Open asks with Yes and No only, and every branch ends with a.pvn open. A nullopt file stands
    // for a cancelled save dialog.
    struct Branch {
        Answer answer;
        std::optional<std::string> file;
        bool saved;
    } branches[] = {
        {Answer::No, std::nullopt, false},
        {Answer::Yes, std::nullopt, false},  // a cancelled save dialog does not stop the Open
        {Answer::Yes, dir.file("kept.pvn"), true},
    };
    for (const Branch& b : branches) {
        modify("[FILE]\nchanged");
        ui.messages.clear();
        ui.answers = {b.answer};
        ui.files = {b.file};
        EXPECT_TRUE(session.openFile(dir.file("a.pvn")));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].text, "Whether to save?");
        EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
        EXPECT_EQ(ws.drawing.docText, kDrawing + "\r\n");
        if (b.saved) {
            // The LF in the modified text is written as CR LF, and a final line end is added.
            EXPECT_EQ(readFile(dir.file("kept.pvn")), "[FILE]\r\nchanged\r\n");
        }
    }
}

TEST_F(DocumentCommands, SaveDialogOfThePrompts) {
    modify("[FILE]\r\nA\nB");
    ui.files.push_back(dir.file("out.pvn"));
    // The dialog proposes "pvn1" with extension pvn and asks before overwriting.
    EXPECT_TRUE(session.runSaveDialog());
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    const FileDialog& d = ui.fileDialogs[0];
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.filter, "Pvn File(*.pvn)|*.pvn|All Files(*.*)|*.*");
    EXPECT_EQ(d.defaultExt, "pvn");
    EXPECT_EQ(d.proposedName, "pvn1");
    EXPECT_TRUE(d.overwritePrompt);
    // runSaveDialog writes LF as CR LF and leaves an existing CR LF alone. Unlike save, it does
    // not update savedText.
    EXPECT_EQ(readFile(dir.file("out.pvn")), "[FILE]\r\nA\r\nB\r\n") << "never CR CR LF";
    EXPECT_EQ(ws.drawing.savedText, "something else");

    ws.settings.chinese = true;
    // No file is queued, so the dialog counts as cancelled and nothing is written. Under Chinese
    // settings, only the all-files part of the filter changes.
    EXPECT_FALSE(session.runSaveDialog());
    EXPECT_EQ(ui.fileDialogs.back().filter, "Pvn File(*.pvn)|*.pvn|所有文件(*.*)|*.*");
}

TEST_F(DocumentCommands, SaveWritesTheTextAndNeverAnEmptyDrawing) {
    // Empty drawing: Save As leaves an existing target as it was and creates no new one.
    writeFile(dir.file("old.pvn"), kDrawing);
    // Both targets get the same refusal: old.pvn keeps its content, and new.pvn is not created.
    for (const std::string& target : {dir.file("old.pvn"), dir.file("new.pvn")}) {
        ui.files.push_back(target);
        EXPECT_FALSE(session.saveAs());
        EXPECT_EQ(ui.messages.back().text, "No content, save failed!");
    }
    EXPECT_EQ(readFile(dir.file("old.pvn")), kDrawing);
    EXPECT_FALSE(fileExists(dir.file("new.pvn")));
    EXPECT_EQ(session.documentPath, "");

    // Save without a path goes through Save As; a cancelled dialog writes nothing.
    modify();
    // Nothing is queued for the dialog, so the Save As that save opens is cancelled. The proposed
    // name is the untitled name with .pvn.
    EXPECT_FALSE(session.save());
    EXPECT_EQ(ui.fileDialogs.back().proposedName, "无标题.pvn");
    EXPECT_EQ(ui.fileDialogs.back().defaultExt, "pvn");
    ui.files.push_back(dir.file("new.pvn"));
    ASSERT_TRUE(session.save());
    EXPECT_EQ(readFile(dir.file("new.pvn")), kDrawing) << "byte for byte, no line end added";
    EXPECT_EQ(ws.drawing.savedText, kDrawing);
    EXPECT_EQ(session.documentPath, dir.file("new.pvn"));
    EXPECT_EQ(ui.title(), "new.pvn");

    // Save with a path writes there without asking; an empty drawing keeps the file.
    ws.drawing.docText = kDrawing + "\r\n";
    const auto dialogs = ui.fileDialogs.size();
    ASSERT_TRUE(session.save());
    EXPECT_EQ(ui.fileDialogs.size(), dialogs);
    EXPECT_EQ(readFile(dir.file("new.pvn")), kDrawing + "\r\n");
    ws.drawing.docText.clear();
    // The cleared text makes the drawing empty, so save refuses and the file keeps its previous
    // content.
    EXPECT_FALSE(session.save());
    EXPECT_EQ(readFile(dir.file("new.pvn")), kDrawing + "\r\n");

    // A file that cannot be written is reported and changes nothing.
    ws.drawing.docText = kDrawing;
    ws.drawing.savedText.clear();
    // The folder missing does not exist, so the write fails. The message appears, and savedText
    // and the adopted path stay as they were.
    ui.files.push_back(dir.file("missing/x.pvn"));
    EXPECT_FALSE(session.saveAs());
    EXPECT_EQ(ui.messages.back().text, "Failed to save document.");
    EXPECT_EQ(ws.drawing.savedText, "");
    EXPECT_EQ(session.documentPath, dir.file("new.pvn"));
}

// The Yes/No/Cancel branches that New and Exit share.
struct PromptBranch {
    const char* what;
    Answer answer;
    bool giveFile;  // the save dialog is answered with a file (else cancelled)
    bool proceeds;
    bool saves;
};
// Yes goes ahead only when the save dialog actually saves, No goes ahead without saving, and
// Cancel stops at once.
const PromptBranch kPromptBranches[] = {
    {"Cancel stops", Answer::Cancel, false, false, false},
    {"No goes on without saving", Answer::No, false, true, false},
    {"Yes with a cancelled dialog stops", Answer::Yes, false, false, false},
    {"Yes with a file saves and goes on", Answer::Yes, true, true, true},
};

TEST_F(DocumentCommands, NewBranches) {
    for (const PromptBranch& b : kPromptBranches) {
        SCOPED_TRACE(b.what);
        // Assignment keeps the same Workspace object that ui and session were constructed with,
        // while giving each branch fresh state. Every value set below is cleared by a New that
        // goes ahead.
        ws = Workspace{};
        ws.settings.chinese = false;
        modify();
        ws.drawing.sourceKind = "pvn";
        ws.import.groupCount = 2;
        ws.import.placeX = 4;
        ws.binFormat.binRecordCount = 9;
        ws.run.simulating = true;
        ws.run.redrawEnabled = true;
        session.documentPath = dir.file("a.pvn");
        ui.messages.clear();
        ui.answers = {b.answer};
        ui.files.clear();
        if (b.giveFile) ui.files.push_back(dir.file("saved.pvn"));

        EXPECT_EQ(session.newDocument(), b.proceeds);
        ASSERT_EQ(ui.messages.size(), 1u);
        // New asks with Yes, No and Cancel, unlike Open.
        EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
        EXPECT_EQ(fileExists(dir.file("saved.pvn")), b.saves);
        if (b.proceeds) {
            EXPECT_EQ(ws.drawing.docText, "");
            EXPECT_EQ(ws.drawing.savedText, "");
            EXPECT_EQ(ws.drawing.sourceKind, "");
            EXPECT_EQ(ws.import.groupCount, 0);
            EXPECT_EQ(ws.import.placeX, 0);
            EXPECT_EQ(ws.binFormat.binRecordCount, 0);
            EXPECT_FALSE(ws.run.simulating);
            EXPECT_FALSE(ws.run.redrawEnabled);
            EXPECT_EQ(session.documentPath, "");
            EXPECT_EQ(ui.title(), "无标题");
        } else {
            EXPECT_EQ(ws.drawing.docText, kDrawing);
            EXPECT_EQ(ws.import.groupCount, 2);
            EXPECT_EQ(session.documentPath, dir.file("a.pvn"));
        }
        // The saved file is removed so the next branch's fileExists check sees only its own save.
        std::remove(dir.file("saved.pvn").c_str());
    }
}

TEST_F(DocumentCommands, ExitAndCloseBranches) {
    for (bool close : {false, true}) {
        for (const PromptBranch& b : kPromptBranches) {
            SCOPED_TRACE(std::string(b.what) + (close ? " (close)" : " (exit)"));
            ws = Workspace{};
            ws.settings.chinese = false;
            // Removing the store first lets the check below tell whether this branch wrote it.
            std::remove(settingsFile().c_str());
            modify();
            ws.run.simulating = true;
            ui.messages.clear();
            ui.answers = {b.answer};
            ui.files.clear();
            if (b.giveFile) ui.files.push_back(dir.file("saved.pvn"));

            EXPECT_EQ(close ? session.closeFrame() : session.exit(), b.proceeds);
            EXPECT_EQ(ui.messages.at(0).text, "Whether to save?");
            EXPECT_EQ(fileExists(dir.file("saved.pvn")), b.saves);
            // Only an Exit or close that goes ahead sets exiting, clears simulating and writes the
            // settings store. One that stops leaves all three as they were.
            EXPECT_EQ(ws.run.exiting, b.proceeds);
            EXPECT_EQ(ws.run.simulating, !b.proceeds);
            EXPECT_EQ(fileExists(settingsFile()), b.proceeds) << "settings written on leaving";
            std::remove(dir.file("saved.pvn").c_str());
        }
    }
    // Nothing to save: no question.
    ws = Workspace{};
    ui.messages.clear();
    EXPECT_TRUE(session.exit());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentCommands, RedrawRereadsOnlyAnOpenedDrawing) {
    int viewResets = 0;
    // Counts calls of the resetView hook, which each redraw makes whether or not it re-reads the
    // drawing.
    session.resetView = [&] { ++viewResets; };
    ws.drawing.docText = kDrawing;
    ws.run.simulating = true;
    // sourceKind is empty, so the text is not read into the view, but simulating is still cleared.
    session.redraw();
    EXPECT_EQ(ws.import.groupCount, 0) << "an imported or new drawing is not re-read";
    EXPECT_FALSE(ws.run.simulating);
    // Marking the drawing as opened from a .pvn makes the next redraw parse docText: one group
    // whose circle has radius 5.
    ws.drawing.sourceKind = "pvn";
    session.redraw();
    EXPECT_EQ(ws.import.groupCount, 1);
    EXPECT_EQ(session.viewDoc.groups->vects->r, 5);
    EXPECT_EQ(viewResets, 2);
    EXPECT_EQ(ui.repaints, 2);
}

}  // namespace
}  // namespace pv
