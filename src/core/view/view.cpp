/*
 * Holds the drawing view's window state and turns drawing coordinates into window pixels. Mouse,
 * wheel and key events and the menu commands change zoom, pan, drag, origin, layer and lock
 * fields, then call repaint(), which clears the overlay and asks the Ui for a new paint.
 * computeFit() derives fitScale, scale and the origin's unzoomed screen place from the window size
 * and the drawing's extents. Most commands first pass through refuseWhenLocked(), which reports
 * the lock in status pane 0. Overlay changes all call the overlayChanged hook, but only replacing
 * or clearing bumps the generation counter.
 */
#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/workspace.h"
#include "document/doc.h"
#include "document/model.h"
#include "base/drawing_state.h"
#include "view/origin.h"
#include "view/origin_dialog.h"
#include "view/view_detail.h"

namespace pv {


using namespace viewdetail;

Workspace& CDezavaduvuView::workspace() const {
    return doc_.ws;
}

CDezavaduvuView::CDezavaduvuView(CDezavaduvuDoc& doc, Ui& ui) : doc_(doc), ui_(ui) {}

bool CDezavaduvuView::drawingLoaded() const {
    // A drawing counts as loaded once the import recorded at least one group.
    return doc_.ws.import.groupCount != 0;
}

// Returns true, after putting the lock text in status pane 0, when the caller must do nothing.
bool CDezavaduvuView::refuseWhenLocked() {
    if (!doc_.ws.run.locked) return false;
    ui_.setStatus(0, lockedText(ui_));
    return true;
}

// Drawing y grows upwards, so it is subtracted; width and height are ints, so the centre is a
// whole pixel. Example: 800×600, scale 2, no pan: (10, 5) maps to (420, 290).
CDezavaduvuView::PointF CDezavaduvuView::toScreen(double x, double y) const {
    const double cx = width / 2, cy = height / 2;
    return {cx + x * scale + panX + shiftX, cy - y * scale + panY + shiftY};
}

// Scales a window point about the centre by zoom. Example: width 800, zoom 2, px 500: 400 + 100 ×
// 2 = 600, plus pan and shift. With an odd width of 801, whole halves give a centre of 400, real
// halves 400.5.
CDezavaduvuView::PointF CDezavaduvuView::zoomPoint(double px, double py, bool realHalves) const {
    const double cx = realHalves ? width / 2.0 : width / 2;
    const double cy = realHalves ? height / 2.0 : height / 2;
    return {cx + (px - cx) * zoom + panX + shiftX, cy + (py - cy) * zoom + panY + shiftY};
}

void CDezavaduvuView::resize(int w, int h) {
    // The overlay is in window pixels of the old size: the drawing moves under it.
    if ((w != width || h != height) && !overlay_.empty()) clearOverlay();
    width = w;
    height = h;
}

void CDezavaduvuView::repaint() {
    clearOverlay();
    ui_.requestRepaint();
}

// A replacement bumps the generation so a front end that keeps its picture knows to redraw from
// scratch.
void CDezavaduvuView::setOverlay(std::vector<OverlayLine> lines) {
    overlay_ = std::move(lines);
    ++overlayGeneration_;
    notifyOverlay();
}

void CDezavaduvuView::clearOverlay() {
    // Already empty: neither the generation nor the hook changes.
    if (overlay_.empty()) return;
    overlay_.clear();
    ++overlayGeneration_;
    notifyOverlay();
}

void CDezavaduvuView::overlayMoveTo(const Pen& pen, ScreenPoint p) {
    // A new line starts with only its first point.
    overlay_.push_back({pen, {p}});
    notifyOverlay();
}

void CDezavaduvuView::overlayLineTo(ScreenPoint p) {
    // A line-to with no line started is dropped.
    if (overlay_.empty()) return;
    overlay_.back().points.push_back(p);
    notifyOverlay();
}

void CDezavaduvuView::computeFit() {
    const Extents& e = doc_.ws.drawing.extents;
    fitScale = pv::fitScale(width, height, e);
    // The origin uses fitScale, not scale: it stays unzoomed here, and zoomPoint() applies the
    // zoom when originMarker() places it. Example: width 800, sx 1, offset 10, fitScale 2:
    // originScreenX is 400 − 20 = 380.
    scale = fitScale * zoom;
    // The origin is a point of the drawing: it is shown where that point is, and the window's
    // size plays no part in where it lies.
    const OriginState& o = doc_.ws.origin;
    const AxisSigns s = axisSigns(doc_.ws.settings.originSide);
    originScreenX = width / 2.0 - s.sx * o.originOffsetX * fitScale;
    originScreenY = height / 2.0 + s.sy * o.originOffsetY * fitScale;
}

VectGroup* CDezavaduvuView::layerGroup() const {
    // Walks the ring from groups->next; reaching the list's end or wrapping back to the start
    // means the index is past the ring. Example: two groups and index 2 wraps on the second step
    // and gives null.
    if (layerIndex_ < 0 || !doc_.groups || !doc_.groups->next) return nullptr;
    VectGroup* g = doc_.groups->next;
    for (int i = 0; i < layerIndex_; ++i) {
        g = g->next;
        if (!g || g == doc_.groups->next) return nullptr;
    }
    return g;
}

void CDezavaduvuView::resolveLayer() {
    if (showAll) return;
    // A layer index that no longer names a group falls back to showing all layers.
    if (!layerGroup()) {
        showAll = true;
        layerIndex_ = -1;
    }
}

void CDezavaduvuView::drawingChanged() {
    resolveLayer();
    if (!drawingLoaded() || !doc_.groups) return;
    bool unknown = false;
    forEachMember(doc_.groups, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& v) {
            if (!drawableCode(v.type)) unknown = true;
        });
    });
    // One message box per call, however many figures have codes the view cannot draw.
    if (unknown) ui_.messageBox(ui_.say("未识别图形", "Did not identify the graphics"), Buttons::Ok);
}

