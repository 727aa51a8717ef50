// Motion interpreter: runs the motion statements of a Basic program (absolute and relative
// straight moves, circle and ellipse interpolation) and traces the path the axes follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace controller {

struct MotionPoint {
    double x = 0, y = 0;
    int line = 0;           // 1-based program line that moved the axes here (0: the start)
    bool absolute = false;  // reached by MOVEABS (a travel to a new start)
};

struct MotionOptions {
    // Greatest distance between an arc and the chords between its traced samples.
    double sagTolerance = 1e-4;
    // Most samples traced for one circle or ellipse command.
    int maxSamplesPerCommand = 100000;
};

struct MotionError {
    int line = 0;
    std::string text;
};

struct MotionTrace {
    std::vector<MotionPoint> points;  // the path, from the start position (0, 0)
    std::vector<MotionError> errors;  // motion statements that could not be run
    std::vector<int> passedOver;      // lines with other statements (user texts, MOVE_OP, ...)
    bool ok() const { return errors.empty(); }
};

// Traces a program. Directions: 0 counter-clockwise, 1 clockwise. A circle or ellipse command
// whose end offset is (0, 0) runs a whole turn. Axis setup (BASE, DPOS, SPEED, ACCEL, DECEL),
// MOVE_OP and comments do not move the axes; any other statement is passed over and listed.
MotionTrace interpretMotion(std::string_view program, const MotionOptions& options = {});

}  // namespace controller
