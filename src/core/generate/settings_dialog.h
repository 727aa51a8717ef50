// The motion settings dialog (command 32800): its own copies of the nine settings, written back
// only on OK.
#pragma once

#include <string>

#include "base/ports.h"
#include "base/settings.h"

namespace pv {

class CSet : public DialogModel {
public:
    // Control numbers of the edits and radio buttons.
    static constexpr int kBase = 1021, kSpeed = 1022, kAccel = 1023, kDecel = 1024;
    static constexpr int kPrecision = 1007;
    static constexpr int kCircleYes = 1005, kCircleNo = 1009;
    static constexpr int kEllipseYes = 1008, kEllipseNo = 1010;
    static constexpr int kBefore = 1025, kAfter = 1011;
    // Controls whose texts come from the text tables ("IDD_SET_DIALOG_%d").
    static constexpr int kCaptioned[] = {1032, 1033, 1034, 1035, 1036, 1005,
                                         1008, 1009, 1010, 1,    2};

    // The copies as the dialog opens: the settings, the insert texts shown as their defaults
    // when empty, the precision as a 32-bit float written with 6 significant digits.
    explicit CSet(Settings& settings);
    std::string dialogName() const override { return "SET"; }

    // Refuses a precision that is no number, negative or not finite ("请输入一个数字。");
    // otherwise takes it as a 32-bit float.
    std::string check(const Ui& ui) override;
    // Writes all nine settings from the copies (call after an accepted check()).
    void apply() const;

    std::string baseText, speedText, accelText, decelText;
    std::string precisionText;  // edit 1007 as shown and typed
    float precision = 0.01f;    // its value once checked
    bool splitCircle = false, splitEllipse = false;
    std::string before, after;  // multi-line edits 1025 and 1011

private:
    Settings& settings_;
};

// The precision as the dialog shows a float: 6 significant digits.
std::string precisionAsText(float value);

// Command 32800: runs the dialog; on OK writes the settings and rebuilds the drawing text, whose
// header repeats the motion texts. True on OK.
class CDezavaduvuDoc;
bool settingsCommand(CDezavaduvuDoc& viewDoc, Ui& ui);

}  // namespace pv
