// The program's settings, part of the program state: read from the settings store at start-up
// and written back when the user leaves the program.
#pragma once

#include <string>
#include <string_view>

namespace pv {

class SettingsStore;

struct Settings {
    bool chinese = true;           // interface language (false: English)
    double segPrecision = 0.01;    // curve splitting precision in drawing units
    bool splitCircle = false;      // circles and arcs are output as straight pieces
    bool splitEllipse = false;     // ellipses and elliptic arcs are output as straight pieces
    std::string originSide = "0";  // axis orientation "0".."3"
    std::string baseText, speedText, accelText, decelText;  // Basic header texts
    std::string binSet;                                     // name of the current Bin format
    std::string insertBefore, insertAfter;  // texts around every cut path; not persisted
    double plotUnit = 1016;                 // plotter units per inch for PLT import; not persisted

    bool settingsFound = false;  // set by the read, see readSettings
    std::string appDir;          // working directory at start-up

    void reset() { *this = Settings{}; }
};

// A motion text (base, speed, accel, decel) goes into one line of the Basic header and of the
// drawing text: it may hold anything but a line end (CR or LF). The insert texts are free.
bool motionTextUsable(std::string_view text);

// A plotter unit divides every PLT coordinate: it must be a finite number above 0 whose inverse
// is finite too (1e-310 is not: 1 / 1e-310 overflows).
bool plotUnitUsable(double unit);

// Picks the Chinese or the English wording.
inline const char* say(bool chinese, const char* zh, const char* en) {
    return chinese ? zh : en;
}

}  // namespace pv

namespace pv {

// Path of the settings store file: $XDG_CONFIG_HOME/Dezavaduvu/registry.ini (default ~/.config).
std::string settingsStorePath();
// Reads the settings from the store (once, at start-up); missing values keep their defaults.
void readSettings(Settings& s);
// Writes the settings back (Exit and close); a write that fails writes nothing and says nothing.
void writeSettings(const Settings& s);

}  // namespace pv
