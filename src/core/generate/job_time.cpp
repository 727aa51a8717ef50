/*
 * Estimates how long a generated Basic program runs. estimateProgramTime traces the program with
 * controller::interpretMotion and adds up the path length of each program line's points. It then
 * turns each line's length into a rest-to-rest time with moveTime. jobTimeLine and jobTimeText
 * format the result for the command line and for the status bar or the window title.
 */
#include "generate/job_time.h"

#include <cmath>
#include <cstdio>

#include "base/settings.h"
#include "base/texts.h"
#include "controller/motion.h"
#include "generate/binformat.h"
#include "generate/inputs.h"

namespace pv {

namespace {

// A usable limit: finite and above 0.
double usable(double v) {
    // NaN, infinities, zero and negative values all become 0, which the callers read as not set.
    return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

MotionLimits motionLimits(const Settings& s) {
    return {usable(textNumber(s.speedText)), usable(textNumber(s.accelText)),
            usable(textNumber(s.decelText))};
}

MotionLimits motionLimitsOf(const BasicInputs& in) {
    return {usable(textNumber(in.speedText)), usable(textNumber(in.accelText)),
            usable(textNumber(in.decelText))};
}

// With speed 10, accel 5 and decel 5, speeding up and slowing down take 10 units each. A 30-unit
// move therefore takes 2 + 2 + 1 = 3 s, and a 10-unit move falls to the peak case.
double moveTime(double length, const MotionLimits& m) {
    if (!(length > 0) || !(m.speed > 0)) return 0;
    const double v = m.speed;
    // Distances spent speeding up and slowing down; none when the limit is not set.
    const double up = m.accel > 0 ? v * v / (2 * m.accel) : 0;
    const double down = m.decel > 0 ? v * v / (2 * m.decel) : 0;
    if (up + down <= length) {
        return (m.accel > 0 ? v / m.accel : 0) + (m.decel > 0 ? v / m.decel : 0) +
               (length - up - down) / v;
    }
    // Too short for the speed: the peak where speeding up meets slowing down.
    if (m.accel > 0 && m.decel > 0) {
        // For that 10-unit move, peak = sqrt(2·10·5·5/10) ≈ 7.07, and the time is about 1.41 +
        // 1.41 = 2.83 s.
        const double peak = std::sqrt(2 * length * m.accel * m.decel / (m.accel + m.decel));
        return peak / m.accel + peak / m.decel;
    }
    // With neither limit set, the first case always applies, so exactly one limit is set here. Its
    // ramp covers the whole move: 5 units at 10 units/s² take 1 s.
    const double a = m.accel > 0 ? m.accel : m.decel;
    return std::sqrt(2 * length / a);
}

std::optional<double> estimateProgramTime(std::string_view basic, const MotionLimits& limits) {
    if (!(limits.speed > 0)) return std::nullopt;
    controller::MotionOptions options;
    options.sagTolerance = 1e-3;
    const controller::MotionTrace trace = controller::interpretMotion(basic, options);
    if (!trace.ok()) return std::nullopt;
    double total = 0, move = 0;
    int line = -1;
    // Consecutive points of the same program line form one move, and a change of line closes the
    // move before it. Starting at line -1 makes the first point open a move, and that first flush
    // adds moveTime(0) = 0.
    for (std::size_t k = 1; k < trace.points.size(); ++k) {
        const controller::MotionPoint& p = trace.points[k];
        const controller::MotionPoint& q = trace.points[k - 1];
        if (p.line != line) {
            total += moveTime(move, limits);
            move = 0;
            line = p.line;
        }
        move += std::hypot(p.x - q.x, p.y - q.y);
    }
    total += moveTime(move, limits);
    if (!std::isfinite(total)) return std::nullopt;
    return total;
}

std::string jobTimeLine(std::optional<double> seconds) {
    if (!seconds) return "time: unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "time: %.1f s", *seconds);
    return buf;
}

std::string jobTimeText(const Ui& ui, std::optional<double> seconds, JobTimeWording wording) {
    // The texts come from the language file; a file without them (one made for an older
    // version) still gets the built-in ones.
    struct Words {
        const char *known, *unknown;  // keys
        const char *zhKnown, *enKnown, *zhUnknown, *enUnknown;
    };
    static constexpr Words kStatus = {"IDD_JOBTIME_KNOWN",   "IDD_JOBTIME_UNKNOWN",
                                      "预计加工时间：%1 秒", "Estimated job time: %1 s",
                                      "预计加工时间：未知",  "Estimated job time: unknown"};
    static constexpr Words kTitle = {"IDD_JOBTIME_TITLE_KNOWN",
                                     "IDD_JOBTIME_TITLE_UNKNOWN",
                                     "加工时间 %1 秒",
                                     "job time %1 s",
                                     "加工时间未知",
                                     "job time unknown"};
    const Words& w = wording == JobTimeWording::Title ? kTitle : kStatus;
    std::string text =
        seconds ? findText(ui.texts(), w.known).value_or(ui.say(w.zhKnown, w.enKnown))
                : findText(ui.texts(), w.unknown).value_or(ui.say(w.zhUnknown, w.enUnknown));
    if (!seconds) return text;
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", *seconds);
    // Only the first "%1" is replaced; a text without one is returned as it is.
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, number);
    return text;
}

}  // namespace pv
