/*
 * Carries out the Session's document commands, with the save prompt between them. Opening reads a
 * file's bytes, and load puts one CR LF-normalised text into frameDoc.text, docText and savedText.
 * The redraw that follows parses docText into viewDoc only while sourceKind is "pvn". Saving
 * writes docText atomically and then copies it into savedText. adopt records a path that was
 * opened or saved as the document path, the window title and the first recent file.
 */
#include "document/commands.h"

#include <algorithm>
#include <cstdio>

#include "base/runstate.h"
#include "base/settings.h"
#include "document/import.h"
#include "document/pvn.h"
#include "base/drawing_state.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace pv {

namespace {

const char* kUntitled = "无标题";

// Only a regular file is read, and never with an open or a read that could wait (a pipe put
// in place of the file between the look and the open included).
bool readBytes(const std::string& path, std::string& bytes) {
    return readWholeFile(path, bytes);
}

// Only '/' separates: "a/b/c.pvn" gives "c.pvn", and a path with no slash is returned whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Case matters, so "x.PVN" does not end with ".pvn"; a tail longer than `s` gives false without
// comparing.
bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string documentFilter(const Ui& ui) {
    return ui.say("Pvn File (*.pvn)|*.pvn|所有文件 (*.*)|*.*|",
               "Pvn File (*.pvn)|*.pvn|All Files (*.*)|*.*|");
}

void failedToSave(Ui& ui) {
    ui.messageBox(ui.say("保存文档失败。", "Failed to save document."), Buttons::Ok);
}

}  // namespace

// Each line gets exactly one CR LF, the last one too when no LF follows it. A trailing LF adds no
// empty line, because start then equals the size: "a\n\n" gives "a\r\n\r\n", "a\r\nb" gives
// "a\r\nb\r\n", and empty input gives empty output.
std::string linesWithCrLf(std::string_view bytes) {
    std::string out;
    // Room for about one added CR per 16 bytes plus a last line end; append grows the string
    // further if more is needed.
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t lf = bytes.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::size_t lineEnd = end;
        // lineEnd > start keeps an empty line from looking back into the line before it. A CR with
        // no LF after it stays in the text.
        if (lf != std::string_view::npos && lineEnd > start && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        out.append(bytes.substr(start, lineEnd - start));
        out.append("\r\n");
        start = end + 1;
    }
    return out;
}

// Unlike linesWithCrLf, this always appends one more CR LF, even to empty text: "a\nb" gives
// "a\r\nb\r\n", and "a\r\n" gives "a\r\n\r\n".
std::string textWithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    out.append("\r\n");
    return out;
}

bool Session::runSaveDialog() {
    FileDialog d;
    d.save = true;
    d.filter =
        ui.say("Pvn File(*.pvn)|*.pvn|所有文件(*.*)|*.*", "Pvn File(*.pvn)|*.pvn|All Files(*.*)|*.*");
    d.defaultExt = "pvn";
    char name[32];
    // The proposed name is always "pvn1", whatever was saved before.
    std::snprintf(name, sizeof name, "pvn%d", 1);
    d.proposedName = name;
    d.overwritePrompt = true;
    std::optional<std::string> path = ui.fileDialog(d);
    if (!path) return false;
    // savedText and documentPath are left as they were, unlike a Save through store.
    if (!writeFileAtomically(*path, textWithCrLf(ws.drawing.docText))) {
        failedToSave(ui);
        return false;
    }
    return true;
}

bool Session::promptToSave(bool withCancel) {
    if (!ws.drawing.modified()) return true;
    const Answer a = ui.messageBox(ui.say("是否保存？", "Whether to save?"),
                                   withCancel ? Buttons::YesNoCancel : Buttons::YesNo);
    if (a == Answer::Cancel) return false;
    if (a == Answer::Yes) {
        const bool saved = runSaveDialog();
        // With no Cancel offered, a failed or cancelled save still lets the caller go on, as No
        // would.
        if (!saved && withCancel) return false;
    }
    return true;
}

bool Session::newDocument() {
    if (!promptToSave(true)) return false;
    // With sourceKind cleared below, the redraw reads nothing into viewDoc; only resetView, when
    // set, acts on the view.
    frameDoc.resetRoots();
    DrawingState& d = ws.drawing;
    d.extents.reset();
    ImportState& is = ws.import;
    is.placeX = is.placeY = 0;
    is.orderX = is.orderY = 0;
    is.groupCount = 0;
    is.groupNumber = 0;
    is.orderPasses = 0;
    ws.binFormat.binRecordCount = 0;
    d.docText.clear();
    d.savedText.clear();
    d.sourceKind.clear();
    ws.run.simulating = false;
    ws.run.redrawEnabled = false;
    redraw();
    documentPath.clear();
    title = kUntitled;
    ui.setTitle(title);
    return true;
}

