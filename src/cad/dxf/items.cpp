#include "items.h"

#include <algorithm>
#include <cmath>

namespace cad::dxf {

namespace {

constexpr double kRadToDeg = 180.0 / kPi;

// Library start angle: the negated true angle, in [0, 2·kLibPi).
double libStart(double trueDeg) {
    double a = std::fmod(-trueDeg * kDegToLib, 2 * kLibPi);
    if (a < 0) a += 2 * kLibPi;
    if (a >= 2 * kLibPi) a = 0;
    return a;
}

// The program recognises a closed ellipse by these two values truncated to whole degrees
// (360 and -360).
constexpr double kFullStart = 360.0000001 * kDegToLib;
constexpr double kFullSweep = -360.0000001 * kDegToLib;

// Parts of a turn this close to a whole one are the closed curve.
constexpr double kFullTurnDeg = 360.0 - 1e-7;

void setBox(Vect* v, double x0, double y0, double x1, double y1) {
    v->a = x0;
    v->b = y0;
    v->cx = x1;
    v->cy = y1;
}

}  // namespace

ItemSink::~ItemSink() {
    for (VectGroup* g : groups_)
        if (g) Plotvane_DeleteChain(g);
}

Vect* ItemSink::newItem(int group, std::int32_t type) {
    if (group < 0) group = 0;
    if (static_cast<std::size_t>(group) >= groups_.size()) {
        groups_.resize(group + 1, nullptr);
        lastItem_.resize(group + 1, nullptr);
    }
    Vect* v = Plotvane_NewVect();
    v->type = type;
    if (!groups_[group]) {
        VectGroup* g = Plotvane_NewVectGroup();
        g->number = 0;
        g->vects = v;
        groups_[group] = g;
        order_.push_back(group);
    } else {
        Plotvane_ItemInsertAfter(lastItem_[group], v);
    }
    lastItem_[group] = v;
    ++items_;
    return v;
}

Seg* ItemSink::addSeg(Vect* v, Seg* last) {
    Seg* s = Plotvane_NewSeg();
    s->type = ITEM_SEG;
    if (!last)
        v->segs = s;
    else
        Plotvane_ItemInsertAfter(last, s);
    ++segs_;
    return s;
}

void ItemSink::polyline(int group, const P2* pts, std::size_t n) {
    if (n >= 2) points(group, VECT_LINE, pts, n, 1);
}

// Takes the cost of an item of `segs` Segs from the budget; when only part of it fits, `segs`
// becomes what fits (a multiple of `step`) and the item counts as cut. False when nothing fits.
bool ItemSink::charge(std::size_t& segs, std::size_t step) {
    std::size_t fit = std::min({segs, budget_.segsLeft(), maxSegs_ - std::min(maxSegs_, segs_)});
    fit -= fit % step;
    if (fit < segs) ++cut_;
    if (fit == 0) return false;
    segs = fit;
    budget_.take(1, segs);
    return true;
}

Vect* ItemSink::points(int group, std::int32_t type, const P2* pts, std::size_t n,
                       std::size_t step) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!sane(pts[i].x) || !sane(pts[i].y)) {
            ++bad_;
            return nullptr;
        }
    }
    std::size_t segs = n - 1;
    if (!charge(segs, step)) return nullptr;
    n = segs + 1;
    Vect* v = newItem(group, type);
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    Seg* last = nullptr;
    for (std::size_t i = 1; i < n; ++i) {
        last = addSeg(v, last);
        last->startX = pts[i - 1].x;
        last->startY = pts[i - 1].y;
        last->endX = pts[i].x;
        last->endY = pts[i].y;
        x0 = std::min(x0, pts[i].x), x1 = std::max(x1, pts[i].x);
        y0 = std::min(y0, pts[i].y), y1 = std::max(y1, pts[i].y);
    }
    setBox(v, x0, y0, x1, y1);
    return v;
}

void ItemSink::bezier(int group, const P2* pts, std::size_t n) {
    if (n >= 4 && (n - 1) % 3 == 0) points(group, VECT_BEZIER, pts, n, 3);
}

void ItemSink::circleItem(int group, P2 c, double r, double startDeg, double sweepDeg, bool full) {
    Vect* v = newItem(group, full ? VECT_CIRC : VECT_ELLIPTIC);
    setBox(v, c.x - r, c.y - r, c.x + r, c.y + r);
    v->rot = 0;
    Seg* s = addSeg(v, nullptr);
    double a0 = startDeg * kPi / 180, a1 = (startDeg + sweepDeg) * kPi / 180;
    s->startX = c.x + r * std::cos(a0);
    s->startY = c.y + r * std::sin(a0);
    s->endX = c.x + r * std::cos(a1);
    s->endY = c.y + r * std::sin(a1);
    if (full) return;
    s->startAngle = libStart(startDeg);
    s->endAngle = -sweepDeg * kDegToLib;
}

