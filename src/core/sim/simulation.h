// The machining simulation (command 32845): a red line grows along the drawing in machining
// order, figure by figure, with pauses between the steps. Every pause goes through the Delay port,
// during which the front end keeps handling events, so Esc, Space, Unlock and other commands run
// in the middle of a run.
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

    // Runs the simulation of `groups` and returns when it has ended (run to its end, stopped,
    // or abandoned because the program is ending). False when refused: another run is still in
    // progress, or there is no drawing.
    bool run(VectGroup* groups);
    // True from the start of run() until it returns, also while a stopped run unwinds.
    bool inProgress() const { return inProgress_; }
    // Stops a running simulation: it ends at its next check (the trace stays until the next
    // repaint).
    void stop();

    // Called when a run starts and when it has returned (the front end fixes its frame meanwhile).
    std::function<void(bool running)> runningChanged;

    // The pen of the trace.
    static constexpr Pen kPen{PenStyle::Solid, 1, {255, 0, 0}};

private:
    struct ScreenF {
        double x = 0, y = 0;
    };
    bool active() const;
    // One pause of `ms` at speed 1; false when the run is no longer active before or after it.
    bool pause(int ms);
    bool segmentedMove(ScreenF a, ScreenF b);
    void lineTo(ScreenF p);
    void penMove(ScreenF p);
    ScreenF screen(const SimStep& s) const;
    bool replayFigure(std::size_t index);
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
};

// The simulation speed as kept in the settings store ("1", "4", "16" or "0" for to the end).
SimSpeed simSpeedFromText(const std::string& text);
std::string simSpeedText(SimSpeed speed);

}  // namespace pv
