// Small helpers every dialog model uses for its numeric edits, and the About box.
#pragma once

#include <string>

#include "base/ports.h"

namespace pv {

// The message of a numeric edit that holds no number.
std::string enterNumberText(bool chinese);

// Reads a real number as a numeric edit takes it: leading and trailing blanks allowed, the
// whole rest must be a number. False for an empty or partly numeric text.
bool parseNumber(const std::string& text, double& value);

// About box (57664): caption "IDD_ABOUTBOX_TITLE", controls 1032, 1033, 1034 and 1 from
// "IDD_ABOUTBOX_%d".
class CAboutDlg : public DialogModel {
public:
    static constexpr int kControls[] = {1032, 1033, 1034, 1};
    std::string dialogName() const override { return "ABOUTBOX"; }
    std::string title(const TextState& texts) const override;
    std::string text(const TextState& texts, int control) const override;
};

}  // namespace pv
