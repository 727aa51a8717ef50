#include "generate/settings_dialog.h"

#include <cmath>
#include <cstdio>

#include "base/dialogs.h"
#include "base/workspace.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "base/drawing_state.h"

namespace pv {

std::string precisionAsText(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}

CSet::CSet(Settings& settings) : settings_(settings) {
    const Settings& s = settings;
    baseText = s.baseText;
    speedText = s.speedText;
    accelText = s.accelText;
    decelText = s.decelText;
    before = s.insertBefore.empty() ? "MOVE_OP (0, 1, 3)" : s.insertBefore;
    after = s.insertAfter.empty() ? "MOVE_OP (0, 1, 0)" : s.insertAfter;
    precision = static_cast<float>(s.segPrecision);
    precisionText = precisionAsText(precision);
    splitCircle = s.splitCircle;
    splitEllipse = s.splitEllipse;
}

std::string CSet::check(const Ui& ui) {
    double v = 0;
    // A negative or infinite precision would make the splitting loop without end or produce
    // nothing; 0 stays allowed and means 0.01.
    if (!parseNumber(precisionText, v) || !std::isfinite(v) || v < 0 ||
        !std::isfinite(static_cast<float>(v)))
        return enterNumberText(ui.chinese());
    precision = static_cast<float>(v);
    return {};
}

void CSet::apply() const {
    Settings& s = settings_;
    s.baseText = baseText;
    s.speedText = speedText;
    s.accelText = accelText;
    s.decelText = decelText;
    s.insertBefore = before;
    s.insertAfter = after;
    s.segPrecision = precision;
    s.splitCircle = splitCircle;
    s.splitEllipse = splitEllipse;
}

bool settingsCommand(CDezavaduvuDoc& viewDoc, Ui& ui) {
    CSet dlg(viewDoc.ws.settings);
    if (!ui.runDialog(dlg)) return false;
    // A front end that skipped the check (or a script) cannot store a bad precision.
    if (!dlg.check(ui).empty()) return false;
    dlg.apply();
    // The drawing text's header repeats the motion texts.
    if (viewDoc.ws.import.groupCount != 0 && viewDoc.groups) writePvn(viewDoc);
    return true;
}

}  // namespace pv
