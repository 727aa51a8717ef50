// Geometry of the drawing model shared by every walk of a drawing: figure start and end points,
// figure boxes and the ring traversal.
#pragma once

#include "cad/records.h"
#include "base/drawing_state.h"

namespace pv {

// Degrees to radians as the program has always converted them (3.1415926 / 180).
inline constexpr double DEG2RAD = 0.017453292222222222;
inline constexpr double RAD2DEG = 180.0 / 3.1415926;

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Point of an ellipse (centre, radii a and b, A axis rotated by rotDeg) at the parametric angle
// tDeg, measured from the A axis.
Point ellipsePoint(double cx, double cy, double a, double b, double rotDeg, double tDeg);

// The end of the A axis where an ellipse starts: minus side when rot <= 90, else plus side.
Point ellipseStart(const Vect& v);

// Start and end point of a figure. Elliptic arcs give their own ends (from the first Seg's
// angles), full circles and ellipses the same point twice.
Point figureStart(const Vect& v);
Point figureEnd(const Vect& v);

// Extends `e` by the box of a figure as used after reading a drawing text.
void extendByFigure(Extents& e, const Vect& v);

// What the user is told when the drawing holds a number no output can carry: infinite, not a
// number, or overflowing where it is used. Nothing is written then.
const char* outOfRangeMessage(bool chinese);

// Visits every member of the ring below `cursor`, starting at the cursor; the cursor is moved
// along and ends where it began. Stops early at a missing link. `fn` gets a reference to the
// member.
template <class T, class F>
void walkRing(T*& cursor, F&& fn) {
    if (!cursor) return;
    T* first = cursor;
    do {
        fn(*cursor);
        if (!cursor->next) break;
        cursor = cursor->next;
    } while (cursor != first);
    cursor = first;
}

// Visits every member of a ring from `start` without touching any cursor.
template <class T, class F>
void forEachMember(T* start, F&& fn) {
    if (!start) return;
    T* p = start;
    do {
        T* n = p->next;
        fn(*p);
        p = n;
    } while (p && p != start);
}

// The last member of a ring (the one before `first`).
template <class T>
T* lastMember(T* first) {
    if (!first) return nullptr;
    return first->prev ? first->prev : first;
}

}  // namespace pv
