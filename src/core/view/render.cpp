#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/workspace.h"
#include "document/doc.h"
#include "document/model.h"
#include "view/origin.h"
#include "view/view_detail.h"

// The picture: the drawing in machining order with its travel lines and arrowheads, the frame,
// the origin cross and the axis marker, drawn through the Canvas port.

namespace pv {

using namespace viewdetail;

namespace {

// Collects the picture pen by pen and hands it to the canvas in polylines: one per figure for
// the path, one per travel line and one per arrowhead. Consecutive points on the same pixel are
// merged, which leaves the picture as it is and keeps dense curves cheap.
class Batch {
public:
    Batch(Canvas& c, int w, int h, Pen arrowPen = kArrowPen)
        : canvas_(c), w_(w), h_(h), arrowPen_(arrowPen) {}
    // Outlines only, with `pathPen`: travel lines and arrowheads are left out.
    static Batch outline(Canvas& c, int w, int h, Pen pathPen) {
        Batch b(c, w, h);
        b.pathPen_ = pathPen;
        b.outlineOnly_ = true;
        return b;
    }

    // The path pen's current polyline.
    void pathMove(int x, int y) {
        endPath();
        path_.push_back({x, y});
        grow(x, y);
    }
    void pathLine(int x, int y) {
        if (path_.empty()) {
            path_.push_back({curX_, curY_});
            grow(curX_, curY_);
        }
        if (!(path_.back() == ScreenPoint{x, y})) {
            path_.push_back({x, y});
            grow(x, y);
        }
    }
    void endPath() {
        if (path_.size() >= 2 && visible()) {
            pathStarts_.push_back(pathPoints_.size());
            pathPoints_.insert(pathPoints_.end(), path_.begin(), path_.end());
        }
        path_.clear();
        resetBox();
    }

    // Travel lines go under everything else of the batch, in the order they come: they go to
    // the canvas at once, so that a canvas drawing on another thread starts on them while the
    // figures are still being walked.
    void travel(int x1, int y1, int x2, int y2) {
        if (outlineOnly_ ||
            !segmentVisible(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
            return;
        if (!travelPen_) {
            canvas_.setPen(kTravelPen);
            travelPen_ = true;
        }
        const ScreenPoint pair[2] = {{x1, y1}, {x2, y2}};
        canvas_.polyline(pair, 2);
    }
    void arrowHead(ScreenPoint a, ScreenPoint m, ScreenPoint b) {
        if (outlineOnly_) return;
        if (!segmentVisible(std::min({a.x, m.x, b.x}), std::min({a.y, m.y, b.y}),
                            std::max({a.x, m.x, b.x}), std::max({a.y, m.y, b.y})))
            return;
        arrows_.push_back(a);
        arrows_.push_back(m);
        arrows_.push_back(b);
    }
    void ellipse(int l, int t, int r, int b) {
        if (segmentVisible(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)))
            ellipses_.push_back({l, t, r, b});
    }

    // The pen position of the figure routines (the "current position").
    void setCurrent(int x, int y) { curX_ = x, curY_ = y; }
    int curX() const { return curX_; }
    int curY() const { return curY_; }

    void flush() {
        endPath();
        if (!pathStarts_.empty() || !ellipses_.empty()) {
            canvas_.setPen(pathPen_);
            for (std::size_t i = 0; i < pathStarts_.size(); ++i) {
                const std::size_t end =
                    i + 1 < pathStarts_.size() ? pathStarts_[i + 1] : pathPoints_.size();
                canvas_.polyline(&pathPoints_[pathStarts_[i]], end - pathStarts_[i]);
            }
            for (const Box& e : ellipses_) canvas_.ellipse(e.l, e.t, e.r, e.b);
        }
        if (!arrows_.empty()) {
            canvas_.setPen(arrowPen_);
            for (std::size_t i = 0; i + 2 < arrows_.size(); i += 3)
                canvas_.polyline(&arrows_[i], 3);
        }
    }

private:
    struct Box {
        int l, t, r, b;
    };

    bool segmentVisible(int l, int t, int r, int b) const {
        return r >= -2 && b >= -2 && l <= w_ + 2 && t <= h_ + 2;
    }
    void grow(int x, int y) {
        minX_ = std::min(minX_, x), maxX_ = std::max(maxX_, x);
        minY_ = std::min(minY_, y), maxY_ = std::max(maxY_, y);
    }
    void resetBox() { minX_ = minY_ = 1 << 30, maxX_ = maxY_ = -(1 << 30); }
    bool visible() const { return segmentVisible(minX_, minY_, maxX_, maxY_); }

    Canvas& canvas_;
    int w_, h_;
    Pen arrowPen_;
    Pen pathPen_ = kPathPen;
    bool outlineOnly_ = false;
    int curX_ = 0, curY_ = 0;
    std::vector<ScreenPoint> path_;
    int minX_ = 1 << 30, minY_ = 1 << 30, maxX_ = -(1 << 30), maxY_ = -(1 << 30);
    std::vector<ScreenPoint> pathPoints_;
    std::vector<std::size_t> pathStarts_;
    bool travelPen_ = false;  // the travel pen is set on the canvas
    std::vector<ScreenPoint> arrows_;
    std::vector<Box> ellipses_;
};

// The figure routines of a paint: they keep the pen position and the last point drawn exactly
// as the picture is defined, and leave the pixels to the batch.
class Painter {
public:
    // `pixelRatio`: device pixels per window pixel of the canvas.
    Painter(const CDezavaduvuView& v, Batch& b, double zoom, double pixelRatio = 1)
        : v_(v),
          b_(b),
          zoom_(zoom),
          tolerance_(kDeviceTolerance / (pixelRatio >= 1 && pixelRatio <= 16 ? pixelRatio : 1)) {}

