// The document commands: New, Open, Save, Save As and Exit, the prompt to save a modified
// drawing, the main frame's close request and the Redraw of an opened drawing.
//
// Two documents take part: the framework's document, which the commands work on, and the view's
// document, which holds the drawing that is shown, simulated and turned into programs. They meet
// only through the program state's drawing state (docText, savedText, sourceKind, groupCount,
// extents): an Open puts the file's text into docText, and the Redraw reads it into the view's
// document.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/workspace.h"
#include "document/doc.h"
#include "base/ports.h"

namespace pv {

class Session {
public:
    static constexpr std::size_t kRecentFiles = 4;

    Session(Ui& ui, Workspace& ws) : ui(ui), ws(ws), frameDoc(ws), viewDoc(ws) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // New (57600). False when the user stopped it.
    bool newDocument();
    // Open (57601): asks for a file, then opens it.
    bool open();
    // Opens a named file as the framework does (open dialog, recent-file list, command line,
    // dropped file). True when the file's drawing was read; a refused or unreadable file leaves
    // the document, its title, path and the recent-file list as they were.
    bool openFile(const std::string& path);
    // Save (57603) and Save As (57604). True when the file was written.
    bool save();
    bool saveAs();
    // Exit (57665) and the main frame's close request: true when the program is to end (the
    // settings are written by then); false when the user stayed.
    bool exit();
    bool closeFrame() { return exit(); }
    // The document part of Redraw (32811): stops a simulation and, for an opened drawing, reads
    // docText again into the view's document; then asks for a repaint.
    void redraw();

    // Asks whether to save a modified drawing (Yes/No, or Yes/No/Cancel when `withCancel`) and
    // runs the save dialog on Yes. False when the caller is to stop: Cancel, or (with Cancel
    // offered) a save dialog that was cancelled or failed. Asks nothing when unmodified.
    bool promptToSave(bool withCancel);
    // The prompts' save dialog: writes docText and one line end, every line end as CR LF. True
    // when the file was written; savedText is not changed.
    bool runSaveDialog();

    Ui& ui;
    Workspace& ws;                         // the program state the commands work on
    CDezavaduvuDoc frameDoc;               // the framework's document
    CDezavaduvuDoc viewDoc;                // the view's document: the drawing itself
    std::string documentPath;              // empty while the document is untitled
    std::string title = "无标题";          // document title as shown in the window title
    std::vector<std::string> recentFiles;  // most recent first, at most kRecentFiles
    std::function<void()> resetView;       // the view's part of Redraw, when a view exists

private:
    bool store(const std::string& path);
    bool load(const std::string& path, std::string_view bytes);
    void adopt(const std::string& path);
};

// A file's bytes as lines read in text mode, each given a CR LF: a line ends at LF, and a CR
// right before the LF belongs to the line end.
std::string linesWithCrLf(std::string_view bytes);
// `text` with every line end (LF, or CR LF) as CR LF, followed by one more CR LF.
std::string textWithCrLf(std::string_view text);

}  // namespace pv
