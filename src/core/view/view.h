// The drawing view without widgets: transform, fit, zoom, pan, origin, lock, layer mode, cursor
// read-out and rendering.
//
// How a front end uses it: its view widget owns nothing but a pointer to this object. It calls
// resize() when the widget's size changes, forwards mouse presses, moves, releases and wheel turns
// in widget pixels (logical pixels on a high-density screen), forwards typed characters with
// charKey() (27 for Esc), and in its paint event wraps its painter in a Canvas and calls paint().
// After every event it sets the mouse cursor that cursor() names and repaints when the Ui port was
// asked to. The menu commands of the view reach it through the application's command table, never
// from the widget directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cad/records.h"
#include "base/ports.h"
#include "base/workspace.h"

namespace pv {

class CDezavaduvuDoc;

enum class MouseButton { Left, Right, Middle };
// The cursor the widget shows: the arrow, the armed pan hand (cursor 336) or the hand that holds
// the picture (337).
enum class ViewCursor { Arrow, PanArmed, PanDragging };

// Samples of an ellipse drawn in the view: trunc(a × 400) points at 200 per unit of the A radius,
// at least 4 (a count that rounds to 0 or 1 would divide by zero) and at most kMaxCurveSamples.
// `perUnit` is the number of samples per unit of a (400 in the view, 80 in the simulation).
constexpr long kMaxCurveSamples = 100000;
long ellipseSampleCount(double a, double perUnit);
// Chords of a circular arc of radius r and the given sweep (degrees): the smallest k >= 1 whose
// sagitta r·(1 − cos(sweep/2k)) is at most `sagitta`, at most kMaxCurveSamples; 1 for a radius
// that is not a positive finite number.
long arcChordCount(double r, double sweepDeg, double sagitta);
// Samples of one cubic piece of a curve: the sum of its control legs, 8 to 50.
int bezierSampleCount(float legSum);

// A line drawn over the picture of the drawing: the simulation's trace, a highlighted figure. It
// stays until the picture itself is drawn again (a repaint the program asks for, or a change of
// the client size), which clears every overlay line.
struct OverlayLine {
    Pen pen;
    std::vector<ScreenPoint> points;
};

class CDezavaduvuView {
public:
    // `doc` is the view's document (the drawing shown); `ui` receives status texts, repaint
    // requests and the messages of the view's commands.
    CDezavaduvuView(CDezavaduvuDoc& doc, Ui& ui);
    CDezavaduvuView(const CDezavaduvuView&) = delete;
    // The program state the view's document belongs to.
    Workspace& workspace() const;
    CDezavaduvuView& operator=(const CDezavaduvuView&) = delete;

    // --- Input events (window pixels, origin top left) ---
    void resize(int width, int height);
    void mousePress(MouseButton button, int x, int y);
    void mouseMove(int x, int y);
    void mouseRelease(MouseButton button, int x, int y);
    // `delta` in eighths of a degree as wheels report it: one notch is 120.
    void wheel(int delta, int x, int y);
    // A typed character: 27 (Esc) stops a simulation and unlocks, a space pauses or resumes a
    // running simulation; every character disarms Pan.
    void charKey(int code);
    ViewCursor cursor() const;

    // --- Painting ---
    // Paints the whole client area: the grey background and the axis marker with no drawing;
    // otherwise the fit, a white background, the frame, the origin cross, the axis marker (all
    // layers only) and the figures in machining order. Shows nothing in a message box.
    void paint(Canvas& canvas);
    // Draws the overlay lines on top of what paint() drew.
    void paintOverlay(Canvas& canvas) const;
    // Clears the overlay and asks the front end to draw the picture again.
    void repaint();

    // --- Overlay ---
    const std::vector<OverlayLine>& overlay() const { return overlay_; }
    // Changes whenever lines are replaced or cleared; appending keeps it, so a front end that
    // keeps the picture may draw only what was added since its last paint.
    std::uint64_t overlayGeneration() const { return overlayGeneration_; }
    void setOverlay(std::vector<OverlayLine> lines);
    void clearOverlay();
    // Starts a new overlay line at `p`, or adds a point to the last one.
    void overlayMoveTo(const Pen& pen, ScreenPoint p);
    void overlayLineTo(ScreenPoint p);
    // Called after every change of the overlay (the front end then schedules a paint).
    std::function<void()> overlayChanged;