    double lastX = 0, lastY = 0;

    // The arrowhead's two wings leave the segment's midpoint at 28 degrees either side of the
    // direction back to its start. The wings come from the unit direction turned by a fixed
    // rotation, which gives the angles of the defined construction without a trigonometric call
    // per arrow.
    void drawArrow(int type, double x1, double y1, double x2, double y2) {
        const double dx = x1 - x2, dy = y1 - y2;
        if (type == VECT_LINE && dx * dx + dy * dy < 5000) return;
        double ux, uy;
        if (std::fabs(dx) < 0.00001) {
            ux = dy == 0 ? 1 : 0;
            uy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        } else {
            const double l = std::sqrt(dx * dx + dy * dy);
            ux = dx / l, uy = dy / l;
        }
        static const double c = std::cos(0.48869218222222227), s = std::sin(0.48869218222222227);
        const double len = 15 * zoom_;
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const ScreenPoint m{pixel(mx), pixel(my)};
        const ScreenPoint a{pixel(mx + std::trunc(len * (ux * c + uy * s))),
                            pixel(my + std::trunc(len * (uy * c - ux * s)))};
        const ScreenPoint b{pixel(mx + std::trunc(len * (ux * c - uy * s))),
                            pixel(my + std::trunc(len * (uy * c + ux * s)))};
        b_.arrowHead(a, m, b);
    }

    // The travel line at the start of a figure (S in screen pixels).
    void travelTo(double sx, double sy, bool first, bool second, bool always = false) {
        const auto om = v_.originMarker();
        if (!first) {
            b_.travel(pixel(om.x), pixel(om.y), pixel(sx), pixel(sy));
            drawArrow(VECT_LINE, om.x, om.y, sx, sy);
        } else if (!second || always) {
            b_.travel(b_.curX(), b_.curY(), pixel(sx), pixel(sy));
            drawArrow(VECT_LINE, lastX, lastY, sx, sy);
        } else {
            return;
        }
        b_.endPath();
        b_.setCurrent(pixel(sx), pixel(sy));
        lastX = sx, lastY = sy;
    }

    void lineTo(double x, double y) {
        b_.pathLine(pixel(x), pixel(y));
        b_.setCurrent(pixel(x), pixel(y));
    }

    void figure(const Vect& f, bool first, bool second) {
        switch (f.type) {
            case VECT_LINE:
                line(f, first, second);
                break;
            case VECT_CIRC:
                circle(f, first, second);
                break;
            case VECT_ELLIPSE:
            case VECT_EARC:
                ellipse(f, first, second);
                break;
            case VECT_ARC:
                arc(f, first, second);
                break;
            case VECT_BEZIER:
                bezier(f, first, second);
                break;
            default:
                break;  // reported once per change of the drawing, never here
        }
        b_.endPath();
    }

private:
    void line(const Vect& f, bool first, bool second) {
        if (!f.segs) return;
        if (f.pathFlag == PATH_EMPTY) {
            const auto e = v_.toScreen(f.segs->endX, f.segs->endY);
            travelTo(e.x, e.y, first, second, true);
            return;
        }
        const auto s = v_.toScreen(f.segs->startX, f.segs->startY);
        travelTo(s.x, s.y, first, second);
        forEachMember(f.segs, [&](const Seg& g) {
            const auto e = v_.toScreen(g.endX, g.endY);
            lineTo(e.x, e.y);
            drawArrow(VECT_LINE, lastX, lastY, e.x, e.y);
            lastX = e.x, lastY = e.y;
        });
    }

