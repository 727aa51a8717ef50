/*
 * Provides the numeric edit helpers and the About box's caption and control texts, looked up in
 * the text tables in force.
 */
#include "base/dialogs.h"

#include <cerrno>
#include <cstdlib>

#include "base/settings.h"
#include "base/texts.h"

namespace pv {

std::string enterNumberText(bool chinese) {
    return say(chinese, "请输入一个数字。", "Please enter a number.");
}

bool parseNumber(const std::string& text, double& value) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // A text of only blanks, or an empty one, counts as no number.
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    // If strtod consumed nothing, for example with "abc", the text is not a number.
    if (end == s) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Trailing text other than blanks is rejected, so "12abc" fails while " 3.5 " gives 3.5.
    if (*end) return false;
    // `value` is written only on success and is left untouched on every failure.
    value = v;
    return true;
}

std::string CAboutDlg::title(const TextState& texts) const {
    return lookupText(texts, "IDD_ABOUTBOX_TITLE");
}
std::string CAboutDlg::text(const TextState& texts, int control) const {
    return lookupText(texts, "IDD_ABOUTBOX_%d", control);
}

}  // namespace pv
