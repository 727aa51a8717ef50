// What the core asks of a front end. The core never opens a window itself: every message box,
// file dialog, modal dialog, status text and picture goes through these interfaces, which the Qt
// front end implements and the tests script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pv {

struct Settings;
struct TextState;
class Ui;

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// A file dialog as the program asks for it. `filter` uses the "Name|*.ext|Name|*.ext|" form.
struct FileDialog {
    bool save = false;
    std::string filter;
    std::string defaultExt;    // without the dot; added when the typed name has none
    std::string proposedName;  // initial file name
    bool overwritePrompt = false;
    int filterIndex = 1;  // 1-based filter shown first; the chosen one comes back here
};

// The platform's font dialog as the program asks for it: the font it starts on, and the one the
// user chose when it answers OK. A point size of 0 leaves the size to the dialog.
struct FontChoice {
    std::string family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// A modal dialog's state lives in a model object on the core side (its copies, captions and
// logic); the front end only shows and edits it. Each model says which dialog it is.
class DialogModel {
public:
    virtual ~DialogModel() = default;
    virtual std::string dialogName() const = 0;  // e.g. "SET", "SETUNIT", "BINNAME"
    // Caption and control texts from the text tables in force, read each time the dialog
    // opens: "IDD_<name>_DIALOG_TITLE" and "IDD_<name>_DIALOG_<control>".
    virtual std::string title(const TextState& texts) const;
    virtual std::string text(const TextState& texts, int control) const;
    // Called by the front end when the user presses OK, after the edits are written back into
    // the model: empty when the values may be taken, else the message to show in a message box
    // while the dialog stays open.
    virtual std::string check(const Ui& ui) {
        (void)ui;
        return {};
    }
};

// The dialog models. Ui runs each through its own call, so a front end that lacks one of them
// does not compile. A new dialog: declare its model here, add its runDialog below and implement
// it in every Ui (the Qt front end, the command line, the test fake).
class CAboutDlg;     // About box (57664)
class CSet;          // motion settings (32800)
class COrgin;        // origin coordinates (32801)
class CSetUnit;      // drawing unit of a PLT import
class CSetBinDlg;    // Bin format list (32884)
class CBinDlgEdit;   // Bin format editor
class CBinNameDlg;   // Bin format name
class Connect;       // controller address (32820)
class CSend;         // download kind (32822)
class CQrjNameDlg;   // name of a QRJ file in the controller
class CChangeNum;    // flash block number
class CSendToTable;  // Table export (32886)
class COrder;        // path order of a layer (32802)

class Ui {
public:
    virtual ~Ui() = default;

    // The language and the text tables this front end speaks with: the program state's, handed
    // over by whoever owns that state (a worker's queued Ui speaks its job's copy). Without
    // them it speaks Chinese and finds no text.
    void speakWith(const Settings* settings, const TextState* texts) {
        settings_ = settings;
        texts_ = texts;
    }
    bool chinese() const;
    // The Chinese or the English wording, by the language in force.
    const char* say(const char* zh, const char* en) const { return chinese() ? zh : en; }
    const TextState& texts() const;
    std::string title(const DialogModel& model) const { return model.title(texts()); }
    std::string text(const DialogModel& model, int control) const {
        return model.text(texts(), control);
    }

    virtual Answer messageBox(const std::string& text, Buttons buttons) = 0;
    // Returns the chosen path, or nothing when the user cancels. `dialog.filterIndex` is updated.
    virtual std::optional<std::string> fileDialog(FileDialog& dialog) = 0;
    // The font dialog, starting on `font`; true with the chosen font in `font` on OK.
    virtual bool fontDialog(FontChoice& font) = 0;
    // pane 0: messages and prompts, 1: controller link, 2: cursor coordinates.
    virtual void setStatus(int pane, const std::string& text) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Each runs a modal dialog on its model; true for OK, false for Cancel. The model holds the
    // captions and the values; the front end shows them, writes the user's edits back into the
    // model and calls the model's own checks before it accepts OK.
    virtual bool runDialog(CAboutDlg& model) = 0;
    virtual bool runDialog(CSet& model) = 0;
    virtual bool runDialog(COrgin& model) = 0;
    virtual bool runDialog(CSetUnit& model) = 0;
    virtual bool runDialog(CSetBinDlg& model) = 0;
    virtual bool runDialog(CBinDlgEdit& model) = 0;
    virtual bool runDialog(CBinNameDlg& model) = 0;
    virtual bool runDialog(Connect& model) = 0;
    virtual bool runDialog(CSend& model) = 0;
    virtual bool runDialog(CQrjNameDlg& model) = 0;
    virtual bool runDialog(CChangeNum& model) = 0;
    virtual bool runDialog(CSendToTable& model) = 0;
    virtual bool runDialog(COrder& model) = 0;
    virtual void requestRepaint() = 0;

private:
    const Settings* settings_ = nullptr;
    const TextState* texts_ = nullptr;
};

enum class PenStyle { Solid, Dash, Dot, Null };

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Color color;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
};

// A point in window pixels. Laid out as two ints, like QPoint, so a front end may hand an
// array of them to its painter as it is.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where rendering and the simulation draw. Coordinates are logical window pixels with (0, 0) at
// the top left; a front end on a high-density screen scales them and the pen widths itself.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void setPen(const Pen& pen) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Connected lines through `count` points with the current pen, in one call; a dash pattern
    // runs on across the corners. Neither uses nor moves the current position of moveTo/lineTo.
    // Fewer than two points draw nothing.
    virtual void polyline(const ScreenPoint* points, std::size_t count) = 0;
    // Outline of the ellipse inside the box (left, top, right, bottom); hollow.
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    virtual void fillRect(int left, int top, int right, int bottom, Color color) = 0;
    virtual Size clientSize() const = 0;
    // Device pixels per logical pixel: curves are flattened to a fraction of a device pixel.
    virtual double pixelRatio() const { return 1; }
};

// Waits `ms` milliseconds: how a driver without an event loop (the tests, the image export) runs
// the simulation whole. A test's Delay may inject a key or a command at a chosen pause.
class Delay {
public:
    virtual ~Delay() = default;
    virtual void wait(int ms) = 0;
};

// A timer of the front end's window: calls `tick` with the milliseconds passed since the last call
// (or since start) every few milliseconds, until stopped; stop() may be called from inside `tick`.
// The simulation is moved on by it, between the window's other events.
class Ticker {
public:
    virtual ~Ticker() = default;
    virtual void start(std::function<void(int elapsedMs)> tick) = 0;
    virtual void stop() = 0;
};

}  // namespace pv
