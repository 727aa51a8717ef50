/*
 * Flattens the drawing into a list of steps and replays it as a red trace on the view's overlay.
 * flattenForSimulation walks the group ring and each group's figures in painting order, and
 * Flattener appends travel moves, anchors, chords, points and curve samples in drawing units,
 * recording where each figure's steps begin. Simulation then consumes that list: settle() performs
 * steps that take no time and stops before one that needs a pause, nextPause() gives that pause,
 * and drawNext() draws it, mapped to the window through screen(). advance() and run() are two
 * drivers of the same loop, and both end through finish().
 */
#include "sim/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/workspace.h"
#include "base/settings.h"
#include "document/model.h"
#include "view/view.h"

namespace pv {

namespace {

// Events are let through once every so many steps when the simulation runs to the end.
constexpr std::uint64_t kStepsPerYield = 2000;
// While paused, the run looks at its flags this often.
constexpr int kPausePollMs = 50;
// A straight move is drawn in steps of 10 pixels; one far outside any window (a drawing zoomed in
// a thousand times) would take years and fill memory, so its steps are bounded.
constexpr long kMaxMoveSteps = 100000;

// Clamps to ±1e8 before the cast so the conversion never sees an out-of-range value; NaN gives 0.
// E.g. 3.7 gives 3 (truncation), 5e9 gives 100000000.
int pixel(double v) {
    constexpr double kLimit = 1e8;
    if (!(v > -kLimit)) return v != v ? 0 : static_cast<int>(-kLimit);
    if (v > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(v);
}

using Op = SimStep::Op;

// Appends one figure's steps at a time to the path it holds, following the painting's figure
// routines but in drawing units and without arrowheads.
class Flattener {
public:
    explicit Flattener(SimPath& p) : p_(p) {}

    // first is false only for the run's very first figure; second is false for the first figure of
    // each group. Together they choose the travel move in travel().
    void figure(const Vect& f, bool first, bool second) {
        switch (f.type) {
            case VECT_LINE:
                line(f, first, second);
                break;
            case VECT_CIRC:
                circle(f, first, second);
                break;
            case VECT_ELLIPSE:
            case VECT_EARC:
                ellipse(f, first, second);
                break;
            case VECT_ARC:
                arc(f, first, second);
                break;
            case VECT_BEZIER:
                bezier(f, first, second);
                break;
            default:
                // Keeps one Unknown step so settle() can report the figure; its coordinates are
                // never read.
                add(Op::Unknown, 0, 0);
                break;
        }
    }

private:
    void add(Op op, double x, double y) { p_.steps.push_back({x, y, op}); }

    // The travel move at the start of every figure.
    void travel(double x, double y, bool first, bool second, bool always = false) {
        // The run's first figure travels from the origin marker, a group's first figure from the
        // last point drawn, and later figures in a group get no travel unless always is set.
        if (!first)
            add(Op::TravelFromOrigin, x, y);
        else if (!second || always)
            add(Op::TravelFromLast, x, y);
    }

    void line(const Vect& f, bool first, bool second) {
        // With no segments the figure gets an empty step range, and settle() passes over it.
        if (!f.segs) return;
        // A jump only travels, to the end of its first segment, and does so even inside a group.
        if (f.pathFlag == PATH_EMPTY) {
            travel(f.segs->endX, f.segs->endY, first, second, true);
            return;
        }
        travel(f.segs->startX, f.segs->startY, first, second);
        // Each segment gets its own Anchor, so segments that do not join still start from their
        // own start points.
        forEachMember(f.segs, [&](const Seg& g) {
            add(Op::Anchor, g.startX, g.startY);
            add(Op::Straight, g.endX, g.endY);
        });
    }

    void circle(const Vect& f, bool first, bool second) {
        const double sx = f.cx - f.r, sy = f.cy;
        travel(sx, sy, first, second);
        const long n = simCircleChords(f.r);
        for (long j = 1; j <= n; ++j) {
            // The closing chord reuses the exact start point instead of a computed angle, so no
            // rounding gap is left.
            if (j == n) {
                add(Op::Chord, sx, sy);  // the last chord closes on the start point
                break;
            }
            const double step = static_cast<double>(j) * 360 / static_cast<double>(n);
            // Angles start at 180 degrees, the leftmost point. E.g. n = 4, clockwise == 0: chords
            // end at 270, 0 and 90 degrees, then the start.
            const double ang = (f.clockwise == 0 ? 180 + step : 180 - step) * DEG2RAD;
            add(Op::Chord, f.cx + f.r * std::cos(ang), f.cy + f.r * std::sin(ang));
        }
    }

    // The walk of the painting with N = 80 per unit of a.
    void ellipse(const Vect& f, bool first, bool second) {
        const double th = f.rot * DEG2RAD, c = std::cos(th), sn = std::sin(th);
        // s picks the end of the a axis the walk starts from: +a when rot is over 90, −a
        // otherwise.
        const double s = f.rot > 90 ? 1 : -1;
        auto add2 = [&](Op op, double u, double v) {
            add(op, f.cx + u * c - v * sn, f.cy + u * sn + v * c);
        };
        {
            const double u = s * f.a;
            const double x = f.cx + u * c, y = f.cy + u * sn;
            travel(x, y, first, second);
        }
        const long n = simEllipsePoints(f.a);
        const long h = n / 2;
        const double du = 2 * f.a / static_cast<double>(h);
        const double side1 = s * (f.clockwise == 0 ? 1 : -1);
        // The first h samples cross the a axis on one side, the rest come back on the other, and i
        // == n closes on the start. E.g. a = 1, n = 80, s = −1: h = 40, du = 0.05; u runs −1 …
        // 0.95, then 1 … −0.95, then −1.
        for (long i = 0; i <= n; ++i) {
            double u, v;
            if (i == n) {
                u = s * f.a, v = 0;
            } else {
                const bool firstHalf = i <= h - 1;
                u = firstHalf ? s * (f.a - static_cast<double>(i) * du)
                              : s * (static_cast<double>(i) * du - 3 * f.a);
                // ratio is forced to 1 for a = 0 to avoid 0/0; max(0, …) stops rounding above 1
                // from giving a NaN square root.
                const double ratio = f.a == 0 ? 1 : (u * u) / (f.a * f.a);
                const double mag = f.b * std::sqrt(std::max(0.0, 1 - ratio));
                v = firstHalf ? side1 * mag : -side1 * mag;
            }
            add2(Op::Point, u, v);
        }
    }

    void arc(const Vect& f, bool first, bool second) {
        travel(f.cx + f.r * std::cos(f.a * DEG2RAD), f.cy + f.r * std::sin(f.a * DEG2RAD), first,
               second);
        double sweep = f.clockwise == 0 ? f.b - f.a : f.a - f.b;
        // A zero or negative sweep wraps by 360, so equal angles give a full turn. E.g. a = 350, b
        // = 10, clockwise == 0: −340 becomes 20.
        if (sweep <= 0) sweep += 360;
        const long n = simArcChords(f.r, sweep);
        for (long j = 1; j <= n; ++j) {
            const double step = static_cast<double>(j) * sweep / static_cast<double>(n);
            const double ang = (f.clockwise == 0 ? f.a + step : f.a - step) * DEG2RAD;
            add(Op::Chord, f.cx + f.r * std::cos(ang), f.cy + f.r * std::sin(ang));
        }
    }

    void bezier(const Vect& f, bool first, bool second) {
        if (!f.segs) return;
        travel(f.segs->startX, f.segs->startY, first, second);
        int count = 0;
        forEachMember(f.segs, [&](const Seg&) { ++count; });
        // A count that is not a multiple of 3 cannot form cubic pieces, so the figure is replayed
        // as points through the segment ends after a PenMove to its start.
        if (count % 3 != 0) {
            add(Op::PenMove, f.segs->startX, f.segs->startY);
            forEachMember(f.segs, [&](const Seg& g) { add(Op::Point, g.endX, g.endY); });
            return;
        }
        struct PF {
            float x, y;
        };
        const Seg* g = f.segs;
        for (int piece = 0; piece < count / 3; ++piece) {
            const Seg* g1 = g;
            const Seg* g2 = g1->next;
            const Seg* g3 = g2->next;
            g = g3->next;
            // Control points and samples are kept in float, as Painter::bezier does, so the trace
            // lands on the painted curve.
            const PF p0{static_cast<float>(g1->startX), static_cast<float>(g1->startY)};
            const PF p1{static_cast<float>(g1->endX), static_cast<float>(g1->endY)};
            const PF p2{static_cast<float>(g2->endX), static_cast<float>(g2->endY)};
            const PF p3{static_cast<float>(g3->endX), static_cast<float>(g3->endY)};
            // bezierSampleCount clamps the summed leg lengths to 8..50, so n − 1 is never zero
            // below.
            const int n = bezierSampleCount(std::fabs(p1.x - p0.x) + std::fabs(p3.x - p2.x) +
                                            std::fabs(p3.y - p2.y) + std::fabs(p1.y - p0.y));
            for (int i = 0; i < n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n - 1);
                const float m = 1 - t;
                const float a0 = m * m * m, a1 = 3 * m * m * t, a2 = 3 * m * t * t, a3 = t * t * t;
                add(i == 0 ? Op::CurveStart : Op::CurvePoint,
                    a0 * p0.x + a1 * p1.x + a2 * p2.x + a3 * p3.x,
                    a0 * p0.y + a1 * p1.y + a2 * p2.y + a3 * p3.y);
            }
        }
    }

    SimPath& p_;
};

}  // namespace

long simCircleChords(double r) {
    // At least 3 chords, so even a tiny or zero radius traces a closed polygon.
    return std::max(3L, arcChordCount(r, 360, 0.03));
}

long simArcChords(double r, double sweepDeg) {
    return arcChordCount(r, sweepDeg, 0.03);
}

long simEllipsePoints(double a) {
    return ellipseSampleCount(a, 80);
}

SimPath flattenForSimulation(VectGroup* groups) {
    SimPath p;
    // No ring to walk gives an empty path; start() refuses the same case.
    if (!groups || !groups->next) return p;
    Flattener f(p);
    std::vector<bool> jump;
    bool first = false;
    forEachMember(groups->next, [&](VectGroup& g) {
        bool second = false;
        forEachMember(g.vects, [&](Vect& v) {
            // Recorded before the figure adds steps, so figure i owns steps [figureStart[i],
            // figureStart[i+1]).
            p.figureStart.push_back(p.steps.size());
            jump.push_back(v.type == VECT_LINE && v.pathFlag == PATH_EMPTY);
            f.figure(v, first, second);
            first = second = true;
        });
    });
    // Places among the figures that are not jumps; a jump shows the figure it leads to.
    p.figureNumber.assign(jump.size(), 0);
    // E.g. pattern [jump, fig, jump, jump, fig, jump]: the forward pass numbers the figures 1 and
    // 2, the backward pass gives each jump the next figure's number, and trailing jumps take the
    // last, giving [1, 1, 2, 2, 2, 2].
    for (std::size_t i = 0; i < jump.size(); ++i)
        if (!jump[i]) p.figureNumber[i] = ++p.figures;
    int next = p.figures;
    for (std::size_t i = jump.size(); i-- > 0;) {
        if (jump[i])
            p.figureNumber[i] = next;
        else
            next = p.figureNumber[i];
    }
    return p;
}

Simulation::Simulation(CDezavaduvuView& view, Ui& ui) : view_(view), ui_(ui) {}

void Simulation::setDelay(Delay* delay) {
    delay_ = delay;
}

bool Simulation::active() const {
    const RunState& rs = view_.workspace().run;
    // Clearing simulating or locked, or setting exiting, ends the run at the next check.
    return rs.simulating && rs.locked && !rs.exiting;
}

void Simulation::stop() {
    // Only clears the flag; the drivers' loops notice it through active() and finish.
    view_.workspace().run.simulating = false;
}

Simulation::ScreenF Simulation::screen(const SimStep& s) const {
    if (s.op == Op::CurvePoint || s.op == Op::CurveStart) {
        // Curve samples are mapped in single precision, as the painting maps them.
        const float cx = static_cast<float>(view_.width / 2);
        const float cy = static_cast<float>(view_.height / 2);
        const float sc = static_cast<float>(view_.scale);
        const float x = static_cast<float>(s.x), y = static_cast<float>(s.y);
        return {cx + x * sc + static_cast<float>(view_.panX) + static_cast<float>(view_.shiftX),
                cy - y * sc + static_cast<float>(view_.panY) + static_cast<float>(view_.shiftY)};
    }
    // Other steps use the view's double-precision mapping.
    const auto p = view_.toScreen(s.x, s.y);
    return {p.x, p.y};
}

void Simulation::penMove(ScreenF p) {
    pen_ = {pixel(p.x), pixel(p.y)};
    // A new overlay line starts here; the generation lets lineTo() detect that a repaint cleared
    // it.
    view_.overlayMoveTo(kPen, pen_);
    overlayGeneration_ = view_.overlayGeneration();
}

void Simulation::lineTo(ScreenF p) {
    const ScreenPoint to{pixel(p.x), pixel(p.y)};
    // A repaint took the trace away: it goes on from where the pen is.
    if (view_.overlayGeneration() != overlayGeneration_ || view_.overlay().empty()) {
        view_.overlayMoveTo(kPen, pen_);
        overlayGeneration_ = view_.overlayGeneration();
    }
    // A step that rounds to the pen's own pixel adds no point.
    if (!(to == pen_)) view_.overlayLineTo(to);
    pen_ = to;
}

void Simulation::showHint() {
    ui_.setStatus(0, ui_.say("按Esc键或解锁按钮可退出加工...",
                             "Press the Esc key or unlock button to exit the processing..."));
}

void Simulation::showProgress(std::size_t index) {
    // Nothing is shown for a drawing of jumps only, or for an index past the list.
    if (path_.figures == 0 || index >= path_.figureNumber.size()) return;
    const int k = path_.figureNumber[index];
    // Rewritten only on change, so a jump and the figure it leads to share one update.
    if (k == shownNumber_) return;
    shownNumber_ = k;
    char buf[96];
    std::snprintf(buf, sizeof buf, ui_.say("图形 %d / %d", "figure %d of %d"), k, path_.figures);
    ui_.setStatus(2, buf);
}

void Simulation::beginMove(ScreenF a, ScreenF b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // One step per 10 pixels, truncated. E.g. 35 pixels gives 3: points at 1/3 and 2/3, then the
    // end point; under 10 pixels only the end is drawn. A non-finite length gives 0.
    const double steps = std::trunc(std::sqrt(dx * dx + dy * dy) / 10);
    moveSteps_ =
        std::isfinite(steps) ? static_cast<long>(std::min<double>(steps, kMaxMoveSteps)) : 0;
    moveStep_ = 1;
    moveFrom_ = a;
    moveTo_ = b;
    moving_ = true;
}

bool Simulation::settle() {
    while (active()) {
        // A move under way must finish first; drawNext() clears moving_ on its last step.
        if (moving_) return true;
        if (figure_ >= path_.figureStart.size()) return false;
        // Entering a figure: progress status, then its step range from figureStart.
        if (!figureBegun_) {
            figureBegun_ = true;
            showProgress(figure_);
            step_ = path_.figureStart[figure_];
            figureEnd_ = figure_ + 1 < path_.figureStart.size() ? path_.figureStart[figure_ + 1]
                                                                : path_.steps.size();
        }
        // An empty or finished figure moves on to the next with no pause.
        if (step_ >= figureEnd_) {
            ++figure_;
            figureBegun_ = false;
            continue;
        }
        const SimStep& s = path_.steps[step_];
        switch (s.op) {
            case Op::TravelFromOrigin: {
                const auto om = view_.originMarker();
                beginMove({om.x, om.y}, screen(s));
                ++step_;
                break;
            }
            case Op::TravelFromLast:
                beginMove({lastX_, lastY_}, screen(s));
                ++step_;
                break;
            case Op::Anchor:
                anchor_ = screen(s);
                ++step_;
                break;
            case Op::Straight:
                beginMove(anchor_, screen(s));
                ++step_;
                break;
            case Op::Chord:
            case Op::Point:
            case Op::CurvePoint:
                return true;  // drawn after its pause
            case Op::CurveStart:
                showHint();
                // The run is checked again after the hint; if it has ended, the pen is not moved.
                if (!active()) return true;
                penMove(screen(s));
                ++step_;
                break;
            case Op::PenMove:
                penMove(screen(s));
                ++step_;
                break;
            case Op::Unknown:
                // Once per run: a drawing full of such figures would otherwise ask for an OK
                // per figure before the user could stop it.
                if (!unknownShown_) {
                    unknownShown_ = true;
                    ui_.messageBox(ui_.say("未识别图形", "Did not identify the graphics"),
                                   Buttons::Ok);
                }
                ++step_;
                break;
        }
    }
    // Reached when the run is no longer active; callers test active() themselves, so true here
    // does not mean more to draw.
    return true;
}

int Simulation::nextPause() const {
    // All at speed 1: intermediate move steps wait 100 ms, a move's final step 30 ms, chords 100
    // ms, other drawn steps 30 ms.
    if (moving_) return moveStep_ < moveSteps_ ? 100 : 30;
    return path_.steps[step_].op == Op::Chord ? 100 : 30;
}

void Simulation::drawNext() {
    if (moving_) {
        if (moveStep_ < moveSteps_) {
            showHint();
            const double t = static_cast<double>(moveStep_) / static_cast<double>(moveSteps_);
            lineTo({moveFrom_.x + t * (moveTo_.x - moveFrom_.x),
                    moveFrom_.y + t * (moveTo_.y - moveFrom_.y)});
            ++moveStep_;
        } else {
            lineTo(moveTo_);
            // The end point becomes the start of a later TravelFromLast.
            lastX_ = moveTo_.x, lastY_ = moveTo_.y;
            moving_ = false;
        }
        return;
    }
    // Consumes the step settle() stopped on: a Chord, Point or CurvePoint.
    const ScreenF p = screen(path_.steps[step_++]);
    lineTo(p);
    lastX_ = p.x, lastY_ = p.y;
}

bool Simulation::start(VectGroup* groups) {
    if (inProgress_ || !groups || !groups->next) return false;
    inProgress_ = true;
    if (runningChanged) runningChanged(true);
    path_ = flattenForSimulation(groups);
    RunState& rs = view_.workspace().run;
    // All layers first; while the image is locked this only shows the lock text.
    view_.showAllLayers();
    view_.dragX = view_.dragY = 0;
    rs.locked = true;
    rs.simulating = true;
    rs.paused = false;
    unknownShown_ = false;
    shownNumber_ = -1;
    stepsSinceYield_ = 0;
    // Every position is reset, since the same object serves one run after another.
    figure_ = step_ = figureEnd_ = 0;
    figureBegun_ = moving_ = false;
    budget_ = 0;
    const auto om = view_.originMarker();
    penMove({om.x, om.y});
    lastX_ = lastY_ = 0;
    settle();  // up to the first pause, so that msToNextStep() knows it
    return true;
}

void Simulation::finish() {
    RunState& rs = view_.workspace().run;
    // A program that is ending skips the end-of-run steps.
    if (!rs.exiting) {
        rs.locked = false;
        rs.simulating = false;
        ui_.setStatus(0, ui_.say("就绪", "Ready"));
        ui_.setStatus(2, "");
    }
    // The flattened copy is dropped so an ended run holds no drawing.
    path_ = SimPath{};
    rs.paused = false;
    inProgress_ = false;
    if (runningChanged) runningChanged(false);
}

int Simulation::msToNextStep() const {
    if (!inProgress_) return 0;
    const int factor = static_cast<int>(speed);
    // 0 means nothing to wait for: to-the-end speed, an ended run or a pause.
    if (factor <= 0 || !active() || view_.workspace().run.paused) return 0;
    // A step is due only while a move is under way or settle() stopped inside a figure.
    const bool due = moving_ || (figure_ < path_.figureStart.size() && figureBegun_ &&
                                 step_ < figureEnd_);
    if (!due) return 0;
    const double left = nextPause() - budget_;
    // E.g. a chord (100) with budget 40 at speed 4: ceil(60 / 4) = 15 ms.
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left / factor));
}

