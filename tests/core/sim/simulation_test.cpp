#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "core/app/app_env.h"
#include "document/doc.h"
#include "document/model.h"
#include "platform/settings_store.h"
#include "view/view.h"

namespace pv {
namespace {

// A Delay that takes no time, records every pause and runs an action at a chosen pause.
class ScriptedDelay : public Delay {
public:
    std::vector<int> waits;
    std::map<int, std::function<void()>> at;  // by pause number, 1-based
    void wait(int ms) override {
        waits.push_back(ms);
        auto it = at.find(static_cast<int>(waits.size()));
        if (it != at.end()) {
            auto action = it->second;  // the action may add further actions
            action();
        }
    }
};

// Builds drawings in the model directly: a cursor group with the figures after it.
class Drawing {
public:
    Drawing() : root_(Plotvane_NewVectGroup()) {}
    ~Drawing() { Plotvane_DeleteChain(root_); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    VectGroup* groups() const { return root_; }

    // A new group; figures go into the last group made.
    void group() {
        VectGroup* g = Plotvane_NewVectGroup();
        // The root is the ring's cursor and comes last in the walk: new groups go before it.
        Plotvane_ItemInsertBefore(root_, g);
        current_ = g;
    }
    Vect& add(std::int32_t type) {
        if (!current_) group();
        Vect* v = Plotvane_NewVect();
        v->type = type;
        if (current_->vects)
            Plotvane_ItemInsertBefore(current_->vects, v);
        else
            current_->vects = v;
        return *v;
    }
    void polyline(std::vector<std::pair<double, double>> pts, bool jump = false) {
        Vect& v = add(VECT_LINE);
        v.pathFlag = jump ? PATH_EMPTY : PATH_CUT;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            Seg* s = Plotvane_NewSeg();
            s->startX = pts[i - 1].first, s->startY = pts[i - 1].second;
            s->endX = pts[i].first, s->endY = pts[i].second;
            if (v.segs)
                Plotvane_ItemInsertBefore(v.segs, s);
            else
                v.segs = s;
        }
    }
    void circle(double cx, double cy, double r, int clockwise = 0) {
        Vect& v = add(VECT_CIRC);
        v.cx = cx, v.cy = cy, v.r = r, v.clockwise = clockwise;
    }

private:
    VectGroup* root_;
    VectGroup* current_ = nullptr;
};

// The view set to one pixel per drawing unit, drawing (0, 0) and the origin at (400, 300).
class SimulationTest : public test::AppEnvTest {
protected:
    void SetUp() override {
        AppEnvTest::SetUp();
        ws.settings.chinese = false;
        ws.import.groupCount = 1;
        view.width = 800, view.height = 600;
        view.zoom = 1, view.scale = 1, view.fitScale = 1;
        view.originScreenX = 400, view.originScreenY = 300;
        sim.setDelay(&delay);
    }

    // Every point of the trace, in order, over all its lines.
    std::vector<ScreenPoint> trace() const {
        std::vector<ScreenPoint> out;
        for (const OverlayLine& l : view.overlay())
            out.insert(out.end(), l.points.begin(), l.points.end());
        return out;
    }

