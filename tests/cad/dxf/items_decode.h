// Test helpers: reads the library's items back into points the way the program's import
// converts them, so tests check the geometry the program will really see.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cad/import.h"

namespace dxftest {

struct Pt {
    double x = 0, y = 0;
};

// One decoded item: shape and clockwise are set per kind, pts runs from the item's start to its
// end, and only the curve kinds fill the numeric fields below.
struct Item {
    int type = 0;       // library code
    std::string shape;  // "line", "bezier", "circle", "arc", "ellipse", "earc"
    bool clockwise = false;
    std::vector<Pt> pts;  // sampled along the item in its direction
    // With no samples, start() and end() return the origin, so an empty item reads as a point at
    // (0,0) rather than failing.
    Pt start() const { return pts.empty() ? Pt{} : pts.front(); }
    Pt end() const { return pts.empty() ? Pt{} : pts.back(); }
    // Program-side values (degrees) for the curve kinds.
    double cx = 0, cy = 0, r = 0, a = 0, b = 0, rot = 0, startDeg = 0, endDeg = 0;
};

struct Layer {
    std::string name;
    std::vector<Item> items;
};

inline constexpr double kDeg2Rad = 3.1415926 / 180.0;  // the program's factor

// The step angle in radians is sqrt(0.004/r), capped at 0.1, and the count is the sweep divided by
// it, clamped to 8..20000; for r=10 a 360-degree sweep gives 6.2831852/0.02 = 314.16, so 315
// steps.
inline int stepsFor(double sweepDeg, double radius) {
    double step = std::sqrt(0.004 / std::max(radius, 1e-9));  // chord error about 0.0005
    int n = static_cast<int>(std::ceil(std::fabs(sweepDeg) * kDeg2Rad / std::min(step, 0.1)));
    return std::max(8, std::min(n, 20000));
}

inline Item decodeItem(const Vect* v) {
    Item it;
    it.type = v->type;
    // Segs form a ring that may be closed or null-terminated; both loops below stop at null or on
    // returning to the first Seg.
    const Seg* first = v->segs;
    switch (v->type) {
        case VECT_LINE:
        case VECT_BEZIER: {
            it.shape = v->type == VECT_LINE ? "line" : "bezier";
            std::vector<Pt> ctrl;
            const Seg* s = first;
            // A null chain leaves pts empty while shape stays set.
            if (!s) break;
            // The first start point, then each Seg's end point, so n Segs give n+1 control points.
            ctrl.push_back({s->startX, s->startY});
            do {
                ctrl.push_back({s->endX, s->endY});
                s = s->next;
            } while (s && s != first);
            if (v->type == VECT_LINE) {
                it.pts = ctrl;
                break;
            }
            // Consecutive cubics share an endpoint: 7 points make two cubics at i=0 and i=3, and a
            // partial tail is skipped by the loop condition.
            EXPECT_EQ((ctrl.size() - 1) % 3, 0u) << "Bezier chain needs 3 Segs per cubic";
            it.pts.push_back(ctrl[0]);
            for (std::size_t i = 0; i + 3 < ctrl.size(); i += 3) {
                double len = 0;
                for (int k = 0; k < 3; ++k)
                    len += std::hypot(ctrl[i + k + 1].x - ctrl[i + k].x,
                                      ctrl[i + k + 1].y - ctrl[i + k].y);
                // One sample per 0.01 of control-polygon length, clamped to 4..2000; for example,
                // a length of 0.5 gives 50 samples. Sampling starts at k=1 because the shared
                // start point is already in pts.
                int n = std::max(4, std::min(2000, static_cast<int>(len / 0.01)));
                for (int k = 1; k <= n; ++k) {
                    double t = static_cast<double>(k) / n, s1 = 1 - t;
                    double b0 = s1 * s1 * s1, b1 = 3 * s1 * s1 * t, b2 = 3 * s1 * t * t,
                           b3 = t * t * t;
                    it.pts.push_back({b0 * ctrl[i].x + b1 * ctrl[i + 1].x + b2 * ctrl[i + 2].x +
                                          b3 * ctrl[i + 3].x,
                                      b0 * ctrl[i].y + b1 * ctrl[i + 1].y + b2 * ctrl[i + 2].y +
                                          b3 * ctrl[i + 3].y});
                }
            }
            break;
        }
        case VECT_CIRC: {
            it.shape = "circle";
            // The centre is the midpoint between a and cx and between b and cy; the radius uses
            // only the cy-b extent.
            it.cx = v->a + (v->cx - v->a) * 0.5;
            it.cy = v->b + (v->cy - v->b) * 0.5;
            it.r = (v->cy - v->b) * 0.5;
            int n = stepsFor(360, it.r);
            for (int k = 0; k <= n; ++k) {
                double t = 360.0 * k / n * kDeg2Rad;
                it.pts.push_back({it.cx + it.r * std::cos(t), it.cy + it.r * std::sin(t)});
            }
            break;
        }
        case VECT_ELLIPTIC: {
            double width = v->cx - v->a, height = v->cy - v->b;
            // Seg angles are in radians and are turned into degrees here.
            double H = first->startAngle * 180 / 3.1415926;
            double E = first->endAngle * 180 / 3.1415926;
            // Extents within 0.001 of each other are decoded as a circular arc.
            if (std::fabs(width - height) <= 0.001) {
                it.shape = "arc";
                it.r = width * 0.5;
                it.cx = v->a + it.r;
                it.cy = v->b + it.r;
                // The start angle is 360-H. A negative E gives a counter-clockwise arc ending at
                // a-E (H=90, E=-45 gives 270 to 315), and a positive E gives a clockwise one
                // (H=90, E=45 gives 270 down to 225).
                double a = 360 - H, b;
                if (E < 0) {
                    b = a - E;
                    if (b >= 360) b -= 360;
                } else {
                    it.clockwise = true;
                    b = a - E;
                    if (b < 0) b += 360;
                }
                it.a = a;
                it.b = b;
                // The span is folded into (0,360], so equal start and end angles sample a full
                // turn.
                double span = it.clockwise ? a - b : b - a;
                while (span <= 0) span += 360;
                while (span > 360) span -= 360;
                int n = stepsFor(span, it.r);
                for (int k = 0; k <= n; ++k) {
                    double t = (a + (it.clockwise ? -span : span) * k / n) * kDeg2Rad;
                    it.pts.push_back({it.cx + it.r * std::cos(t), it.cy + it.r * std::sin(t)});
                }
                break;
            }
            it.a = width * 0.5;
            it.b = height * 0.5;
            it.cx = v->a + it.a;
            it.cy = v->b + it.b;
            double rdeg = v->rot * 180 / 3.1415926;
            // A rotation in (0,180] degrees maps to 180 minus it, and anything else is negated: 30
            // gives 150, -30 gives 30.
            it.rot = (rdeg > 0 && rdeg <= 180) ? 180 - rdeg : -rdeg;
            double from, to;
            // The int casts truncate, so H=360.7 and E=-360.2 still count as a full ellipse.
            if (static_cast<int>(H) == 360 && static_cast<int>(E) == -360) {
                it.shape = "ellipse";
                from = 0, to = 360;
            } else {
                it.shape = "earc";
                EXPECT_LT(E, 0) << "elliptic arcs are delivered with a negative sweep";
                // An elliptic arc runs from 360-H up to that minus E; for example, H=90 and E=-90
                // give 270 to 360.
                from = 360 - H;
                to = from - E;
            }
            it.startDeg = from;
            it.endDeg = to;
            double cr = std::cos(it.rot * kDeg2Rad), sr = std::sin(it.rot * kDeg2Rad);
            // The step count treats the half-width a as the radius.
            int n = stepsFor(to - from, it.a);
            for (int k = 0; k <= n; ++k) {
                double t = (from + (to - from) * k / n) * kDeg2Rad;
                double ex = it.a * std::cos(t), ey = it.b * std::sin(t);
                it.pts.push_back({it.cx + ex * cr - ey * sr, it.cy + ex * sr + ey * cr});
            }
            break;
        }
        default:
            ADD_FAILURE() << "unexpected item code " << v->type;
    }
    return it;
}

// The whole ring of groups; names from the report when it has them.
inline std::vector<Layer> decode(VectGroup* first, const cad::ImportReport* report = nullptr) {
    std::vector<Layer> out;
    if (!first) return out;
    VectGroup* g = first;
    do {
        Layer layer;
        // out.size() is the current group's index, so names match groups by position, and later
        // groups stay unnamed when the report lists fewer names.
        if (report && out.size() < report->groupNames.size())
            layer.name = report->groupNames[out.size()];
        // Every delivered group is expected to carry number 0.
        EXPECT_EQ(g->number, 0);
        const Vect* v = g->vects;
        EXPECT_NE(v, nullptr) << "groups without items are not delivered";
        if (v) {
            do {
                layer.items.push_back(decodeItem(v));
                v = v->next;
            } while (v && v != g->vects);
        }
        out.push_back(std::move(layer));
        g = g->next;
    } while (g && g != first);
    return out;
}

// The straight-line distance between two points, used to compare endpoints and samples.
inline double dist(Pt a, Pt b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace dxftest