    void circle(const Vect& f, bool first, bool second) {
        const auto s = v_.toScreen(f.cx - f.r, f.cy);
        travelTo(s.x, s.y, first, second);
        const auto tl = v_.toScreen(f.cx - f.r, f.cy + f.r);
        const auto br = v_.toScreen(f.cx + f.r, f.cy - f.r);
        const int l = pixel(tl.x), t = pixel(tl.y), r = pixel(br.x), bt = pixel(br.y);
        b_.endPath();
        b_.ellipse(l, t, r, bt);
        if (f.clockwise == 0)
            drawArrow(VECT_CIRC, r, bt, r, t);
        else
            drawArrow(VECT_CIRC, r, t, r, bt);
        b_.setCurrent(pixel(s.x), pixel(s.y));
        lastX = s.x, lastY = s.y;
    }

    // The ellipse's outline in screen pixels, as the defined walk places it: N samples evenly
    // spread along the A axis, half on each side. Only its two arrowheads are taken from those
    // samples; the outline itself is drawn through points spread evenly in angle, as many as
    // keep it within a quarter pixel of the true curve at the scale in force: the defined count
    // (about 200 per unit of the A radius, whatever the zoom) costs millions of points on a large
    // drawing and looks no different.
    void ellipse(const Vect& f, bool first, bool second) {
        const double th = f.rot * DEG2RAD, c = std::cos(th), sn = std::sin(th);
        const double s = f.rot > 90 ? 1 : -1;
        auto world = [&](double u, double v) {
            return v_.toScreen(f.cx + u * c - v * sn, f.cy + u * sn + v * c);
        };
        const auto start = world(s * f.a, 0);
        travelTo(start.x, start.y, first, second);
        const long n = ellipseSampleCount(f.a, 400);
        const long h = n / 2;
        const double du = 2 * f.a / static_cast<double>(h);
        const double side1 = s * (f.clockwise == 0 ? 1 : -1);
        auto sample = [&](long i) {
            if (i == n) return world(s * f.a, 0);
            const bool firstHalf = i <= h - 1;
            const double u = firstHalf ? s * (f.a - static_cast<double>(i) * du)
                                       : s * (static_cast<double>(i) * du - 3 * f.a);
            const double ratio = f.a == 0 ? 1 : (u * u) / (f.a * f.a);
            const double mag = f.b * std::sqrt(std::max(0.0, 1 - ratio));
            return world(u, firstHalf ? side1 * mag : -side1 * mag);
        };
        const double radius = std::max(std::fabs(f.a), std::fabs(f.b));
        // Without a travel line the walk continues from where the pen rests.
        lineTo(start.x, start.y);
        if (!offScreen(f.cx, f.cy, radius)) {
            const long steps = screenSteps(radius * v_.scale, 360, tolerance_);
            // (cos t, sin t) turned step by step; the walk ends exactly on S.
            const double step = kTwoPi / static_cast<double>(steps);
            const double cs = std::cos(step), ss = std::sin(step);
            double ct = 1, st = 0;
            for (long k = 1; k < steps; ++k) {
                const double nc = ct * cs - st * ss;
                st = st * cs + ct * ss;
                ct = nc;
                const auto p = world(s * f.a * ct, side1 * f.b * st);
                lineTo(p.x, p.y);
            }
            lineTo(start.x, start.y);
            const long q1 = (n + 1) / 4, q3 = 3 * ((n + 1) / 4);
            for (long q : {q1, q3}) {
                const auto from = sample(q - 1), to = sample(q);
                drawArrow(f.type, from.x, from.y, to.x, to.y);
            }
        }
        lastX = start.x, lastY = start.y;
    }