bool Session::open() {
    FileDialog d;
    d.filter = documentFilter(ui);
    d.defaultExt = "pvn";
    std::optional<std::string> path = ui.fileDialog(d);
    if (!path) return false;
    return openFile(*path);
}

bool Session::openFile(const std::string& path) {
    // A refused path returns false before any byte is read.
    if (refuseSpecialFile(path, ui)) return false;
    std::string bytes;
    if (!readBytes(path, bytes)) {
        ui.messageBox(ui.say("打开文件失败", "Failed to open file"), Buttons::Ok);
        return false;
    }
    return load(path, bytes);
}

bool Session::load(const std::string& path, std::string_view bytes) {
    // Only pvn files are opened; anything else is refused before the drawing is touched.
    if (!path.empty() && !endsWith(path, ".pvn")) {
        ui.messageBox(ui.say("打开文件失败", "Failed to open file"), Buttons::Ok);
        return false;
    }
    // The prompt offers no Cancel and its answer is not looked at: the load goes on whatever the
    // user chooses.
    promptToSave(false);
    ui.setStatus(0, ui.say("正在加载...请稍后...", "Being loaded...Please later..."));

    DrawingState& d = ws.drawing;
    // All three texts get the same normalised copy, so right after a load docText equals
    // savedText.
    frameDoc.text = linesWithCrLf(bytes);
    d.docText = frameDoc.text;
    d.savedText = frameDoc.text;

    ImportState& is = ws.import;
    is.orderX = is.orderY = 0;
    is.groupNumber = 0;
    is.orderPasses = 0;
    ws.run.redrawEnabled = true;
    d.sourceKind = "pvn";
    d.sourcePath = path;
    // sourceKind must be "pvn" before this call, or redraw would not parse docText into viewDoc.
    redraw();

    // A text that is no drawing leaves an empty, untitled document (the reader has said so);
    // taking its path would let the next Save write the empty drawing over it.
    if (d.docText.empty()) {
        documentPath.clear();
        title = kUntitled;
        return false;
    }
    adopt(path);
    return true;
}

void Session::adopt(const std::string& path) {
    documentPath = path;
    title = baseName(path);
    ui.setTitle(title);
    // A path already in the list moves to the front instead of appearing twice; a fifth distinct
    // path then pushes the oldest out.
    recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), path), recentFiles.end());
    recentFiles.insert(recentFiles.begin(), path);
    if (recentFiles.size() > kRecentFiles) recentFiles.resize(kRecentFiles);
}

bool Session::store(const std::string& path) {
    DrawingState& d = ws.drawing;
    // An empty drawing is never written: the file keeps what it holds.
    if (d.docText.empty()) {
        ui.messageBox(ui.say("无内容，保存失败！", "No content, save failed!"), Buttons::Ok);
        return false;
    }
    // docText is written as it stands, without the line-end rewrite and extra CR LF of
    // runSaveDialog.
    if (!writeFileAtomically(path, d.docText)) {
        failedToSave(ui);
        return false;
    }
    // savedText follows only a successful write.
    d.savedText = d.docText;
    return true;
}

bool Session::save() {
    // An untitled document has no path, so Save becomes Save As.
    if (documentPath.empty()) return saveAs();
    return store(documentPath);
}

bool Session::saveAs() {
    FileDialog d;
    d.save = true;
    d.filter = documentFilter(ui);
    d.defaultExt = "pvn";
    d.proposedName = documentPath.empty() ? title + ".pvn" : baseName(documentPath);
    d.overwritePrompt = true;
    std::optional<std::string> path = ui.fileDialog(d);
    if (!path) return false;
    // The path is adopted only after a successful write, so a failed Save As keeps the old path
    // and title.
    if (!store(*path)) return false;
    adopt(*path);
    return true;
}

bool Session::exit() {
    if (!promptToSave(true)) return false;
    ws.run.simulating = false;
    ws.run.exiting = true;
    // Settings are written only once the user has agreed to end.
    writeSettings(ws.settings);
    return true;
}

void Session::redraw() {
    if (resetView) resetView();
    ws.run.simulating = false;
    DrawingState& d = ws.drawing;
    if (d.sourceKind == "pvn") {
        const std::string text = d.docText;
        readPvn(viewDoc, text, ui);
    }
    ui.requestRepaint();
}

}  // namespace pv
