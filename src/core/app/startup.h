// Start-up of the program as every front end runs it: the settings, the program folder and the
// interface language.
#pragma once

#include "base/texts.h"

namespace pv {

class Ui;
struct Settings;
struct Workspace;

constexpr int kLanguageChinesePrc = 2052;
constexpr int kLanguageEnglishUs = 1033;

// The system's default language: 2052 (Chinese, PRC) when the locale in force is zh_CN, taken
// from the first non-empty of LC_ALL, LC_MESSAGES and LANG; 1033 for anything else.
int systemLanguageId();

// First steps, before any window: reads the settings and records the working directory as
// appDir.
void startUpSettings(Settings& s);

// Last step, once the main window exists: Chinese when the stored settings say so, or, when no
// settings were found, when the system language is 2052; then runs that language command.
LanguageChange startUpLanguage(Workspace& ws, Ui& ui);

// Both of the above in order, for front ends without a window to wait for.
LanguageChange startUp(Workspace& ws, Ui& ui);

}  // namespace pv