    // The arc as the defined chords place it (at most 0.02 drawing units of sagitta); drawn
    // through fewer chords where a quarter pixel allows, its arrowhead on the defined middle
    // chord.
    void arc(const Vect& f, bool first, bool second) {
        const auto s =
            v_.toScreen(f.cx + f.r * std::cos(f.a * DEG2RAD), f.cy + f.r * std::sin(f.a * DEG2RAD));
        travelTo(s.x, s.y, first, second);
        double sweep = f.clockwise == 0 ? f.b - f.a : f.a - f.b;
        if (sweep <= 0) sweep += 360;
        const long n = arcChordCount(f.r, sweep, 0.02);
        auto point = [&](long j, long of) {
            const double step = static_cast<double>(j) * sweep / static_cast<double>(of);
            const double ang = (f.clockwise == 0 ? f.a + step : f.a - step) * DEG2RAD;
            return v_.toScreen(f.cx + f.r * std::cos(ang), f.cy + f.r * std::sin(ang));
        };
        const auto end = point(n, n);
        if (!offScreen(f.cx, f.cy, std::fabs(f.r))) {
            long m = n;
            if (v_.scale > 0 && std::isfinite(v_.scale))
                m = std::min(n, arcChordCount(f.r, sweep, tolerance_ / v_.scale));
            for (long j = 1; j < m; ++j) {
                const auto p = point(j, m);
                lineTo(p.x, p.y);
            }
            lineTo(end.x, end.y);
            // The arrowhead of the defined walk: on the chord after the middle one.
            const long j = n / 2 + 1;
            if (j <= n) {
                const auto from = point(j - 1, n), to = point(j, n);
                drawArrow(VECT_ARC, from.x, from.y, to.x, to.y);
            }
        } else {
            // Where the pen rests matters to the next figure: the first chord and the end.
            const auto p = point(1, n);
            lineTo(p.x, p.y);
            lineTo(end.x, end.y);
        }
        lastX = end.x, lastY = end.y;
    }

    // True when a figure within `radius` drawing units of (cx, cy) cannot reach the client
    // area, arrowheads (15 pixels at zoom 1) included.
    bool offScreen(double cx, double cy, double radius) const {
        const auto c = v_.toScreen(cx, cy);
        const double reach = radius * v_.scale + 15 * std::max(1.0, zoom_) + 4;
        if (!std::isfinite(reach) || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        return c.x + reach < 0 || c.y + reach < 0 || c.x - reach > v_.width ||
               c.y - reach > v_.height;
    }

    // Chords of a full turn of radius `px` window pixels that keep within `tolerance` of it: a
    // multiple of 4, at least 8, at most kMaxCurveSamples.
    static long screenSteps(double px, double degrees, double tolerance) {
        if (!(px > tolerance) || !std::isfinite(px)) return 8;
        const double per = 2 * std::acos(1 - tolerance / px);
        double k = std::ceil(degrees * DEG2RAD / per);
        if (!(k >= 8)) k = 8;
        if (k > static_cast<double>(kMaxCurveSamples)) k = static_cast<double>(kMaxCurveSamples);
        const long steps = static_cast<long>(k);
        return (steps + 3) / 4 * 4;
    }

    struct PF {
        float x, y;
    };

    PF screenF(float x, float y) const {
        const float cx = static_cast<float>(v_.width / 2), cy = static_cast<float>(v_.height / 2);
        const float sc = static_cast<float>(v_.scale);
        return {cx + x * sc + static_cast<float>(v_.panX) + static_cast<float>(v_.shiftX),
                cy - y * sc + static_cast<float>(v_.panY) + static_cast<float>(v_.shiftY)};
    }

    void bezier(const Vect& f, bool first, bool second) {
        if (!f.segs) return;
        const auto s = v_.toScreen(f.segs->startX, f.segs->startY);
        travelTo(s.x, s.y, first, second);
        const int count = Plotvane_ItemGetListNum(f.segs);
        if (count % 3 != 0) {
            b_.pathMove(pixel(s.x), pixel(s.y));
            b_.setCurrent(pixel(s.x), pixel(s.y));
            forEachMember(f.segs, [&](const Seg& g) {
                const auto e = v_.toScreen(g.endX, g.endY);
                lineTo(e.x, e.y);
                drawArrow(VECT_LINE, lastX, lastY, e.x, e.y);
                lastX = e.x, lastY = e.y;
            });
            return;
        }
        std::vector<PF> samples;
        const Seg* g = f.segs;
        for (int piece = 0; piece < count / 3; ++piece) {
            const Seg* g1 = g;
            const Seg* g2 = g1->next;
            const Seg* g3 = g2->next;
            g = g3->next;
            const PF p0{static_cast<float>(g1->startX), static_cast<float>(g1->startY)};
            const PF p1{static_cast<float>(g1->endX), static_cast<float>(g1->endY)};
            const PF p2{static_cast<float>(g2->endX), static_cast<float>(g2->endY)};
            const PF p3{static_cast<float>(g3->endX), static_cast<float>(g3->endY)};
            const int n = bezierSampleCount(std::fabs(p1.x - p0.x) + std::fabs(p3.x - p2.x) +
                                            std::fabs(p3.y - p2.y) + std::fabs(p1.y - p0.y));
            samples.clear();
            for (int i = 0; i < n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n - 1);
                const float m = 1 - t;
                const float a0 = m * m * m, a1 = 3 * m * m * t, a2 = 3 * m * t * t, a3 = t * t * t;
                samples.push_back(screenF(a0 * p0.x + a1 * p1.x + a2 * p2.x + a3 * p3.x,
                                          a0 * p0.y + a1 * p1.y + a2 * p2.y + a3 * p3.y));
            }
            b_.pathMove(pixel(samples[0].x), pixel(samples[0].y));
            b_.setCurrent(pixel(samples[0].x), pixel(samples[0].y));
            for (int i = 1; i < n; ++i) {
                lineTo(samples[static_cast<std::size_t>(i)].x,
                       samples[static_cast<std::size_t>(i)].y);
                if (i == n / 2 && n != 8 && i + 1 < n) {
                    const PF a = samples[static_cast<std::size_t>(i)];
                    const PF c = samples[static_cast<std::size_t>(i + 1)];
                    drawArrow(VECT_BEZIER, a.x, a.y, c.x, c.y);
                }
                lastX = samples[static_cast<std::size_t>(i)].x;
                lastY = samples[static_cast<std::size_t>(i)].y;
            }
        }
    }

