/*
 * FakeUi answers prompts, file dialogs, font dialogs and model dialogs from queues and records
 * each one. RecordingCanvas turns each drawing call into a text line in calls. TempDir and the
 * file helpers give each test its own folder. Each runDialog overload funnels into runAny, which
 * records the dialog name, lets a queued function edit the model and then runs the model's own
 * check. A dialog counts as accepted only when both the queued answer and check agree.
 */
#include "support/fakes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/dialogs.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "base/texts.h"
#include "document/import.h"
#include "document/order_dialog.h"
#include "base/drawing_state.h"
#include "generate/binformat.h"
#include "generate/export.h"
#include "generate/settings_dialog.h"
#include "link/dialogs.h"
#include "link/link.h"
#include "view/origin.h"
#include "view/origin_dialog.h"

namespace pv::test {

// With no queued answer, Yes/No and Yes/No/Cancel boxes answer Yes and all others Ok, so code that
// asks for confirmation goes ahead by default.
Answer FakeUi::messageBox(const std::string& text, Buttons buttons) {
    messages.push_back({text, buttons});
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes
                                                                          : Answer::Ok;
}

std::optional<std::string> FakeUi::fileDialog(FileDialog& dialog) {
    fileDialogs.push_back(dialog);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
}

void FakeUi::setStatus(int pane, const std::string& text) {
    // Only panes 0 to 2 are stored and other panes are dropped; text for pane 0 is also appended
    // to the history.
    if (pane >= 0 && pane < 3) status[pane] = text;
    if (pane == 0) statusHistory.push_back(text);
}

void FakeUi::setTitle(const std::string& title) {
    titles.push_back(title);
}

bool FakeUi::runDialog(CAboutDlg& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CSet& model) {
    return runAny(model);
}
bool FakeUi::runDialog(COrgin& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CSetUnit& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CSetBinDlg& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CBinDlgEdit& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CBinNameDlg& model) {
    return runAny(model);
}
bool FakeUi::runDialog(Connect& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CSend& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CQrjNameDlg& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CChangeNum& model) {
    return runAny(model);
}
bool FakeUi::runDialog(CSendToTable& model) {
    return runAny(model);
}
bool FakeUi::runDialog(COrder& model) {
    return runAny(model);
}

bool FakeUi::fontDialog(FontChoice& font) {
    fontDialogs.push_back(font);
    if (fonts.empty()) return false;
    auto f = fonts.front();
    fonts.pop_front();
    return f(font);
}

// A queued function that returns false cancels before check runs. A non-empty refusal from check
// is recorded and also counts as cancel.
bool FakeUi::runAny(DialogModel& model) {
    dialogNames.push_back(model.dialogName());
    if (dialogs.empty()) return false;
    auto d = dialogs.front();
    dialogs.pop_front();
    if (!d(model)) return false;
    std::string refusal = model.check(*this);
    if (refusal.empty()) return true;
    refusals.push_back(refusal);
    return false;
}

namespace {
// Style and colour channels are printed as ints so byte-sized values do not print as characters,
// giving texts such as "pen 0 1 255,0,0".
std::string penText(const Pen& p) {
    std::ostringstream o;
    o << "pen " << static_cast<int>(p.style) << ' ' << p.width << ' ' << int(p.color.r) << ','
      << int(p.color.g) << ',' << int(p.color.b);
    return o.str();
}
}  // namespace

void RecordingCanvas::setPen(const Pen& p) {
    pen = p;
    calls.push_back(penText(p));
}
// Logs each point as x,y and keeps a copy of the points with the pen set last, so tests can check
// both the text and the pen.
void RecordingCanvas::polyline(const ScreenPoint* points, std::size_t count) {
    std::string t = "poly";
    for (std::size_t i = 0; i < count; ++i)
        t += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
    calls.push_back(t);
    polylines.push_back({pen, std::vector<ScreenPoint>(points, points + count)});
}
void RecordingCanvas::moveTo(int x, int y) {
    calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}
void RecordingCanvas::lineTo(int x, int y) {
    calls.push_back("line " + std::to_string(x) + " " + std::to_string(y));
}
void RecordingCanvas::ellipse(int l, int t, int r, int b) {
    calls.push_back("ellipse " + std::to_string(l) + " " + std::to_string(t) + " " +
                    std::to_string(r) + " " + std::to_string(b));
}
void RecordingCanvas::fillRect(int l, int t, int r, int b, Color c) {
    calls.push_back("fill " + std::to_string(l) + " " + std::to_string(t) + " " +
                    std::to_string(r) + " " + std::to_string(b) + " " + std::to_string(c.r) + "," +
                    std::to_string(c.g) + "," + std::to_string(c.b));
}


// mkdtemp replaces XXXXXX in place; if it fails, the unreplaced template is kept as the path.
TempDir::TempDir() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "plotvane-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? std::string(made) : tmpl;
}

TempDir::~TempDir() {
    // Removal errors go into ec, so the destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes exactly as stored, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // trunc drops any earlier content before the bytes are written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace pv::test