    Workspace ws;
    test::FakeUi ui{ws};
    CDezavaduvuDoc doc{ws};
    CDezavaduvuView view{doc, ui};
    Simulation sim{view, ui};
    ScriptedDelay delay;
};

TEST_F(SimulationTest, StraightMovesPauseOncePerTenPixels) {
    struct Case {
        double length;
        std::vector<int> waits;  // of the line itself, after its travel move (30)
        std::vector<int> xs;     // trace points after the origin
    };
    const Case cases[] = {
        {5, {30}, {405}},             // n = 0: one short pause, then the end
        {10, {30}, {410}},            // n = 1: the same
        {25, {100, 30}, {412, 425}},  // n = 2: the midpoint after 100 ms, the end after 30 ms
        {40, {100, 100, 100, 30}, {410, 420, 430, 440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Drawing d;
        d.polyline({{0, 0}, {c.length, 0}});
        delay.waits.clear();
        ASSERT_TRUE(sim.run(d.groups()));
        std::vector<int> expected{30};  // the travel move from the origin to (0, 0): 0 pixels
        expected.insert(expected.end(), c.waits.begin(), c.waits.end());
        EXPECT_EQ(delay.waits, expected);
        std::vector<int> xs;
        for (const ScreenPoint& p : trace()) {
            EXPECT_EQ(p.y, 300);
            if (p.x != 400) xs.push_back(p.x);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_FALSE(ws.run.simulating);
        EXPECT_FALSE(ws.run.locked);
        EXPECT_EQ(ui.status[0], "Ready");
    }
    // The hint shows at the intermediate steps only.
    EXPECT_NE(std::find(ui.statusHistory.begin(), ui.statusHistory.end(),
                        "Press the Esc key or unlock button to exit the processing..."),
              ui.statusHistory.end());
}

TEST_F(SimulationTest, CirclesAndArcsAreCutIntoChords) {
    EXPECT_EQ(simCircleChords(0.05), 3);
    EXPECT_EQ(simCircleChords(10), 41);
    EXPECT_EQ(simArcChords(10, 8), 1);
    EXPECT_EQ(simEllipsePoints(1), 80);
    EXPECT_EQ(simEllipsePoints(0.01), 4);  // never fewer than 4 points

    // A circle of radius 10 units centred 10 right of the origin: its start is the origin itself.
    Drawing d;
    d.circle(10, 0, 10);
    ASSERT_TRUE(sim.run(d.groups()));
    ASSERT_EQ(delay.waits.size(), 42u);
    EXPECT_EQ(delay.waits[0], 30);
    for (std::size_t i = 1; i < delay.waits.size(); ++i) EXPECT_EQ(delay.waits[i], 100);
    const std::vector<ScreenPoint> t = trace();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), (ScreenPoint{400, 300}));  // the last chord closes on the start
    // Counterclockwise from the leftmost point: the first chord goes down the screen (y up).
    ASSERT_GE(t.size(), 2u);
    EXPECT_GT(t[1].y, 300);
}

TEST_F(SimulationTest, EscAtAnyPauseStopsTheRunAndANewRunStartsAgain) {
    Drawing d;
    d.polyline({{0, 0}, {30, 0}, {30, 30}});
    d.group();
    d.polyline({{40, 0}}, true);  // a jump
    d.circle(45, 0, 5);
    ASSERT_TRUE(sim.run(d.groups()));
    const std::vector<int> full = delay.waits;
    const std::vector<ScreenPoint> fullTrace = trace();
    ASSERT_GT(full.size(), 10u);

    for (std::size_t k = 1; k <= full.size(); ++k) {
        SCOPED_TRACE(k);
        view.repaint();
        delay.waits.clear();
        delay.at = {{static_cast<int>(k), [this] { view.charKey(27); }}};
        ASSERT_TRUE(sim.run(d.groups()));
        // Nothing more is waited for or drawn after the Esc.
        EXPECT_EQ(delay.waits.size(), k);
        const std::vector<ScreenPoint> t = trace();
        ASSERT_LE(t.size(), fullTrace.size());
        EXPECT_TRUE(std::equal(t.begin(), t.end(), fullTrace.begin()));
        EXPECT_FALSE(ws.run.simulating);
        EXPECT_FALSE(ws.run.locked);
        EXPECT_FALSE(sim.inProgress());
        EXPECT_EQ(ui.status[0], "Ready");
    }
    // A new run starts from the first figure and runs through.
    view.repaint();
    delay.waits.clear();
    delay.at.clear();
    ASSERT_TRUE(sim.run(d.groups()));
    EXPECT_EQ(delay.waits, full);
    EXPECT_EQ(trace(), fullTrace);
}

TEST_F(SimulationTest, SpacePausesAndResumesKeepingThePosition) {
    Drawing d;
    d.polyline({{0, 0}, {50, 0}});
    ASSERT_TRUE(sim.run(d.groups()));
    const std::vector<int> full = delay.waits;
    const std::vector<ScreenPoint> fullTrace = trace();

    view.repaint();
    delay.waits.clear();
    std::string pausedText;
    delay.at = {{3, [this] { view.charKey(' '); }},
                {4, [&] { pausedText = ui.status[0]; }},
                {6, [this] { view.charKey(' '); }}};
    ASSERT_TRUE(sim.run(d.groups()));
    EXPECT_EQ(pausedText, "Simulation paused, press Space to go on or Esc to exit...");
    // Three polls of the pause, then the run goes on where it was.
    std::vector<int> expected(full.begin(), full.begin() + 3);
    expected.insert(expected.end(), {50, 50, 50});
    expected.insert(expected.end(), full.begin() + 3, full.end());
    EXPECT_EQ(delay.waits, expected);
    EXPECT_EQ(trace(), fullTrace);
    EXPECT_FALSE(ws.run.paused);

    // Esc while paused ends the run.
    view.repaint();
    delay.waits.clear();
    delay.at = {{2, [this] { view.charKey(' '); }}, {4, [this] { view.charKey(27); }}};
    ASSERT_TRUE(sim.run(d.groups()));
    EXPECT_EQ(delay.waits.size(), 4u);
    EXPECT_FALSE(ws.run.simulating);
    EXPECT_FALSE(ws.run.paused);
}

TEST_F(SimulationTest, SpeedsShortenThePausesAndDrawTheSameTrace) {
    Drawing d;
    d.polyline({{0, 0}, {25, 0}});
    d.circle(25, 20, 1);
    struct Case {
        SimSpeed speed;
        int chord, point;
    };
    std::vector<ScreenPoint> first;
    for (const Case& c : {Case{SimSpeed::Normal, 100, 30}, Case{SimSpeed::Fast, 25, 8},
                          Case{SimSpeed::Faster, 6, 2}, Case{SimSpeed::ToEnd, -1, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.speed));
        sim.speed = c.speed;
        view.repaint();
        delay.waits.clear();
        ASSERT_TRUE(sim.run(d.groups()));
        if (c.speed == SimSpeed::ToEnd) {
            EXPECT_TRUE(delay.waits.empty());  // a small drawing needs no break for events
        } else {
            ASSERT_FALSE(delay.waits.empty());
            EXPECT_EQ(delay.waits[0], c.point);  // travel of 0 pixels
            EXPECT_EQ(delay.waits[1], c.chord);  // the midpoint of the 25-pixel line
        }
        if (first.empty())
            first = trace();
        else
            EXPECT_EQ(trace(), first);
    }
}

// The window's timer drives the run: advance() draws what the time passed allows, and between two
// ticks nothing blocks, so a key or a speed change acts at the next tick.
TEST_F(SimulationTest, TicksOfTheWindowDrawTheSameTraceAsAWholeRun) {
    Drawing d;
    d.polyline({{0, 0}, {25, 0}, {25, 40}});
    d.circle(25, 20, 2);
    ASSERT_TRUE(sim.run(d.groups()));
    const std::vector<ScreenPoint> whole = trace();
    const std::size_t waits = delay.waits.size();

    struct Case {
        SimSpeed speed;
        int tickMs;
    };
    for (const Case& c : {Case{SimSpeed::Normal, 15}, Case{SimSpeed::Normal, 1000},
                          Case{SimSpeed::Faster, 7}, Case{SimSpeed::ToEnd, 15}}) {
        SCOPED_TRACE(static_cast<int>(c.speed) * 10000 + c.tickMs);
        sim.speed = c.speed;
        view.repaint();
        ASSERT_TRUE(sim.start(d.groups()));
        EXPECT_TRUE(sim.inProgress());
        EXPECT_TRUE(ws.run.simulating && ws.run.locked);
        int ticks = 0;
        while (sim.advance(c.tickMs)) ASSERT_LT(++ticks, 100000);
        EXPECT_EQ(trace(), whole);
        EXPECT_FALSE(sim.inProgress());
        EXPECT_FALSE(ws.run.simulating || ws.run.locked);
        EXPECT_EQ(ui.status[0], "Ready");
        // The run takes its time: at speed 1 every pause of the whole run, one after the other.
        if (c.speed == SimSpeed::Normal && c.tickMs == 15) {
            EXPECT_GE(ticks * c.tickMs, static_cast<int>(waits) * 30);
        }
    }
    EXPECT_EQ(delay.waits.size(), waits);  // the ticks never wait themselves
}

TEST_F(SimulationTest, BetweenTicksKeysAndSpeedActAtOnce) {
    Drawing d;
    // A travel of 10 pixels (its end after 30 ms), then ten steps of 100 ms and the end point.
    d.polyline({{10, 0}, {110, 0}});
    ASSERT_TRUE(sim.start(d.groups()));
    EXPECT_EQ(sim.msToNextStep(), 30);
    EXPECT_TRUE(sim.advance(29));
    EXPECT_TRUE(trace().size() <= 1);  // nothing drawn before its pause has passed
    EXPECT_TRUE(sim.advance(1));
    const std::size_t afterFirst = trace().size();
    EXPECT_GT(afterFirst, 1u);

    // Space holds the run: time passing draws nothing, and is not made up afterwards.
    view.charKey(' ');
    ASSERT_TRUE(ws.run.paused);
    EXPECT_TRUE(sim.advance(5000));
    EXPECT_EQ(trace().size(), afterFirst);
    view.charKey(' ');
    EXPECT_TRUE(sim.advance(99));
    EXPECT_EQ(trace().size(), afterFirst);

    // A faster speed shortens the pause under way.
    sim.speed = SimSpeed::Faster;
    EXPECT_EQ(sim.msToNextStep(), 1);
    EXPECT_TRUE(sim.advance(1));
    EXPECT_EQ(trace().size(), afterFirst + 1);

    // Esc ends the run at the next tick, with its end steps.
    view.charKey(27);
    EXPECT_FALSE(sim.advance(0));
    EXPECT_FALSE(sim.inProgress());
    EXPECT_FALSE(ws.run.locked);
    EXPECT_EQ(ui.status[0], "Ready");

    // A program that is ending abandons the run at once, without its end steps.
    ui.status[0].clear();
    ASSERT_TRUE(sim.start(d.groups()));
    sim.abandon();
    EXPECT_FALSE(sim.inProgress());
    EXPECT_TRUE(ws.run.exiting);
    EXPECT_TRUE(ui.status[0].empty());
    EXPECT_FALSE(sim.advance(100));
}

TEST_F(SimulationTest, ProgressCountsFiguresAndTheFirstRunsFromTheOrigin) {
    Drawing d;
    d.polyline({{0, 0}, {5, 0}});
    d.group();
    d.polyline({{20, 0}}, true);
    d.polyline({{20, 0}, {25, 0}});
    std::vector<std::string> progress;
    delay.at = {{1, [&] { progress.push_back(ui.status[2]); }},
                {3, [&] { progress.push_back(ui.status[2]); }}};
    // While running, the mouse does not take pane 2.
    delay.at[2] = [&] { view.mouseMove(10, 10); };
    ASSERT_TRUE(sim.run(d.groups()));
    EXPECT_EQ(progress, (std::vector<std::string>{"figure 1 of 2", "figure 2 of 2"}));
    EXPECT_EQ(ui.status[2], "");
}

TEST_F(SimulationTest, RunsWhileLockedAndLeavesTheImageUnlocked) {
    Drawing d;
    d.polyline({{0, 0}, {5, 0}});
    ws.run.locked = true;
    ASSERT_TRUE(sim.run(d.groups()));
    EXPECT_EQ(ui.statusHistory.front(), "The image has been locked, can't do this!");
    EXPECT_FALSE(ws.run.locked);
    EXPECT_EQ(delay.waits.size(), 2u);
}

TEST_F(SimulationTest, UnknownFiguresAreReportedOncePerRun) {
    Drawing d;
    d.polyline({{0, 0}, {5, 0}});
    d.add(0);
    d.add(2002);
    ASSERT_TRUE(sim.run(d.groups()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Did not identify the graphics");
}

TEST_F(SimulationTest, ARepaintDuringTheRunClearsTheTraceWhichGoesOnFromThePen) {
    Drawing d;
    d.polyline({{0, 0}, {40, 0}});
    delay.at = {{3, [this] { view.repaint(); }}};
    ASSERT_TRUE(sim.run(d.groups()));
    ASSERT_EQ(view.overlay().size(), 1u);
    // The repaint came in the pause before the second step: the trace starts again at the first.
    EXPECT_EQ(view.overlay()[0].points.front(), (ScreenPoint{410, 300}));
    EXPECT_EQ(view.overlay()[0].points.back(), (ScreenPoint{440, 300}));
}

// --- Through the application: commands during a run ---

const char* kPvn =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -50.00, 0.00\r\n[LINE]\r\n"
    " Final 50.00, 0.00\r\n Final 50.00, 40.00\r\n[COVERAGE]\r\n NUM 1\r\n[CIRC]\r\n"
    " CENTER 0.00, 20.00\r\n RADIUS 10.00\r\n CLOCKWISE 0\r\n";

class AppSimulation : public test::AppEnvTest {
protected:
    struct Outcome {
        std::string docText;
        std::string savedText;
        int groupCount = 0;
        bool ranCommand = false;
    };

    // Opens the drawing in a fresh application, paints it once and, when `simulate`, starts a
    // simulation and runs `command` at its third pause; otherwise runs `command` alone.
    Outcome play(const std::function<bool(CDezavaduvuApp&, test::FakeUi&)>& command,
                 bool simulate) {
        Outcome out;
        test::FakeUi ui;
        ScriptedDelay delay;
        {
            CDezavaduvuApp app(ui);
            Workspace& ws = app.workspace();
            ws.settings.chinese = false;
            app.setDelay(&delay);
            app.view().resize(800, 600);
            EXPECT_TRUE(app.openOrImport(config.file("a.pvn")));
            test::RecordingCanvas canvas;
            app.view().paint(canvas);
            if (simulate) {
                delay.at[3] = [&] { out.ranCommand = command(app, ui); };
                EXPECT_TRUE(app.run(kCmdSimulate));
                // The run has returned: nothing runs, nothing waits any more.
                EXPECT_FALSE(app.simulationInProgress());
                EXPECT_FALSE(ws.run.simulating);
                EXPECT_LE(delay.waits.size(), 4u);
            } else {
                out.ranCommand = command(app, ui);
            }
            out.docText = ws.drawing.docText;
            out.savedText = ws.drawing.savedText;
            out.groupCount = ws.import.groupCount;
            // Leaving the scope destroys the application right after the run, as a close does.
        }
        return out;
    }

    void SetUp() override {
        AppEnvTest::SetUp();
        test::writeFile(config.file("a.pvn"), kPvn);
        test::writeFile(config.file("b.pvn"),
                        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 1.00, 2.00\r\n"
                        " RADIUS 3.00\r\n CLOCKWISE 1\r\n");
    }
};

TEST_F(AppSimulation, CommandsThatRebuildTheDrawingStopTheRunAndDoWhatTheyDoAlone) {
    struct Case {
        const char* name;
        std::function<bool(CDezavaduvuApp&, test::FakeUi&)> command;
    };
    const std::string b = config.file("b.pvn");
    const std::string dxf = std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.dxf";
    const Case cases[] = {
        {"redraw", [](CDezavaduvuApp& a, test::FakeUi&) { return a.run(kCmdRedraw); }},
        {"new", [](CDezavaduvuApp& a, test::FakeUi&) { return a.run(kCmdNew); }},
        {"open",
         [b](CDezavaduvuApp& a, test::FakeUi& ui) {
             ui.files.push_back(b);
             return a.run(kCmdOpen);
         }},
        {"recent file", [](CDezavaduvuApp& a, test::FakeUi&) { return a.run(kCmdRecentFirst); }},
        {"dropped pvn", [b](CDezavaduvuApp& a, test::FakeUi&) { return a.openOrImport(b); }},
        {"dropped drawing",
         [dxf](CDezavaduvuApp& a, test::FakeUi&) { return a.openOrImport(dxf); }},
        {"settings OK",
         [](CDezavaduvuApp& a, test::FakeUi& ui) {
             ui.dialogs.push_back([](DialogModel&) { return true; });
             return a.run(kCmdSettings);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome alone = play(c.command, false);
        const Outcome during = play(c.command, true);
        EXPECT_TRUE(alone.ranCommand);
        EXPECT_EQ(during.ranCommand, alone.ranCommand);
        EXPECT_EQ(during.docText, alone.docText);
        EXPECT_EQ(during.savedText, alone.savedText);
        EXPECT_EQ(during.groupCount, alone.groupCount);
    }
}

TEST_F(AppSimulation, RefusedCommandsLeaveTheRunGoing) {
    // Import and export are greyed out, a second run too; the view's commands and the path order
    // refuse because the image is locked; the run then goes on to its end.
    for (int id : {kCmdImport, kCmdExport, kCmdSimulate, kCmdZoomIn, kCmdPathOrder}) {
        SCOPED_TRACE(id);
        test::FakeUi ui;
        ScriptedDelay delay;
        CDezavaduvuApp app(ui);
        Workspace& ws = app.workspace();
        ws.settings.chinese = false;
        app.setDelay(&delay);
        app.view().resize(800, 600);
        ASSERT_TRUE(app.openOrImport(config.file("a.pvn")));
        test::RecordingCanvas canvas;
        app.view().paint(canvas);
        const std::string text = ws.drawing.docText;
        const double zoom = app.view().zoom;
        delay.at[3] = [&] { app.run(id); };
        ASSERT_TRUE(app.run(kCmdSimulate));
        EXPECT_GT(delay.waits.size(), 40u);  // ran to its end
        EXPECT_EQ(ui.status[0], "Ready");
        EXPECT_EQ(ws.drawing.docText, text);
        EXPECT_EQ(app.view().zoom, zoom);
        EXPECT_TRUE(ui.dialogNames.empty());
        EXPECT_TRUE(ui.fileDialogs.empty());
    }
}

TEST_F(AppSimulation, ASecondRunIsRefusedWhileTheFirstUnwinds) {
    test::FakeUi ui;
    ScriptedDelay delay;
    CDezavaduvuApp app(ui);
    app.setDelay(&delay);
    app.view().resize(800, 600);
    ASSERT_TRUE(app.openOrImport(config.file("a.pvn")));
    test::RecordingCanvas canvas;
    app.view().paint(canvas);
    bool second = true, enabled = true;
    delay.at[3] = [&] {
        app.view().charKey(27);  // simulating is clear, but the run has not returned yet
        enabled = app.commands().find(kCmdSimulate)->isEnabled();
        second = app.run(kCmdSimulate);
    };
    ASSERT_TRUE(app.run(kCmdSimulate));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(second);
    EXPECT_EQ(delay.waits.size(), 3u);
    EXPECT_TRUE(app.commands().find(kCmdSimulate)->isEnabled());
}

TEST_F(AppSimulation, ACloseDuringTheRunEndsItWithoutItsEndSteps) {
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        int changes = 0;
        bool closed = false;
        {
            test::FakeUi ui;
            ScriptedDelay delay;
            CDezavaduvuApp app(ui);
            Workspace& ws = app.workspace();
            ws.settings.chinese = false;
            app.hooks.simulationRunning = [&](bool) { ++changes; };
            app.setDelay(&delay);
            app.view().resize(800, 600);
            ASSERT_TRUE(app.openOrImport(config.file("a.pvn")));
            if (modified) ws.drawing.docText += " ";
            test::RecordingCanvas canvas;
            app.view().paint(canvas);
            ui.answers.push_back(Answer::No);  // the save prompt: leave without saving
            delay.at[3] = [&] { closed = app.closeRequest(); };
            ASSERT_TRUE(app.run(kCmdSimulate));
            EXPECT_TRUE(closed);
            EXPECT_TRUE(ws.run.exiting);
            EXPECT_EQ(delay.waits.size(), 3u);
            EXPECT_EQ(ui.messages.size(), modified ? 1u : 0u);
            EXPECT_TRUE(ws.run.locked);  // abandoned: no end-of-run steps
            EXPECT_FALSE(app.simulationInProgress());
        }  // the application goes right after the run, as the window's queued close does
        EXPECT_EQ(changes, 2);
    }
}

TEST_F(AppSimulation, TheSpeedIsAMenuChoiceKeptInTheSettingsStore) {
    {
        test::FakeUi ui;
        CDezavaduvuApp app(ui);
        app.startUp();
        EXPECT_TRUE(app.commands().find(kCmdSimSpeed1)->isChecked());
        ASSERT_TRUE(app.run(kCmdSimSpeed16));
        EXPECT_TRUE(app.commands().find(kCmdSimSpeed16)->isChecked());
        EXPECT_FALSE(app.commands().find(kCmdSimSpeed1)->isChecked());
        EXPECT_EQ(app.simulation().speed, SimSpeed::Faster);
        ASSERT_TRUE(app.closeRequest());
    }
    SettingsStore store(storeFile());
    ASSERT_TRUE(store.openForReading());
    EXPECT_EQ(store.read("Plotvane_SimSpeed", 16).value_or(""), "16");
    {
        test::FakeUi ui;
        CDezavaduvuApp app(ui);
        app.startUp();
        EXPECT_EQ(app.simulation().speed, SimSpeed::Faster);
        ASSERT_TRUE(app.run(kCmdSimSpeedToEnd));
        ASSERT_TRUE(app.closeRequest());
    }
    SettingsStore again(storeFile());
    ASSERT_TRUE(again.openForReading());
    EXPECT_EQ(again.read("Plotvane_SimSpeed", 16).value_or(""), "0");
    EXPECT_EQ(simSpeedFromText("junk"), SimSpeed::Normal);
}

}  // namespace
}  // namespace pv
