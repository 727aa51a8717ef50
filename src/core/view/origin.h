// Program coordinates: the origin offsets and the mirror signs of the axis orientation.
#pragma once

#include <string>

#include "document/state.h"
#include "platform/ports.h"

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

}  // namespace pv