// --- Input ---

void CDezavaduvuView::mousePress(MouseButton button, int x, int y) {
    if (button != MouseButton::Left) return;
    // Pressing while locked also disarms Pan.
    if (doc_.ws.run.locked) {
        ui_.setStatus(0, lockedText(ui_));
        panMode = false;
        return;
    }
    // A drag starts only with a drawing and Pan armed.
    if (drawingLoaded() && panMode) {
        dragStartX = x;
        dragStartY = y;
        dragging = true;
    }
}

void CDezavaduvuView::mouseMove(int x, int y) {
    // While a simulation runs, pane 2 counts its figures.
    if (doc_.ws.run.simulating) return;
    ui_.setStatus(2, cursorReadout(x, y));
}

void CDezavaduvuView::mouseRelease(MouseButton button, int x, int y) {
    if (button != MouseButton::Left || !drawingLoaded() || !dragging) return;
    if (doc_.ws.run.locked) {
        ui_.setStatus(0, lockedText(ui_));
        return;
    }
    if (!panMode) return;
    // The total offset from the press point, kept until the next paint folds it in.
    dragX = x - dragStartX;
    dragY = y - dragStartY;
    dragging = false;
    repaint();
}

void CDezavaduvuView::wheel(int delta, int x, int y) {
    if (!drawingLoaded()) return;
    if (refuseWhenLocked()) return;
    dragX = dragY = 0;
    // One wheel notch of 120 adds 0.2 to the zoom, clamped to 0.02..1000.
    zoom += delta * 0.2 / 120;
    if (zoom <= 0.02) zoom = 0.02;
    if (zoom >= 1000) zoom = 1000;
    // Keeps the window point under the cursor fixed. Example: width 800, x 600, zoom 1.2: panX =
    // trunc(200 × −0.2) = −40, and zoomPoint(600) gives 400 + 240 − 40 = 600.
    panX = std::trunc((x - width / 2) * (1 - zoom));
    panY = std::trunc((y - height / 2) * (1 - zoom));
    repaint();
}

