/*
 * Computes the pixels-per-unit scale fitting the drawing's extents into the window less a border.
 */
#include "view/origin.h"

#include <cmath>

namespace pv {

double fitScale(int width, int height, const Extents& e) {
    const double x = e.maxX - e.minX, y = e.maxY - e.minY;
    const double w = width - 8, h = height - 8;
    // The tighter axis wins: y·w < x·h means width limits.
    const double fit = y * w < x * h ? w / x : h / y;
    return std::isfinite(fit) && fit > 0 ? fit : 1.0;
}

}  // namespace pv
