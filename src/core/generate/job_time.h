// Estimated run time of a generated Basic program.
//
// The program is traced as the controller would run it (straight moves, circle and ellipse
// commands); every motion statement is one move that starts and ends at rest and follows a
// trapezoidal speed profile: it speeds up at the acceleration, runs at the speed, and slows
// down at the deceleration, or, when it is too short to reach the speed, speeds up and slows
// down in turn. The speed, acceleration and deceleration are the leading numbers of the motion
// texts (drawing units per second and per second squared). See docs/time-estimate.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/ports.h"
#include "base/settings.h"

namespace pv {

struct MotionLimits {
    double speed = 0;  // units per second; no estimate unless above 0
    double accel = 0;  // units per second squared; 0 or less: reached at once
    double decel = 0;
};

struct BasicInputs;

// The leading numbers of the speed, acceleration and deceleration texts of the settings.
MotionLimits motionLimits(const Settings& s);
// The same of the texts a Basic program was generated with.
MotionLimits motionLimitsOf(const BasicInputs& inputs);

// Time of one move of `length` from rest to rest.
double moveTime(double length, const MotionLimits& limits);

// Time of a Basic program; nothing when no positive speed is set or the program does not run.
std::optional<double> estimateProgramTime(std::string_view basic, const MotionLimits& limits);

// "time: %.1f s" or "time: unknown", as the command line prints it.
std::string jobTimeLine(std::optional<double> seconds);

// The same for the status bar ("Estimated job time: 12.3 s") or, shorter, for the Basic code
// window's title ("job time 12.3 s"), in the language in force: "IDD_JOBTIME_KNOWN" or
// "IDD_JOBTIME_TITLE_KNOWN" with the seconds for its "%1", or the "_UNKNOWN" keys; built-in texts
// when the language file lacks them.
enum class JobTimeWording { Status, Title };
std::string jobTimeText(const Ui& ui, std::optional<double> seconds,
                        JobTimeWording wording = JobTimeWording::Status);

}  // namespace pv
