// The origin dialog (command 32801): a displacement of the origin in drawing units along the
// program axes, and the axis orientation.
#pragma once

#include <string>
#include <vector>

#include "base/ports.h"

namespace pv {

class COrgin : public DialogModel {
public:
    static constexpr int kEditX = 1012, kEditY = 1013, kSideCombo = 1076;
    static constexpr int kCaptioned[] = {1, 2, 1032};

    // Edits at 0, the combo box on the orientation in force ("3" for any unknown value).
    explicit COrgin(const std::string& originSide);
    std::string dialogName() const override { return "ORGIN"; }
    // The four orientation texts in the language in force, in combo-box order.
    static std::vector<std::string> sideTexts(bool chinese);

    // Refuses an edit that holds no finite number ("请输入一个数字。"); sets x and y.
    std::string check(const Ui& ui) override;

    std::string xText = "0", yText = "0";  // edits 1012 and 1013 as typed
    double x = 0, y = 0;                   // their values once checked
    int side = 0;                          // combo box 1076: 0..3
};

}  // namespace pv