void CDezavaduvuView::charKey(int code) {
    panMode = false;
    RunState& rs = doc_.ws.run;
    // Esc ends a simulation and lifts the lock, whatever their state.
    if (code == 27) {
        rs.simulating = false;
        rs.locked = false;
        ui_.setStatus(0, ui_.say("就绪", "Ready"));
    } else if (code == ' ' && rs.simulating) {
        // Space holds a running simulation where it is and lets it go on.
        rs.paused = !rs.paused;
        ui_.setStatus(0, rs.paused
                             ? ui_.say("模拟加工已暂停，按空格键继续，按Esc键退出...",
                                   "Simulation paused, press Space to go on or Esc to exit...")
                             : ui_.say("按Esc键或解锁按钮可退出加工...",
                                   "Press the Esc key or unlock button to exit the "
                                   "processing..."));
    }
}

ViewCursor CDezavaduvuView::cursor() const {
    if (!panMode) return ViewCursor::Arrow;
    return dragging ? ViewCursor::PanDragging : ViewCursor::PanArmed;
}

std::string CDezavaduvuView::cursorReadout(int mx, int my) const {
    const int side = sideIndex(doc_.ws.settings.originSide);
    double x, y;
    if (!drawingLoaded()) {
        // With no drawing the read-out counts window pixels from the corner the origin side names.
        x = (side == 0 || side == 1) ? mx : width - mx;
        y = (side == 1 || side == 3) ? my : height - my;
    } else {
        // The reference corner sits 4 pixels in from the chosen window corner, taken as zoomed,
        // and the distance from it is divided back by the zoom.
        const double kx = (side == 0 || side == 1) ? 4 : width - 4;
        const double ky = (side == 1 || side == 3) ? 4 : height - 4;
        const auto c = zoomPoint(kx, ky, true);
        // Before the first fit there is no zoom to divide by: the ruler counts plain pixels.
        const double z = zoom == 0 ? 1 : zoom;
        x = ((side == 0 || side == 1) ? mx - c.x : c.x - mx) / z;
        y = ((side == 0 || side == 2) ? c.y - my : my - c.y) / z;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "X = %.2lf, Y = %.2lf", x, y);
    return buf;
}

// --- Commands ---

void CDezavaduvuView::zoomIn() {
    if (refuseWhenLocked()) return;
    dragX = dragY = 0;
    // Zooms in by 1.25×; only the upper limit is checked, and the pan is left as it was.
    zoom = zoom / 0.8;
    if (zoom > 1000) zoom = 1000;
    repaint();
}

void CDezavaduvuView::zoomOut() {
    if (refuseWhenLocked()) return;
    dragX = dragY = 0;
    // Zooms out by 0.8×; only the lower limit is checked.
    zoom = zoom * 0.8;
    if (zoom < 0.02) zoom = 0.02;
    repaint();
}

void CDezavaduvuView::fitToScreen() {
    if (refuseWhenLocked()) return;
    zoom = 1;
    panX = panY = 0;
    dragX = dragY = shiftX = shiftY = 0;
    repaint();
}

void CDezavaduvuView::panCommand() {
    if (refuseWhenLocked()) return;
    if (drawingLoaded()) panMode = true;
}

void CDezavaduvuView::originAtCorner() {
    if (refuseWhenLocked()) return;
    // Before the first fit there is no scale to measure the drawing with.
    if (zoom == 0 || !(scale > 0) || !std::isfinite(scale)) return;
    dragX = dragY = 0;
    // The drawing is centred on (0, 0): its box's corner lies half its size away, and the
    // offsets that make it program (0, 0) are the same for every orientation.
    const Extents& e = doc_.ws.drawing.extents;
    doc_.ws.origin.originOffsetX = (e.maxX - e.minX) * 0.5;
    doc_.ws.origin.originOffsetY = (e.maxY - e.minY) * 0.5;
    repaint();
}

