// The three output windows: the Basic code window, the Bin data window with its line count and
// the graphic data window. Each shows what a generator makes of the drawing, as it was when the
// window was last filled: a new import, path order or setting reaches it only through its
// Refresh button, or when its command finds the text box empty.
//
// This object holds the windows' state (created, shown, placed, texts, font); the front end
// shows it. How a front end uses it:
//  1. Set `changed`; it is called with the window whose state changed (created, texts, captions,
//     font, placement, shown or hidden). Make the window when `created` is first true and bring
//     it in line with the state each time.
//  2. When the user closes a window, call closedByUser(): closing only hides it.
//  3. The Refresh buttons call refreshBasicWindows() and refreshBinWindow().
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "document/doc.h"
#include "base/ports.h"
#include "base/workspace.h"

namespace pv {

enum class OutputKind { Basic = 0, Bin = 1, Pic = 2 };

// A window's place and size in pixels, relative to the top left of the view's client area.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct OutputWindow {
    bool created = false;  // exists (hidden until a command shows it)
    bool shown = false;
    std::string text;       // the text box: 1007 Basic, 1008 Bin, 1011 graphic data
    std::string lineCount;  // Bin window: box 1009
    WindowRect place;       // where it was last placed
    int placeRevision =
        0;                 // counts the placings: each one moves the window, also to the same place
    int textRevision = 0;  // counts the fills, so a front end copies a large text only once
    // Basic window: the estimated run time of the program in the box (none when no positive
    // speed is set); `timed` is false while the box holds no program.
    bool timed = false;
    std::optional<double> jobSeconds;
};

class OutputWindows {
public:
    // Control numbers.
    static constexpr int kBasicText = 1007;
    static constexpr int kBinText = 1008;
    static constexpr int kPicText = 1011;
    static constexpr int kRefresh = 1004;
    static constexpr int kLinesLabel = 1010;
    static constexpr int kLinesBox = 1009;

    // `viewSize` tells the client size of the view, the yardstick of the placement.
    OutputWindows(CDezavaduvuDoc& doc, Ui& ui, std::function<Size()> viewSize);

    // --- Commands ---
    void basicCommand();  // 32804
    void binCommand();    // 32805
    void picCommand();    // 32806
    void fontCommand();   // 32803

    // Always regenerate: the Basic text, and the graphic data from a second Basic run.
    void refreshBasicWindows();
    // Always regenerate the Bin listing and its line count.
    void refreshBinWindow();

    // Shows a window at a place of the caller's choosing (the download places them itself),
    // creating it when missing; it keeps its text. hide() hides it.
    void show(OutputKind kind, const WindowRect& place);
    void hide(OutputKind kind);
    // The user closed the window: it is hidden, not destroyed.
    void closedByUser(OutputKind kind);
    // Where a window's command places it in a view of `view` size: (W/3, H/4) for the Basic
    // window, 75 and 150 pixels further right for the Bin and graphic data windows, each W/4
    // wide and 2·(H/3) high, in whole pixels.
    static WindowRect placement(OutputKind kind, Size view);

    // The language changed: every window that exists takes its captions again.
    void languageChanged();

    const OutputWindow& window(OutputKind kind) const { return windows_[index(kind)]; }
    // Caption and control texts in the language in force.
    // The text tables the windows speak with.
    const TextState& texts() const { return ui_.texts(); }
    static std::string title(const TextState& texts, OutputKind kind);
    static std::string text(const TextState& texts, OutputKind kind, int control);
    // The caption a window shows: its title, and for the Basic window holding a program the
    // estimated run time of that program.
    std::string caption(OutputKind kind) const;
    // The font chosen with the font command; none until then (the text boxes keep their own).
    const std::optional<FontChoice>& editFont() const { return editFont_; }

    std::function<void(OutputKind)> changed;

private:
    static std::size_t index(OutputKind k) { return static_cast<std::size_t>(k); }
    OutputWindow& win(OutputKind k) { return windows_[index(k)]; }
    void create(OutputKind kind);
    void fillBasic();
    void fillBin();
    void open(OutputKind kind);
    void notify(OutputKind kind);

    CDezavaduvuDoc& doc_;
    Ui& ui_;
    std::function<Size()> viewSize_;
    OutputWindow windows_[3];
    std::optional<FontChoice> editFont_;
};

// The line count of the Bin window: the listing's record count, plus one for a file header move
// record and one for a speed record as the current Bin format places them, when the listing is
// not empty.
int binLineCount(const BinFormatState& f, bool listingEmpty);

}  // namespace pv
