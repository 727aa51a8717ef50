#include "app/startup.h"

#include <cstdlib>
#include <string_view>

#include "app/settings.h"
#include "platform/files.h"

namespace pv {

int systemLanguageId() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !v[0]) continue;
        std::string_view locale(v);
        // "zh_CN", "zh_CN.UTF-8", "zh_CN.GBK", "zh_CN@variant": the language_territory part.
        bool prc = locale.substr(0, 5) == "zh_CN" &&
                   (locale.size() == 5 || locale[5] == '.' || locale[5] == '@');
        return prc ? kLanguageChinesePrc : kLanguageEnglishUs;
    }
    return kLanguageEnglishUs;
}

void startUpSettings() {
    readSettings();
    settings().appDir = currentDirectory();
}

LanguageChange startUpLanguage(Ui& ui, int linkStatusId) {
    const Settings& s = settings();
    bool chinese = s.settingsFound ? s.chinese : systemLanguageId() == kLanguageChinesePrc;
    return runLanguageCommand(chinese, ui, linkStatusId);
}

LanguageChange startUp(Ui& ui, int linkStatusId) {
    startUpSettings();
    return startUpLanguage(ui, linkStatusId);
}

}  // namespace pv
