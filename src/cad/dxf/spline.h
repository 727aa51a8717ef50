// Splines to cubic Bezier control points.
#pragma once

#include <vector>

#include "geom.h"

namespace cad::dxf {

struct SplineData {
    int degree = 3;
    bool closed = false;
    std::vector<double> knots;
    std::vector<V3> control;
    std::vector<double> weights;  // empty, or one per control point
    std::vector<V3> fit;
    bool hasStartTangent = false, hasEndTangent = false;
    V3 startTangent, endTangent;
};

// Appends the cubic Bezier control points (3k+1, continuing `out` when it is not empty is not
// done: `out` is cleared first) of the spline. A non-rational cubic comes out exact, cut at its
// knots; lower degrees are raised exactly; higher degrees and rational splines are approximated
// within `tolerance`; a spline given only by fit points is interpolated through them.
// False when the data describe no curve.
bool splineToBezier(const SplineData& s, double tolerance, std::vector<V3>& out);

}  // namespace cad::dxf