    const CDezavaduvuView& v_;
    Batch& b_;
    double zoom_;
    double tolerance_;  // in window pixels
};

}  // namespace

long ellipseSampleCount(double a, double perUnit) {
    const double n = std::trunc(a * perUnit);
    if (!(n >= 4)) return 4;  // also for NaN
    if (n > static_cast<double>(kMaxCurveSamples)) return kMaxCurveSamples;
    return static_cast<long>(n);
}

long arcChordCount(double r, double sweepDeg, double sagitta) {
    if (!std::isfinite(r) || r <= 0 || !std::isfinite(sweepDeg)) return 1;
    auto fits = [&](double k) {
        return r * (1 - std::cos(sweepDeg / (2 * k) * DEG2RAD)) <= sagitta;
    };
    if (fits(1)) return 1;
    // Start near the answer and settle on the smallest count that fits.
    const double c = 1 - sagitta / r;
    double guess = c > -1 ? std::ceil(sweepDeg * DEG2RAD / (2 * std::acos(c))) : 1;
    if (!(guess >= 1)) guess = 1;
    if (guess > static_cast<double>(kMaxCurveSamples)) return kMaxCurveSamples;
    long k = static_cast<long>(guess);
    while (k > 1 && fits(static_cast<double>(k - 1))) --k;
    while (k < kMaxCurveSamples && !fits(static_cast<double>(k))) ++k;
    return k;
}

int bezierSampleCount(float legSum) {
    if (!(legSum >= 8)) return 8;
    if (legSum >= 50) return 50;
    return static_cast<int>(legSum);
}

void CDezavaduvuView::paintOverlay(Canvas& canvas) const {
    for (const OverlayLine& l : overlay_) {
        if (l.points.size() < 2) continue;
        canvas.setPen(l.pen);
        canvas.polyline(l.points.data(), l.points.size());
    }
}

void CDezavaduvuView::paint(Canvas& canvas) {
    const Size size = canvas.clientSize();
    width = size.width;
    height = size.height;

    auto axisMarker = [&] {
        const double savedZoom = zoom;
        if (zoom == 0) zoom = 1;
        const int side = sideIndex(doc_.ws.settings.originSide);
        const double kx = (side == 0 || side == 1) ? 4 : width - 4;
        const double ky = (side == 1 || side == 3) ? 4 : height - 4;
        const double hx = (side == 0 || side == 1) ? 1 : -1;
        const double vy = (side == 1 || side == 3) ? 1 : -1;
        const double sx = kx + 15 * hx, sy = ky + 15 * vy;
        const auto start = zoomPoint(sx, sy, true);
        const auto xEnd = zoomPoint(kx + 70 * hx, sy, true);
        const auto yEnd = zoomPoint(sx, ky + 70 * vy, true);
        const auto xTip = zoomPoint(sx + 125 * hx, sy, true);
        const auto yTip = zoomPoint(sx, sy + 125 * vy, true);
        canvas.setPen(kMarkerPen);
        const ScreenPoint xArm[2] = {{pixel(start.x), pixel(start.y)},
                                     {pixel(xEnd.x), pixel(xEnd.y)}};
        const ScreenPoint yArm[2] = {{pixel(start.x), pixel(start.y)},
                                     {pixel(yEnd.x), pixel(yEnd.y)}};
        canvas.polyline(xArm, 2);
        canvas.polyline(yArm, 2);
        Batch heads(canvas, width, height, kMarkerPen);
        Painter p(*this, heads, zoom);
        p.drawArrow(0, start.x, start.y, xTip.x, xTip.y);
        p.drawArrow(0, start.x, start.y, yTip.x, yTip.y);
        heads.flush();
        zoom = savedZoom;
    };

    if (!drawingLoaded()) {
        canvas.fillRect(0, 0, width, height, kEmptyBackground);
        axisMarker();
        return;
    }
    if (!doc_.groups) return;
    canvas.fillRect(0, 0, width, height, kBackground);
    // A client area this small has no room for the drawing: the fit would divide by zero or
    // less, so the last fit stays and nothing is drawn.
    if (width <= 8 || height <= 8) return;
    computeFit();
    resolveLayer();
    VectGroup* single = showAll ? nullptr : layerGroup();

    shiftX += dragX;
    shiftY += dragY;
    dragX = dragY = 0;

    // Frame through the zoomed corners, then the origin cross.
    const auto tl = zoomPoint(4, 4, true), bl = zoomPoint(4, height - 4, true);
    const auto br = zoomPoint(width - 4, height - 4, true), tr = zoomPoint(width - 4, 4, true);
    const ScreenPoint frame[5] = {{pixel(tl.x), pixel(tl.y)},
                                  {pixel(bl.x), pixel(bl.y)},
                                  {pixel(br.x), pixel(br.y)},
                                  {pixel(tr.x), pixel(tr.y)},
                                  {pixel(tl.x), pixel(tl.y)}};
    canvas.setPen(kFramePen);
    canvas.polyline(frame, 5);
    const auto om = originMarker();
    const int ox = pixel(om.x), oy = pixel(om.y);
    const ScreenPoint crossH[2] = {{ox - 6, oy}, {ox + 6, oy}};
    const ScreenPoint crossV[2] = {{ox, oy - 6}, {ox, oy + 6}};
    canvas.setPen(kCrossPen);
    canvas.polyline(crossH, 2);
    canvas.polyline(crossV, 2);
    if (!single) axisMarker();

    Batch batch(canvas, width, height);
    Painter painter(*this, batch, zoom, canvas.pixelRatio());
    batch.setCurrent(ox, oy);
    if (single) {
        bool flag = false;
        forEachMember(single->vects, [&](Vect& v) {
            painter.figure(v, flag, flag);
            flag = true;
        });
    } else {
        bool first = false;
        forEachMember(doc_.groups->next, [&](VectGroup& g) {
            bool second = false;
            forEachMember(g.vects, [&](Vect& v) {
                painter.figure(v, first, second);
                first = second = true;
            });
        });
    }
    batch.flush();
    lastX = painter.lastX;
    lastY = painter.lastY;
    if (orderHighlight_ && doc_.groups) {
        Batch marks = Batch::outline(canvas, width, height, kHighlightPen);
        Painter outline(*this, marks, zoom);
        forEachMember(doc_.groups->vects, [&](Vect& v) {
            const bool jump = v.type == VECT_LINE && v.pathFlag == PATH_EMPTY;
            if (!jump && v.segs && v.segs->number == *orderHighlight_)
                outline.figure(v, true, false);
        });
        marks.flush();
    }
    if (!single && !keepStatus) ui_.setStatus(0, ui_.say("就绪", "Ready"));
}

}  // namespace pv
