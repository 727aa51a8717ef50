/*
 * Works out the start-up state: it reads the settings, records the program folder, and chooses the
 * interface language from the stored settings or, failing that, from the locale environment
 * variables.
 */
#include "app/startup.h"

#include <cstdlib>
#include <string_view>

#include "base/workspace.h"
#include "platform/files.h"

namespace pv {

int systemLanguageId() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable that is unset or empty falls through to the next one in priority order.
        if (!v || !v[0]) continue;
        std::string_view locale(v);
        // "zh_CN", "zh_CN.UTF-8", "zh_CN.GBK", "zh_CN@variant": the language_territory part.
        bool prc = locale.substr(0, 5) == "zh_CN" &&
                   (locale.size() == 5 || locale[5] == '.' || locale[5] == '@');
        // The first non-empty variable decides alone: with LC_ALL="C", a zh_CN LANG is never
        // reached and English is chosen.
        return prc ? kLanguageChinesePrc : kLanguageEnglishUs;
    }
    return kLanguageEnglishUs;
}

void startUpSettings(Settings& s) {
    readSettings(s);
    // Set after reading, so the current directory replaces any stored value.
    s.appDir = currentDirectory();
}

LanguageChange startUpLanguage(Workspace& ws, Ui& ui) {
    const Settings& s = ws.settings;
    // A stored language preference takes precedence over the locale.
    bool chinese = s.settingsFound ? s.chinese : systemLanguageId() == kLanguageChinesePrc;
    return runLanguageCommand(ws.settings, ws.texts, chinese, ui, ws.link.linkStatusId);
}

LanguageChange startUp(Workspace& ws, Ui& ui) {
    startUpSettings(ws.settings);
    return startUpLanguage(ws, ui);
}

}  // namespace pv