void ItemSink::conic(int group, P2 c, P2 u, P2 v, double t0, double sweep) {
    // The whole curve lies within |c| + |u| + |v| of the origin.
    if (!(sane(std::fabs(c.x) + std::fabs(u.x) + std::fabs(v.x)) &&
          sane(std::fabs(c.y) + std::fabs(u.y) + std::fabs(v.y)) && std::isfinite(t0) &&
          std::isfinite(sweep))) {
        ++bad_;
        return;
    }
    bool full = std::fabs(sweep) * kRadToDeg >= kFullTurnDeg;
    if (full) sweep = sweep < 0 ? -2 * kPi : 2 * kPi;
    auto at = [&](double t) {
        return P2{c.x + u.x * std::cos(t) + v.x * std::sin(t),
                  c.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };

    // Principal axes of the curve: A the longer, B the shorter.
    double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
    double ts = 0.5 * std::atan2(2 * uv, uu - vv);
    auto axes = [&](double t, P2& A, P2& B) {
        double ct = std::cos(t), st = std::sin(t);
        A = {u.x * ct + v.x * st, u.y * ct + v.y * st};
        B = {-u.x * st + v.x * ct, -u.y * st + v.y * ct};
    };
    P2 A, B;
    axes(ts, A, B);
    double a = std::hypot(A.x, A.y), b = std::hypot(B.x, B.y);
    if (a < b) {
        ts += kPi / 2;
        axes(ts, A, B);
        a = std::hypot(A.x, A.y), b = std::hypot(B.x, B.y);
    }
    if (!(a > 0)) return;  // a point

    // Seen edge-on the curve is a line: keep its trace as a polyline.
    if (b <= a * 1e-9) {
        int n = std::clamp(static_cast<int>(std::fabs(sweep) * 16), 8, 256);
        std::vector<P2> pts(n + 1);
        for (int i = 0; i <= n; ++i) pts[i] = at(t0 + sweep * i / n);
        polyline(group, pts.data(), pts.size());
        return;
    }

    std::size_t one = 1;
    if (!charge(one, 1)) return;
    double orient = u.x * v.y - u.y * v.x;  // > 0: t grows counter-clockwise
    // The program takes a box whose sides differ by at most 0.001 for a circle.
    if (2 * (a - b) <= 0.001) {
        double r = 0.5 * (a + b);
        P2 p0 = at(t0);
        double startDeg = std::atan2(p0.y - c.y, p0.x - c.x) * kRadToDeg;
        double sweepDeg = (orient >= 0 ? sweep : -sweep) * kRadToDeg;
        if (!full && a != b) {
            // Nearly round: follow the true end point.
            P2 p1 = at(t0 + sweep);
            double endDeg = std::atan2(p1.y - c.y, p1.x - c.x) * kRadToDeg;
            double d = std::remainder(endDeg - (startDeg + sweepDeg), 360.0);
            sweepDeg += d;
        }
        circleItem(group, c, r, startDeg, sweepDeg, full);
        return;
    }

    // Ellipse: point = c + a·cos s·ua + b·sin s·va, va = ua turned +90°.
    P2 ua{A.x / a, A.y / a};
    P2 va{-ua.y, ua.x};
    double sign = (B.x * va.x + B.y * va.y) >= 0 ? 1.0 : -1.0;
    double rotDeg = std::atan2(ua.y, ua.x) * kRadToDeg;
    double shiftDeg = -ts * kRadToDeg * sign;
    if (rotDeg < 0) {
        rotDeg += 180;
        shiftDeg += 180;
    }
    if (rotDeg >= 180) {
        rotDeg -= 180;
        shiftDeg += 180;
    }
    Vect* it = newItem(group, VECT_ELLIPTIC);
    setBox(it, c.x - a, c.y - b, c.x + a, c.y + b);
    it->rot = -rotDeg * kDegToLib;
    Seg* s = addSeg(it, nullptr);
    if (full) {
        P2 p = at(t0);
        s->startX = s->endX = p.x;
        s->startY = s->endY = p.y;
        s->startAngle = kFullStart;
        s->endAngle = kFullSweep;
        return;
    }
    double s0 = sign * t0 * kRadToDeg + shiftDeg;
    double span = sign * sweep * kRadToDeg;
    P2 p0 = at(t0), p1 = at(t0 + sweep);
    if (span < 0) {
        // Delivered counter-clockwise: from the end back to the start.
        s0 += span;
        span = -span;
        std::swap(p0, p1);
    }
    s->startX = p0.x, s->startY = p0.y, s->endX = p1.x, s->endY = p1.y;
    s->startAngle = libStart(s0);
    s->endAngle = -span * kDegToLib;
}

VectGroup* ItemSink::release(std::vector<int>& order) {
    order = order_;
    VectGroup* first = nullptr;
    VectGroup* last = nullptr;
    for (int id : order_) {
        VectGroup* g = groups_[id];
        groups_[id] = nullptr;
        if (!first)
            first = g;
        else
            Plotvane_ItemInsertAfter(last, g);
        last = g;
    }
    groups_.clear();
    lastItem_.clear();
    order_.clear();
    return first;
}

}  // namespace cad::dxf
