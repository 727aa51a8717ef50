// Hand-built library items in the CAD library's layout, for feeding the import without a file.
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cad/records.h"

namespace pv::test {

// The library's degrees-to-radians factor and full turn.
inline constexpr double kLibRad = 3.1415926 / 180;
inline constexpr double kLibTurn = 2 * 3.1415926;

using Pts = std::vector<std::pair<double, double>>;

inline void setBox(Vect* v, double l, double b, double r, double t) {
    v->a = l;
    v->b = b;
    v->cx = r;
    v->cy = t;
}

// A 2001 polyline (or 2004 chain of control points) through `pts`.
inline Vect* libPath(const Pts& pts, int type = VECT_LINE) {
    Vect* v = Plotvane_NewVect();
    v->type = type;
    double l = pts[0].first, r = l, b = pts[0].second, t = b;
    for (size_t i = 1; i < pts.size(); ++i) {
        Seg* s = Plotvane_NewSeg();
        s->startX = pts[i - 1].first;
        s->startY = pts[i - 1].second;
        s->endX = pts[i].first;
        s->endY = pts[i].second;
        if (v->segs) {
            Plotvane_ItemInsertBefore(v->segs, s);  // before the first = at the end
        } else {
            v->segs = s;
        }
        l = std::fmin(l, pts[i].first);
        r = std::fmax(r, pts[i].first);
        b = std::fmin(b, pts[i].second);
        t = std::fmax(t, pts[i].second);
    }
    setBox(v, l, b, r, t);
    return v;
}

inline Vect* libCircle(double cx, double cy, double r) {
    Vect* v = Plotvane_NewVect();
    v->type = VECT_CIRC;
    setBox(v, cx - r, cy - r, cx + r, cy + r);
    return v;
}

inline Vect* libElliptic(double l, double b, double r, double t, double rot, double start,
                         double sweep) {
    Vect* v = Plotvane_NewVect();
    v->type = VECT_ELLIPTIC;
    setBox(v, l, b, r, t);
    v->rot = rot;
    v->segs = Plotvane_NewSeg();
    v->segs->startAngle = start;
    v->segs->endAngle = sweep;
    return v;
}

// A counter-clockwise circular arc from startDeg to endDeg (true angles).
inline Vect* libArc(double cx, double cy, double r, double startDeg, double endDeg) {
    double s = -startDeg * kLibRad;
    while (s < 0) s += kLibTurn;
    while (s >= kLibTurn) s -= kLibTurn;
    double d = std::fmod(endDeg - startDeg, 360.0);
    if (d <= 0) d += 360;
    return libElliptic(cx - r, cy - r, cx + r, cy + r, 0, s, -d * kLibRad);
}

// A full ellipse: A radius `a` along the axis rotated by rotDeg (0 <= rotDeg < 180).
inline Vect* libEllipse(double cx, double cy, double a, double b, double rotDeg) {
    return libElliptic(cx - a, cy - b, cx + a, cy + b, -rotDeg * kLibRad, 360.0000001 * kLibRad,
                       -360.0000001 * kLibRad);
}

// A counter-clockwise elliptic arc between the parametric angles t0Deg and t1Deg.
inline Vect* libEarc(double cx, double cy, double a, double b, double rotDeg, double t0Deg,
                     double t1Deg) {
    double s = -t0Deg * kLibRad;
    while (s < 0) s += kLibTurn;
    double d = std::fmod(t1Deg - t0Deg, 360.0);
    if (d <= 0) d += 360;
    return libElliptic(cx - a, cy - b, cx + a, cy + b, -rotDeg * kLibRad, s, -d * kLibRad);
}

inline Vect* libOfType(int type) {
    Vect* v = Plotvane_NewVect();
    v->type = type;
    return v;
}

// A ring of library groups, one per list of items, in order.
inline VectGroup* libGroups(std::initializer_list<std::vector<Vect*>> groups) {
    VectGroup* first = nullptr;
    for (const auto& items : groups) {
        VectGroup* g = Plotvane_NewVectGroup();
        for (Vect* v : items) {
            if (g->vects) {
                Plotvane_ItemInsertBefore(g->vects, v);
            } else {
                g->vects = v;
            }
        }
        if (first) {
            Plotvane_ItemInsertBefore(first, g);
        } else {
            first = g;
        }
    }
    return first;
}

}  // namespace pv::test
