/*
 * Works out the start and end point that an imported library item offers to the nearest-neighbour
 * ordering, reading only its box and its Segs. A polyline or curve runs from its first Seg's start
 * to its last Seg's end, while circles and full ellipses start and end at one point. Elliptic
 * items are handled as a circular arc, a full ellipse or an elliptic arc. Items of any other type
 * keep a default-constructed candidate.
 */
#include "document/layer_orders.h"

#include "document/import_items.h"

namespace pv::importdetail {

OrderCandidate dxfCandidate(const Vect& item) {
    OrderCandidate c;
    const Box box = boxOf(item);
    switch (Plotvane_GetItemType(&item)) {
        case VECT_LINE:
        case VECT_BEZIER:
            if (item.segs) {
                const Seg* last = lastMember(item.segs);
                c = {item.segs->startX, item.segs->startY, last->endX, last->endY};
            }
            break;
        case VECT_CIRC: {
            // A circle is entered and left at the left end of its horizontal middle: box left 10,
            // bottom 20, height 6 gives (10, 23) as both start and end.
            const double y = box.bottom + box.height() * 0.5;
            c = {box.left, y, box.left, y};
            break;
        }
        case VECT_ELLIPTIC: {
            const double s = item.segs ? item.segs->startAngle : 0;
            const double sweep = item.segs ? item.segs->endAngle : 0;
            // A square box is taken as a circular arc: the angles go straight into std::cos as
            // radians, the end lies at start plus sweep, and y is taken downwards from the centre,
            // so s = 0 in a box 4 wide starts at (left + 4, bottom + 2).
            if (isSquare(box)) {
                const double r = box.width() / 2;
                const double x0 = box.left + r, y0 = box.bottom + r;
                const double e = s + sweep;
                c = {x0 + r * std::cos(s), y0 - r * std::sin(s), x0 + r * std::cos(e),
                     y0 - r * std::sin(e)};
                break;
            }
            const double a = box.width() / 2;
            const double x0 = box.left + a, y0 = box.bottom + box.height() / 2;
            if (isFullEllipse(item)) {
                const double rdeg = libDegrees(item.rot);
                const double R = item.rot;
                // A full ellipse starts and ends at one end of its A axis, chosen by the rotation
                // in degrees: the minus side from -90 to 90, the plus side otherwise.
                if (-90 <= rdeg && rdeg <= 90) {
                    c.sx = x0 - a * std::cos(R);
                    c.sy = y0 + a * std::sin(R);
                } else {
                    c.sx = x0 + a * std::cos(R);
                    c.sy = y0 - a * std::sin(R);
                }
                c.ex = c.sx;
                c.ey = c.sy;
            } else {
                // An elliptic arc starts and ends where the angles it is converted with say, so
                // that a chain of arcs is followed like a polyline.
                const double b = box.height() / 2;
                const double rot = modelRotation(item.rot);
                double t0 = 0, t1 = 0;
                earcAngles(libDegrees(s), libDegrees(sweep), t0, t1);
                const Point p = ellipsePoint(x0, y0, a, b, rot, t0);
                const Point q = ellipsePoint(x0, y0, a, b, rot, t1);
                c = {p.x, p.y, q.x, q.y};
            }
            break;
        }
        default:
            break;
    }
    return c;
}

}  // namespace pv::importdetail
