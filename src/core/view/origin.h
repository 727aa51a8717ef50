// Program coordinates: the origin offsets and the mirror signs of the axis orientation.
#pragma once

#include <string>

#include "base/drawing_state.h"
#include "base/ports.h"

namespace pv {

// Shared origin values (one instance): the origin's pixel margins and the drawing-to-program
// offsets derived from them at every paint.
struct OriginState {
    double originMarginX = 0, originMarginY = 0;
    double originOffsetX = 0, originOffsetY = 0;

    void reset() { *this = OriginState{}; }
};

OriginState& origin();

// Mirror signs of an orientation: "0" (+,+), "1" (+,-), "2" (-,+), anything else (-,-).
struct AxisSigns {
    int sx = 1, sy = 1;
    bool mirrored() const { return sx * sy < 0; }  // exactly one axis mirrored
};
AxisSigns axisSigns(const std::string& originSide);

// Pixels per drawing unit that fit the extents into a client area of width x height less a
// 4-pixel border. 1 when the extents give no finite positive scale (empty or a single point).
double fitScale(int width, int height, const Extents& extents);

struct OriginMargins {
    double x = 0, y = 0;
};

// The origin on the corner of the drawing's box that the orientation names (F6), for a drawing
// centred in the window: one of the two margins is 0.
OriginMargins cornerMargins(int width, int height, const Extents& extents);
// The origin at the window centre (F7), in whole pixels.
OriginMargins centreMargins(int width, int height);

struct OriginOffsets {
    double x = 0, y = 0;  // originOffsetX, originOffsetY
};

// Program offsets of the origin placed `margins` pixels from the corner that `originSide` names:
// a drawing point shown on the origin gets program coordinates (0, 0). Zoom and pan play no part.
OriginOffsets originOffsets(int width, int height, const Extents& extents,
                            const std::string& originSide, OriginMargins margins);

}  // namespace pv
