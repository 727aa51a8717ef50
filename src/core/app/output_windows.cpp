/*
 * Holds the created, shown, placed and text state of the Basic, Bin and graphic data windows, and
 * reports each change through `changed`. The commands create a window, fill it only when its text
 * box is empty, then place and show it. The Refresh calls always regenerate. The Basic and graphic
 * data windows are filled together from one Basic generation, and the Bin window's line count is
 * derived from the listing and the Bin format.
 */
#include "app/output_windows.h"

#include "base/texts.h"
#include "generate/basic.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "generate/csv.h"
#include "generate/job_time.h"

namespace pv {

namespace {

// Pic and any value outside the enum both give the graphic data window's key.
const char* titleKey(OutputKind k) {
    switch (k) {
        case OutputKind::Basic:
            return "IDD_BASIC_DIALOG_TITLE";
        case OutputKind::Bin:
            return "IDD_BIN_DIALOG_TITLE";
        case OutputKind::Pic:
            break;
    }
    return "IDD_PIC_DIALOG_TITLE";
}

}  // namespace

// With an empty listing the count stays at the listing's record count. Otherwise each of the move
// and speed records adds one.
int binLineCount(const BinFormatState& f, bool listingEmpty) {
    int c = f.binRecordCount;
    if (listingEmpty) return c;
    const std::string& len = f[BinKey::m_FileLen];
    const std::string& move = f[BinKey::m_FileMoveLoc];
    const std::string& speed = f[BinKey::m_FileSpeedLoc];
    // For example, a record count of 5 with len "20", move "8" and speed "12" gives 7, because
    // neither string is "-1".
    if ((len != "-1" && move != "-1") || textInt(move) < textInt(len)) ++c;
    if ((len != "-1" && speed != "-1") || textInt(speed) < textInt(len)) ++c;
    return c;
}

OutputWindows::OutputWindows(CDezavaduvuDoc& doc, Ui& ui, std::function<Size()> viewSize)
    : doc_(doc), ui_(ui), viewSize_(std::move(viewSize)) {}

std::string OutputWindows::title(const TextState& texts, OutputKind kind) {
    return lookupText(texts, titleKey(kind));
}

std::string OutputWindows::text(const TextState& texts, OutputKind kind, int control) {
    switch (kind) {
        case OutputKind::Basic:
            return lookupText(texts, "IDD_BASIC_DIALOG_%d", control);
        case OutputKind::Bin:
            return lookupText(texts, "IDD_BIN_DIALOG_%d", control);
        case OutputKind::Pic:
            break;
    }
    return lookupText(texts, "IDD_PIC_DIALOG_%d", control);
}

std::string OutputWindows::caption(OutputKind kind) const {
    const OutputWindow& w = window(kind);
    // Only the Basic window holding a program gets the run time appended; every other case is the
    // bare title.
    if (kind != OutputKind::Basic || !w.timed) return title(ui_.texts(), kind);
    return title(ui_.texts(), kind) + " \u2014 " +
           jobTimeText(ui_, w.jobSeconds, JobTimeWording::Title);
}

WindowRect OutputWindows::placement(OutputKind kind, Size view) {
    const int w = view.width, h = view.height;
    // For a 1200×900 view the Basic window goes at (400, 225) and is 300×600. The Bin window goes
    // at x 475 and the graphic data window at x 550.
    const int shift = kind == OutputKind::Basic ? 0 : kind == OutputKind::Bin ? 75 : 150;
    return {w / 3 + shift, h / 4, w / 4, 2 * (h / 3)};
}

void OutputWindows::notify(OutputKind kind) {
    if (changed) changed(kind);
}

void OutputWindows::create(OutputKind kind) {
    OutputWindow& w = win(kind);
    // Creating is idempotent, so `changed` fires only on the first creation.
    if (w.created) return;
    w.created = true;
    notify(kind);
}

// The graphic data is the table made of the same Basic text: one generation serves both boxes
// (a second run would give the same text and repeat any message it shows).
void OutputWindows::fillBasic() {
    OutputWindow& b = win(OutputKind::Basic);
    OutputWindow& p = win(OutputKind::Pic);
    // A single set of inputs feeds the generation, the time estimate and the CSV, so all three
    // describe the same program.
    const BasicInputs in = basicInputsInForce(doc_.ws);
    const std::string basic = GenerateBasic(doc_, in, ui_);
    b.text = basic;
    ++b.textRevision;
    // An empty generation leaves `jobSeconds` empty, so the caption drops the run time.
    b.timed = !basic.empty();
    b.jobSeconds =
        b.timed ? estimateProgramTime(basic, motionLimitsOf(in)) : std::optional<double>();
    p.text = BasicToCsv(doc_, basic, in.loaded);
    ++p.textRevision;
    notify(OutputKind::Basic);
    notify(OutputKind::Pic);
}

void OutputWindows::fillBin() {
    OutputWindow& b = win(OutputKind::Bin);
    b.text = listBinInForce(doc_, binInputsInForce(doc_.ws), ui_);
    // The count is computed after the listing, because an empty listing keeps the bare record
    // count.
    b.lineCount = std::to_string(binLineCount(doc_.ws.binFormat, b.text.empty()));
    ++b.textRevision;
    notify(OutputKind::Bin);
}

void OutputWindows::open(OutputKind kind) {
    OutputWindow& w = win(kind);
    // Without a `viewSize` callback the placement is computed from a zero size, which gives a
    // zero-sized rectangle.
    w.place = placement(kind, viewSize_ ? viewSize_() : Size{});
    ++w.placeRevision;
    w.shown = true;
    notify(kind);
}

void OutputWindows::basicCommand() {
    create(OutputKind::Basic);
    create(OutputKind::Pic);
    // An existing text is kept, so a changed drawing reaches the window only through Refresh.
    if (win(OutputKind::Basic).text.empty()) fillBasic();
    open(OutputKind::Basic);
}

void OutputWindows::binCommand() {
    create(OutputKind::Bin);
    if (win(OutputKind::Bin).text.empty()) fillBin();
    open(OutputKind::Bin);
}

void OutputWindows::picCommand() {
    create(OutputKind::Pic);
    // Generates Basic only to derive the graphic data; the Basic window's text and time are left
    // unchanged.
    if (win(OutputKind::Pic).text.empty()) {
        OutputWindow& p = win(OutputKind::Pic);
        const BasicInputs in = basicInputsInForce(doc_.ws);
        p.text = BasicToCsv(doc_, GenerateBasic(doc_, in, ui_), in.loaded);
        ++p.textRevision;
    }
    open(OutputKind::Pic);
}

void OutputWindows::refreshBasicWindows() {
    create(OutputKind::Basic);
    create(OutputKind::Pic);
    fillBasic();
}

void OutputWindows::refreshBinWindow() {
    create(OutputKind::Bin);
    fillBin();
}

void OutputWindows::fontCommand() {
    FontChoice font;
    // This family is only the dialog's starting font. Cancel leaves `editFont_` and the windows
    // unchanged.
    font.family = "宋体";
    if (!ui_.fontDialog(font)) return;
    editFont_ = font;
    for (OutputKind k : {OutputKind::Basic, OutputKind::Bin, OutputKind::Pic}) {
        OutputWindow& w = win(k);
        // Every window is marked created and notified, so the front end creates any missing one
        // and applies the new font to all three.
        w.created = true;
        notify(k);
    }
}

void OutputWindows::show(OutputKind kind, const WindowRect& place) {
    OutputWindow& w = win(kind);
    w.created = true;
    w.place = place;
    ++w.placeRevision;
    w.shown = true;
    notify(kind);
}

void OutputWindows::hide(OutputKind kind) {
    OutputWindow& w = win(kind);
    // Hiding a window that is already hidden sends no notification.
    if (!w.shown) return;
    w.shown = false;
    notify(kind);
}

void OutputWindows::closedByUser(OutputKind kind) {
    hide(kind);
}

void OutputWindows::languageChanged() {
    // Windows not yet created are skipped; they take their captions when first made.
    for (OutputKind k : {OutputKind::Basic, OutputKind::Bin, OutputKind::Pic})
        if (win(k).created) notify(k);
}

}  // namespace pv