    // --- Commands of the view (each refuses while the image is locked, as the command map says)
    void zoomIn();             // 32815, F3
    void zoomOut();            // 32816, F4
    void fitToScreen();        // 32817, Ctrl+G
    void panCommand();         // 32847
    void originAtCorner();     // 32813, F6
    void originAtCentre();     // 32814, F7
    void originDialog();       // 32801, Ctrl+J
    void lockImage();          // 32818, Ctrl+L
    void unlockImage();        // 32819, Ctrl+U
    void showCurrentLayer();   // 32812, Alt+D
    void showPreviousLayer();  // 32878, Alt+L
    void showNextLayer();      // 32874, Alt+N
    void showAllLayers();      // 32875, Alt+A
    // 59392 and 59393: true when the bar's state changed (the front end then shows or hides it).
    bool toggleToolBar();
    bool toggleStatusBar();

    // The view's part of Redraw (32811): zoom 1, no pan, all layers; the origin stays where the
    // user placed it.
    void resetForRedraw();
    // The view's part of an import: zoom 1, no pan, the origin on the drawing's centre.
    void resetForImport();
    // Called after every rebuild of the drawing model (import, path order, Redraw, Open, New):
    // finds the shown layer again by its place in the ring (all layers when that place is gone)
    // and reports figures the view cannot draw, once per change.
    void drawingChanged();

    // The path order dialog's mark: every figure of the document's current group (its `groups`
    // cursor) with this running number is outlined over the drawing with a solid red pen 2
    // pixels wide, without travel lines or arrowheads. Nothing is marked without a number.
    void setOrderHighlight(std::optional<int> number) { orderHighlight_ = number; }
    std::optional<int> orderHighlight() const { return orderHighlight_; }

    // --- Transform ---
    struct PointF {
        double x = 0, y = 0;
    };
    PointF toScreen(double x, double y) const;
    // An unzoomed window point as drawn: with whole (`realHalves` false) or real halves.
    PointF zoomPoint(double px, double py, bool realHalves = false) const;
    PointF originMarker() const { return zoomPoint(originScreenX, originScreenY); }
    // The text of status pane 2 for the mouse at (x, y).
    std::string cursorReadout(int x, int y) const;
    bool drawingLoaded() const;
    // The group shown in single-layer mode, or null.
    VectGroup* layerGroup() const;
    int layerIndex() const { return layerIndex_; }

    // State, read by the front end, the simulation and the tests.
    int width = 0, height = 0;
    double zoom = 0;      // 0 until the first import, Redraw or Fit
    double fitScale = 0;  // pixels per drawing unit at zoom 1, from the last paint
    double scale = 0;     // fitScale × zoom
    double panX = 0, panY = 0;
    int dragX = 0, dragY = 0;  // offset of the last finished pan drag, folded in at the next paint
    int shiftX = 0, shiftY = 0;
    int dragStartX = 0, dragStartY = 0;  // where the current pan drag began
    bool panMode = false;
    bool dragging = false;
    double originScreenX = 0, originScreenY = 0;
    bool showAll = true;
    double lastX = 0, lastY = 0;
    bool toolBarShown = true, statusBarShown = true;
    // While a job runs, status pane 0 keeps the job's text: a paint does not put "Ready" there.
    bool keepStatus = false;

private:
    bool refuseWhenLocked();
    void computeFit();
    void resolveLayer();

    void notifyOverlay() {
        if (overlayChanged) overlayChanged();
    }

    CDezavaduvuDoc& doc_;
    Ui& ui_;
    std::vector<OverlayLine> overlay_;
    std::uint64_t overlayGeneration_ = 0;
    int layerIndex_ = -1;  // place of the shown layer counted from groups.next; -1 for none
    std::optional<int> orderHighlight_;
};

}  // namespace pv