void CDezavaduvuView::originAtCentre() {
    if (refuseWhenLocked()) return;
    dragX = dragY = 0;
    doc_.ws.origin.reset();  // the drawing's centre
    repaint();
}

void CDezavaduvuView::originDialog() {
    if (refuseWhenLocked()) return;
    if (zoom == 0 || !(scale > 0) || !std::isfinite(scale)) return;
    COrgin dlg(doc_.ws.settings.originSide);
    if (!ui_.runDialog(dlg)) return;
    // Any message from check() rejects the input, leaving the offsets and orientation unchanged.
    if (!dlg.check(ui_).empty()) return;
    dragX = dragY = 0;
    // The origin moves by (x, y) along the program axes in force; a new orientation keeps the
    // offsets, so the origin goes to the mirrored place measured from the new corner.
    doc_.ws.origin.originOffsetX -= dlg.x;
    doc_.ws.origin.originOffsetY -= dlg.y;
    // The side is clamped to 0..3 and kept as its decimal text.
    doc_.ws.settings.originSide = std::to_string(std::clamp(dlg.side, 0, 3));
    repaint();
}

void CDezavaduvuView::lockImage() {
    doc_.ws.run.locked = true;
}

void CDezavaduvuView::unlockImage() {
    doc_.ws.run.locked = false;
    ui_.setStatus(0, ui_.say("就绪", "Ready"));
}

void CDezavaduvuView::showCurrentLayer() {
    if (refuseWhenLocked()) return;
    if (!doc_.groups) return;
    layerIndex_ = Plotvane_ItemGetListNum(doc_.groups) - 1;  // the cursor comes last
    showAll = false;
    repaint();
}

void CDezavaduvuView::showPreviousLayer() {
    if (refuseWhenLocked()) return;
    if (showAll || layerIndex_ < 0 || !doc_.groups) return;
    const int n = Plotvane_ItemGetListNum(doc_.groups);
    // Steps back around the ring: index 0 of 3 becomes 2.
    layerIndex_ = (layerIndex_ - 1 + n) % n;
    repaint();
}

void CDezavaduvuView::showNextLayer() {
    if (refuseWhenLocked()) return;
    if (showAll || layerIndex_ < 0 || !doc_.groups) return;
    const int n = Plotvane_ItemGetListNum(doc_.groups);
    // Steps forward around the ring: the last index goes back to 0.
    layerIndex_ = (layerIndex_ + 1) % n;
    repaint();
}

void CDezavaduvuView::showAllLayers() {
    if (refuseWhenLocked()) return;
    showAll = true;
    repaint();
}

bool CDezavaduvuView::toggleToolBar() {
    // Returns false while locked so the front end leaves the bar as it is.
    if (refuseWhenLocked()) return false;
    toolBarShown = !toolBarShown;
    repaint();
    return true;
}

bool CDezavaduvuView::toggleStatusBar() {
    if (refuseWhenLocked()) return false;
    statusBarShown = !statusBarShown;
    repaint();
    return true;
}

void CDezavaduvuView::resetForRedraw() {
    zoom = 1;
    panX = panY = 0;
    dragX = dragY = shiftX = shiftY = 0;
    showAll = true;
    doc_.ws.run.simulating = false;
    // The origin sits at the whole-pixel window centre until the next computeFit() places it.
    originScreenX = width / 2;
    originScreenY = height / 2;
}

// Unlike resetForRedraw(), this keeps the layer mode and the simulation flag.
void CDezavaduvuView::resetForImport() {
    zoom = 1;
    panX = panY = 0;
    dragX = dragY = shiftX = shiftY = 0;
    doc_.ws.origin.reset();  // the drawing's centre
}

}  // namespace pv
