/*
 * Backs the origin dialog: maps the stored orientation to a combo index, supplies its four labels,
 * and checks both edits into x and y.
 */
#include "view/origin_dialog.h"

#include <cmath>

#include "base/dialogs.h"
#include "base/settings.h"
#include "base/texts.h"

namespace pv {

COrgin::COrgin(const std::string& s) {
    // Any text other than "0", "1" or "2" selects 3.
    side = s == "0" ? 0 : s == "1" ? 1 : s == "2" ? 2 : 3;
}

std::vector<std::string> COrgin::sideTexts(bool chinese) {
    return {say(chinese, "X轴右为正，Y轴上为正", "Right of X-axis is positive,Up of Y-axis is positive"),
            say(chinese, "X轴右为正，Y轴下为正", "Right of X-axis is positive,Down of Y-axis is positive"),
            say(chinese, "X轴左为正，Y轴上为正", "Left of X-axis is positive,Up of Y-axis is positive"),
            say(chinese, "X轴左为正，Y轴下为正", "Left of X-axis is positive,Down of Y-axis is positive")};
}

std::string COrgin::check(const Ui& ui) {
    double vx = 0, vy = 0;
    // Both edits must parse to finite numbers; on refusal x and y keep their previous values.
    if (!parseNumber(xText, vx) || !std::isfinite(vx) || !parseNumber(yText, vy) ||
        !std::isfinite(vy))
        return enterNumberText(ui.chinese());
    x = vx;
    y = vy;
    return {};
}

}  // namespace pv
