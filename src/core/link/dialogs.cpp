/*
 * Implements the entry check of the block-number dialog and the control logic of the Table export
 * dialog. While CSendToTable is open it keeps the raw edit texts and list indices. open stores
 * both spline lengths, and open and chooseAxis decide which length the static shows. The two radio
 * handlers swap the label visibility and reset the split edit to that mode's default. accept
 * copies everything into the result texts, turning list indices into captions in the language in
 * force.
 */
#include "link/dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "base/settings.h"

namespace pv {

std::string CChangeNum::check(const Ui& ui) {
    // An optional sign and digits, nothing else, within the range of the number.
    const std::string& t = blockText;
    // A leading sign is skipped, so for "-12" the digit scan starts at index 1.
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // Needs at least one digit and at most ten. An empty text or a lone sign fails, and strtoll
    // cannot overflow.
    bool ok = i < t.size() && t.size() - i <= 10;
    for (std::size_t k = i; ok && k < t.size(); ++k) ok = t[k] >= '0' && t[k] <= '9';
    long long v = ok ? std::strtoll(t.c_str(), nullptr, 10) : 0;
    // Ten digits can still exceed int, e.g. 9999999999, so the range is checked on the 64-bit
    // value.
    if (!ok || v < -2147483648LL || v > 2147483647LL)
        return ui.say("请输入一个整数。", "Please enter an integer.");
    blockNumber = int(v);
    return {};
}

std::vector<std::string> CSendToTable::motionChoices(bool chinese) {
    if (chinese) return {"绝对运动", "相对运动"};
    return {"Absolute motion", "Relative motion"};
}

std::vector<std::string> CSendToTable::axisChoices(bool chinese) {
    if (chinese) return {"X轴", "Y轴"};
    return {"X axis", "Y axis"};
}

namespace {
std::string unitsText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4lfunits", v);
    return buf;
}
}  // namespace

void CSendToTable::open(double x, double y) {
    lengthX = x;
    lengthY = y;
    lengthShown = unitsText(axisIndex == 0 ? x : y);
}

void CSendToTable::chooseByCount() {
    byCount = true;
    piecesLabelShown = true;
    splitEdit = "100";
}

void CSendToTable::chooseByLength() {
    byCount = false;
    piecesLabelShown = false;
    splitEdit = "0.1";
}

void CSendToTable::chooseAxis(int index) {
    // Any index other than 1 selects the X entry.
    axisIndex = index == 1 ? 1 : 0;
    const std::string text = axisChoices(chinese)[std::size_t(axisIndex)];
    // The caption is matched in both languages, so this works whichever list is in force.
    lengthShown = unitsText(text == "X axis" || text == "X轴" ? lengthX : lengthY);
}

void CSendToTable::accept() {
    startText = startEdit;
    lengthText = lengthEdit;
    motionText = motionChoices(chinese)[std::size_t(motionIndex == 1 ? 1 : 0)];
    axisText = axisChoices(chinese)[std::size_t(axisIndex == 1 ? 1 : 0)];
    splitText = splitEdit;
}

}  // namespace pv
