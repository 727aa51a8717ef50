// What the import reads off the CAD library's items: their boxes, angles and elliptic codes.
// Private to the document layer.
#pragma once

#include <cmath>
#include <cstdint>

#include "cad/records.h"

namespace pv::importdetail {

// Library radians to the program's degrees, as the program has always converted them.
inline double libDegrees(double radians) {
    return radians * 180 / 3.1415926;
}

// True when a whole-degree truncation of `deg` is exactly `whole` (no int conversion, so any
// value the library delivers is safe).
inline bool truncatesTo(double deg, double whole) {
    return std::trunc(deg) == whole;
}

// Library box of an item: a,b lower-left; cx,cy upper-right.
struct Box {
    double left, bottom, right, top;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};
inline Box boxOf(const Vect& item) {
    return {item.a, item.b, item.cx, item.cy};
}

inline bool isSquare(const Box& box) {
    return std::fabs(box.width() - box.height()) <= 0.001;
}

// Rotation of an ellipse in the model (degrees) from the library's rotation (radians).
inline double modelRotation(double libRot) {
    const double r = libDegrees(libRot);
    return (0 < r && r <= 180) ? 180 - r : -r;
}

// First-Seg angles (degrees) of the elliptic arc made from library start H and sweep E (degrees).
inline void earcAngles(double H, double E, double& start, double& end) {
    if (E < 0) {
        start = 360 - H;
        end = start - E;
    } else {
        end = 360 - H;
        start = end + E;
    }
}

inline bool isFullEllipse(const Vect& item) {
    if (!item.segs) return false;
    return truncatesTo(libDegrees(item.segs->startAngle), 360) &&
           truncatesTo(libDegrees(item.segs->endAngle), -360);
}

}  // namespace pv::importdetail
