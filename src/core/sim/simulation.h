// The machining simulation (command 32845): a red line grows along the drawing in machining
// order, figure by figure, with pauses between the steps. The simulation is a stepper: the front
// end's timer moves it on by the time passed (advance()), and between two calls the program
// handles events as usual, so Esc, Space, Unlock, speed changes and other commands act at once.
// Drivers without an event loop run it whole (run()), pausing through the Delay port.
//
// The run never touches the drawing model after it has started: it walks its own flattened copy
// of the path (every figure as a list of steps in drawing units, circles and arcs already cut into
// chords), made when the run starts. A command that rebuilds the model may therefore run during a
// pause; it stops the run first (stop()), and the run ends at its next check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cad/records.h"
#include "base/ports.h"

namespace pv {

class CDezavaduvuView;

// How fast the simulation runs: the pauses are divided by the factor; ToEnd draws the rest of the
// path at once, only letting events through now and then.
enum class SimSpeed : int { Normal = 1, Fast = 4, Faster = 16, ToEnd = 0 };

// One step of the flattened path. Points are in drawing units; they are mapped to the window when
// the step is drawn.
struct SimStep {
    enum class Op : std::uint8_t {
        TravelFromOrigin,  // a straight move in steps from the origin marker to the point
        TravelFromLast,    // a straight move in steps from the last point drawn to the point
        Anchor,            // the start of the next Straight; draws nothing
        Straight,          // a straight move in steps from the last Anchor to the point
        Chord,             // pause 100 ms, then a line to the point (circles and arcs)
        Point,             // pause 30 ms, then a line to the point (ellipses, curve polylines)
        CurvePoint,        // the same for a curve sample, mapped in single precision
        CurveStart,        // a curve piece begins: the Esc hint, then the pen moves to the point
        PenMove,           // the pen moves to the point without drawing
        Unknown,           // a figure code no routine replays
    };
    double x = 0, y = 0;
    Op op = Op::Point;
};

struct SimPath {
    std::vector<SimStep> steps;
    // Index of each figure's first step; a figure runs to the next one's first step.
    std::vector<std::size_t> figureStart;
    // The figure's place among the figures that are not jumps (1-based); a jump shows the place of
    // the figure it leads to.
    std::vector<int> figureNumber;
    int figures = 0;  // figures other than jumps
};

// Chord counts and sample counts of the simulation.
long simCircleChords(double r);                // at least 3, sagitta at most 0.03
long simArcChords(double r, double sweepDeg);  // at least 1, sagitta at most 0.03
long simEllipsePoints(double a);               // N of the walk (N + 1 points), 80 per unit of a

// The simulation's copy of the drawing: all groups from `groups->next` once round the ring, in
// each group its figures from the cursor once round, as the painting walks them.
SimPath flattenForSimulation(VectGroup* groups);

class Simulation {
public:
    Simulation(CDezavaduvuView& view, Ui& ui);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    void setDelay(Delay* delay);
    SimSpeed speed = SimSpeed::Normal;

    // Starts a run of `groups`: the trace's pen goes to the origin, nothing is drawn yet. A front
    // end with an event loop then calls advance() from a timer of its window until it answers
    // false. False when refused: another run is in progress, or there is no drawing.
    bool start(VectGroup* groups);
    // Moves the run on by `elapsedMs` of real time: every step whose pause has passed (at the
    // speed in force, which may change between calls) is drawn. False once the run has ended: run
    // to its end, stopped (Esc, Unlock, a command that rebuilds the drawing) or abandoned.
    bool advance(int elapsedMs);
    // How long until the next step is due at the speed in force, in ms (0: at once, or none).
    int msToNextStep() const;
    // A whole run at once, pausing through the Delay port (drivers without an event loop: the
    // tests, the image export). False when refused.
    bool run(VectGroup* groups);
    // True from the start of a run until it has ended.
    bool inProgress() const { return inProgress_; }
    // Stops a running simulation: it ends at the next advance (the trace stays until the next
    // repaint).
    void stop();
    // Ends a run at once because the program is ending: no end-of-run steps.
    void abandon();

    // Called when a run starts and when it has returned (the front end fixes its frame meanwhile).
    std::function<void(bool running)> runningChanged;

    // The pen of the trace.
    static constexpr Pen kPen{PenStyle::Solid, 1, {255, 0, 0}};

private:
    struct ScreenF {
        double x = 0, y = 0;
    };
    bool active() const;
    // Does every step that takes no time up to the next one drawn after a pause (a move, a chord,
    // a point); false when the path is done.
    bool settle();
    // The pause before the next drawn step, in ms at speed 1.
    int nextPause() const;
    // Draws the next step (its pause has passed).
    void drawNext();
    void beginMove(ScreenF a, ScreenF b);
    void finish();
    void lineTo(ScreenF p);
    void penMove(ScreenF p);
    ScreenF screen(const SimStep& s) const;
    void showProgress(std::size_t index);
    void showHint();

    CDezavaduvuView& view_;
    Ui& ui_;
    Delay* delay_ = nullptr;
    bool inProgress_ = false;
    SimPath path_;
    double lastX_ = 0, lastY_ = 0;
    ScreenF anchor_;
    ScreenPoint pen_;                      // where the trace's pen is
    std::uint64_t overlayGeneration_ = 0;  // of the view's overlay the trace is drawn into
    bool unknownShown_ = false;
    int shownNumber_ = -1;
    std::uint64_t stepsSinceYield_ = 0;
    // Where the run stands: the figure, its next step and the end of its steps, and a straight
    // move under way (drawn in steps of 10 pixels, the last one to its end point).
    std::size_t figure_ = 0, step_ = 0, figureEnd_ = 0;
    bool figureBegun_ = false;
    bool moving_ = false;
    long moveStep_ = 0, moveSteps_ = 0;
    ScreenF moveFrom_, moveTo_;
    double budget_ = 0;  // time passed that no step has used yet, in ms at speed 1
};

// The simulation speed as kept in the settings store ("1", "4", "16" or "0" for to the end).
SimSpeed simSpeedFromText(const std::string& text);
std::string simSpeedText(SimSpeed speed);

}  // namespace pv
