// Run-state flags of the view, the simulation and the document commands (part of the program
// state).
#pragma once

namespace pv {

struct RunState {
    bool simulating = false;     // a machining simulation is running
    bool exiting = false;        // the user is leaving the program
    bool redrawEnabled = false;  // the view may draw the drawing
    bool locked = false;         // the view's picture is locked
    bool paused = false;         // a running simulation holds where it is (Space)

    void reset() { *this = RunState{}; }
};

}  // namespace pv
