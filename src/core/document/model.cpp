/*
 * Geometry shared by the walks of a drawing: points on a rotated ellipse, each figure type's start
 * and end point, and the box a figure adds to the extents. figureEnd falls back on figureStart for
 * closed figures, so changing a start rule moves their end too.
 */
#include "document/model.h"

#include <cmath>

#include "base/settings.h"

namespace pv {

// The parametric point (a cos t, b sin t) is turned by rotDeg about the centre: a = 2, b = 1,
// rotDeg = 90, tDeg = 0 gives very nearly (cx, cy + 2).
Point ellipsePoint(double cx, double cy, double a, double b, double rotDeg, double tDeg) {
    const double rr = rotDeg * DEG2RAD;
    const double t = tDeg * DEG2RAD;
    const double ux = std::cos(rr), uy = std::sin(rr);
    const double ca = a * std::cos(t), sb = b * std::sin(t);
    return {cx + ca * ux - sb * uy, cy + ca * uy + sb * ux};
}

Point ellipseStart(const Vect& v) {
    const double rr = v.rot * DEG2RAD;
    // With rot = 0 the start is (cx - a, cy); above 90 degrees the other end of the A axis is
    // taken.
    if (v.rot <= 90) return {v.cx - v.a * std::cos(rr), v.cy - v.a * std::sin(rr)};
    return {v.cx + v.a * std::cos(rr), v.cy + v.a * std::sin(rr)};
}

Point figureStart(const Vect& v) {
    switch (v.type) {
        case VECT_LINE:
        case VECT_BEZIER:
            if (v.segs) return {v.segs->startX, v.segs->startY};
            return {};
        case VECT_CIRC:
            return {v.cx - v.r, v.cy};
        case VECT_ARC:
            // An arc runs from angle a to angle b, in degrees from the positive x axis.
            return {v.cx + v.r * std::cos(v.a * DEG2RAD), v.cy + v.r * std::sin(v.a * DEG2RAD)};
        case VECT_ELLIPSE:
            return ellipseStart(v);
        case VECT_EARC:
            // An elliptic arc without Segs falls back to the full ellipse's start.
            if (v.segs) return ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, v.segs->startAngle);
            return ellipseStart(v);
        default:
            return {};
    }
}

Point figureEnd(const Vect& v) {
    switch (v.type) {
        case VECT_LINE:
        case VECT_BEZIER:
            if (const Seg* last = lastMember(v.segs)) return {last->endX, last->endY};
            return {};
        case VECT_ARC:
            return {v.cx + v.r * std::cos(v.b * DEG2RAD), v.cy + v.r * std::sin(v.b * DEG2RAD)};
        case VECT_EARC:
            if (v.segs) return ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, v.segs->endAngle);
            return ellipseStart(v);
        default:
            // Circles, ellipses and unknown types end where they start.
            return figureStart(v);
    }
}

void extendByFigure(Extents& e, const Vect& v) {
    switch (v.type) {
        case VECT_LINE:
        case VECT_BEZIER:
            forEachMember(v.segs,
                          [&](const Seg& s) { e.extend(s.startX, s.endX, s.startY, s.endY); });
            break;
        case VECT_CIRC:
        // An arc adds the box of its whole circle.
        case VECT_ARC:
            e.extend(v.cx - v.r, v.cx + v.r, v.cy - v.r, v.cy + v.r);
            break;
        case VECT_ELLIPSE:
        case VECT_EARC:
            e.extend(v.cx - v.a, v.cx + v.a, v.cy - v.a, v.cy + v.a);
            break;
        default:
            break;
    }
}

const char* outOfRangeMessage(bool chinese) {
    return say(chinese, "图形中有超出范围或不是数的数值，无法输出！",
               "The drawing holds a number that is out of range or not a number!");
}

}  // namespace pv
