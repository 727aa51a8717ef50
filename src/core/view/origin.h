// The fit of the drawing into the window. Where the origin lies is kept in the program state
// (base/coords.h) in drawing units; the view only shows it.
#pragma once

#include "base/coords.h"
#include "base/drawing_state.h"

namespace pv {

// Pixels per drawing unit that fit the extents into a client area of width x height less a
// 4-pixel border. 1 when the extents give no finite positive scale (empty or a single point).
double fitScale(int width, int height, const Extents& extents);

}  // namespace pv