bool Simulation::advance(int elapsedMs) {
    if (!inProgress_) return false;
    const RunState& rs = view_.workspace().run;
    const int factor = static_cast<int>(speed);
    // The budget is in speed-1 milliseconds. E.g. 25 ms at speed 4 adds 100, one chord's worth;
    // negative elapsed counts as 0.
    if (factor > 0) budget_ += static_cast<double>(std::max(0, elapsedMs)) * factor;
    std::uint64_t drawn = 0;
    while (settle() && active()) {
        // Space holds the run where it is; the time held is not made up afterwards.
        if (rs.paused) {
            budget_ = 0;
            return true;
        }
        if (factor > 0) {
            const int due = nextPause();
            // The remainder stays in budget_ for the next call.
            if (budget_ < due) return true;
            budget_ -= due;
        } else if (++drawn > kStepsPerYield) {
            return true;  // to the end: the window gets its turn now and then
        }
        drawNext();
    }
    // Leaving the loop means the path is done or the run stopped; either way it ends here.
    finish();
    return false;
}

bool Simulation::run(VectGroup* groups) {
    if (!start(groups)) return false;
    const RunState& rs = view_.workspace().run;
    while (settle() && active()) {
        if (delay_) {
            const int factor = static_cast<int>(speed);
            if (factor <= 0) {
                // To the end: a zero wait every kStepsPerYield steps.
                if (++stepsSinceYield_ >= kStepsPerYield) {
                    stepsSinceYield_ = 0;
                    delay_->wait(0);
                }
            } else {
                // Rounded to nearest, at least 1 ms. E.g. a chord at speed 16: (100 + 8) / 16 = 6
                // ms.
                delay_->wait(std::max(1, (nextPause() + factor / 2) / factor));
            }
            while (rs.paused && active()) delay_->wait(kPausePollMs);
        }
        // The run may have ended during the waits, so it is checked before drawing.
        if (!active()) break;
        drawNext();
    }
    finish();
    return true;
}

void Simulation::abandon() {
    if (!inProgress_) return;
    // With exiting set, finish() leaves the lock, flags and status as they are.
    view_.workspace().run.exiting = true;
    finish();
}

SimSpeed simSpeedFromText(const std::string& text) {
    if (text == "4") return SimSpeed::Fast;
    if (text == "16") return SimSpeed::Faster;
    if (text == "0") return SimSpeed::ToEnd;
    // Any other text, empty included, gives Normal.
    return SimSpeed::Normal;
}

std::string simSpeedText(SimSpeed speed) {
    // The enum's integer, which simSpeedFromText reads back.
    return std::to_string(static_cast<int>(speed));
}

}  // namespace pv
