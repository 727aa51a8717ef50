// What the core asks of a front end. The core never opens a window itself: every message box,
// file dialog, modal dialog, status text and picture goes through these interfaces, which the Qt
// front end implements and the tests script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// A file dialog as the program asks for it. `filter` uses the "Name|*.ext|Name|*.ext|" form.
struct FileDialog {
    bool save = false;
    std::string filter;
    std::string defaultExt;     // without the dot; added when the typed name has none
    std::string proposedName;   // initial file name
    bool overwritePrompt = false;
    int filterIndex = 1;        // 1-based filter shown first; the chosen one comes back here
};

// A modal dialog's state lives in a model object on the core side (its copies, captions and
// logic); the front end only shows and edits it. Each model says which dialog it is.
class DialogModel {
public:
    virtual ~DialogModel() = default;
    virtual std::string dialogName() const = 0;  // e.g. "SET", "SETUNIT", "BINNAME"
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual Answer messageBox(const std::string& text, Buttons buttons) = 0;
    // Returns the chosen path, or nothing when the user cancels. `dialog.filterIndex` is updated.
    virtual std::optional<std::string> fileDialog(FileDialog& dialog) = 0;
    // pane 0: messages and prompts, 1: controller link, 2: cursor coordinates.
    virtual void setStatus(int pane, const std::string& text) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Runs a modal dialog on `model`; true for OK, false for Cancel.
    virtual bool runDialog(DialogModel& model) = 0;
    virtual void requestRepaint() = 0;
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

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void setPen(const Pen& pen) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Outline of the ellipse inside the box (left, top, right, bottom); hollow.
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    virtual void fillRect(int left, int top, int right, int bottom, Color color) = 0;
    virtual Size clientSize() const = 0;
};

// Waits `ms` milliseconds while the front end keeps handling events.
class Delay {
public:
    virtual ~Delay() = default;
    virtual void wait(int ms) = 0;
};

}  // namespace pv
