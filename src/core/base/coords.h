// Program coordinates: where the origin lies and which way the program's axes point.
#pragma once

#include <string>

namespace pv {

// Mirror signs of an orientation: "0" (+,+), "1" (+,-), "2" (-,+), anything else (-,-).
struct AxisSigns {
    int sx = 1, sy = 1;
    bool mirrored() const { return sx * sy < 0; }  // exactly one axis mirrored
};
AxisSigns axisSigns(const std::string& originSide);

// The program origin, held in drawing units once the user has placed it: the drawing-to-program
// offsets. Nothing about the window (its size, the language, the bars) changes them; only the
// user's placing does (import, the two origin commands, the origin dialog).
struct OriginState {
    double originOffsetX = 0, originOffsetY = 0;

    void reset() { *this = OriginState{}; }
};

// Program X = offsetX + sx·x, program Y = offsetY + sy·y for a drawing point (x, y).
struct ProgramCoords {
    double offsetX = 0, offsetY = 0;  // originOffsetX, originOffsetY
    AxisSigns signs;                  // of the axis orientation
};

// The coordinates of the origin in force with the orientation `originSide`.
inline ProgramCoords programCoords(const OriginState& origin, const std::string& originSide) {
    return {origin.originOffsetX, origin.originOffsetY, axisSigns(originSide)};
}

}  // namespace pv
