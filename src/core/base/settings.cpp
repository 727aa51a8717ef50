// Reading and writing the persisted settings. The store is read once at start-up and written
// once when the user leaves the program; missing values keep their defaults, and a write that
// cannot be done is dropped without a word.
#include "base/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/settings_store.h"

namespace pv {

namespace {

// Values are read whole. (A fixed 64-byte read would fail on a longer motion text that the
// program itself wrote at exit, and with it all four motion texts would be lost.)
constexpr std::size_t kValueBuffer = static_cast<std::size_t>(-1);

// Text-to-double as the settings have always been read: leading blanks and an optional sign,
// then as much of a number as there is; no number at all reads as 0. Independent of the locale,
// so a front end's decimal comma cannot change what the file means.
double textToDouble(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                          s.front() == '\r' || s.front() == '\f' || s.front() == '\v')) {
        s.remove_prefix(1);
    }
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s.front() == '-') return 0;  // "--1" and "+-1" are not numbers
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        v = HUGE_VAL;  // too large for a double: the conversion saturates
    } else if (r.ec != std::errc()) {
        return 0;
    }
    return negative ? -v : v;
}

// "%.3lf" without the locale's say in the decimal separator.
std::string threeDecimals(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (r.ec != std::errc()) return "0.000";
    return std::string(buf, r.ptr);
}

std::string flagText(bool on) {
    return on ? "1" : "0";
}

}  // namespace

bool motionTextUsable(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

bool plotUnitUsable(double unit) {
    return std::isfinite(unit) && unit > 0 && std::isfinite(1 / unit);
}

std::string settingsStorePath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;  // a relative XDG_CONFIG_HOME is invalid and ignored
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && h[0]) {
            home = h;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        }
        if (home.empty()) return {};
        base = home + "/.config";
    }
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Dezavaduvu/registry.ini";
}

void readSettings(Settings& s) {
    SettingsStore store(settingsStorePath());
    if (!store.openForReading()) return;

    std::optional<std::string> v = store.read("Plotvane_Lang", kValueBuffer);
    if (v) s.chinese = *v != "0";
    s.settingsFound = v.has_value();

    if ((v = store.read("Plotvane_Segmentation", kValueBuffer))) s.segPrecision = textToDouble(*v);

    v = store.read("Plotvane_Circ", kValueBuffer);
    if (v) s.splitCircle = *v != "0";
    s.settingsFound = v.has_value();

    v = store.read("Plotvane_Oval", kValueBuffer);
    if (v) s.splitEllipse = *v != "0";
    s.settingsFound = v.has_value();

    if ((v = store.read("Plotvane_OrginSide", kValueBuffer))) s.originSide = *v;

    auto base = store.read("base", kValueBuffer);
    auto speed = store.read("speed", kValueBuffer);
    auto accel = store.read("accel", kValueBuffer);
    auto decel = store.read("decel", kValueBuffer);
    // A stored motion text holding a line end would split a header line of every program; it is
    // treated as unreadable, so the four keep their defaults as when one of them is missing.
    auto usable = [](const std::optional<std::string>& t) { return t && motionTextUsable(*t); };
    if (usable(base) && usable(speed) && usable(accel) && usable(decel)) {
        s.baseText = *base;
        s.speedText = *speed;
        s.accelText = *accel;
        s.decelText = *decel;
    }

    if ((v = store.read("Plotvane_BinSet", kValueBuffer))) s.binSet = *v;
}

void writeSettings(const Settings& s) {
    SettingsStore store(settingsStorePath());
    if (!store.openForWriting()) return;

    store.write("Plotvane_Lang", flagText(s.chinese));
    if (s.segPrecision != 0) store.write("Plotvane_Segmentation", threeDecimals(s.segPrecision));
    store.write("Plotvane_Circ", flagText(s.splitCircle));
    store.write("Plotvane_Oval", flagText(s.splitEllipse));
    if (!s.binSet.empty()) store.write("Plotvane_BinSet", s.binSet);
    if (!s.originSide.empty()) store.write("Plotvane_OrginSide", s.originSide);
    if (!s.baseText.empty() && !s.speedText.empty() && !s.accelText.empty() &&
        !s.decelText.empty()) {
        store.write("base", s.baseText);
        store.write("speed", s.speedText);
        store.write("accel", s.accelText);
        store.write("decel", s.decelText);
    }
    store.commit();  // a failed write leaves the old file and is not reported
}

}  // namespace pv
