/*
 * Looks up every interface text by key in the chosen language INI file, whose parsed form is
 * cached and parsed again only when the file's path, modification time or size changes. Keys are
 * built from families holding one "%d", or from a dialog name and control number. Tables for the
 * menu bar, the tool bar and the dialogs list which keys exist, and allTextKeys gathers them all.
 * The language command fills a LanguageChange for the front end. chooseLanguageFile must set
 * languageFile before any lookup can return more than "Not found".
 */
#include "base/texts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "base/settings.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "base/ports.h"
#include "platform/textcodec.h"

namespace pv {

namespace {

// findText cuts each text with utf8Prefix to kTextBuffer - 1, so 1023 bytes.
constexpr std::size_t kTextBuffer = 1024;  // a text uses at most 1023 bytes
// toolTipText cuts tool-tips with utf8FirstChars to this many.
constexpr std::size_t kToolTipChars = 79;
constexpr const char* kNotFound = "Not found";

}  // namespace

// The parsed language file, kept until the file or its choice changes.
struct TextCache {
    // Empty when nothing usable is parsed, whether nothing was loaded yet or the last load failed.
    std::string path;
    // -1 never matches a real stat result, so the first lookup of a file always parses it.
    long long mtimeNs = -1;
    long long size = -1;
    IniFile ini;
};

namespace {

// Stats the file on every lookup. For example, st_mtim of 10 s and 5 ns gives mtime 10000000005. A
// file that cannot be stat'ed gives nullptr and leaves the cache as it is.
const IniFile* languageIni(const TextState& texts) {
    const std::string& path = texts.languageFile;
    if (path.empty()) return nullptr;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return nullptr;
    long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // The TextState is const but its shared_ptr points to a non-const cache, so lookups can
    // refresh it. A copied TextState gets a cache of its own.
    TextCache& c = *texts.cache;
    if (c.path != path || c.mtimeNs != mtime || c.size != static_cast<long long>(st.st_size)) {
        c.path = path;
        c.mtimeNs = mtime;
        c.size = static_cast<long long>(st.st_size);
        // Older language files were saved in GBK; anything that is not UTF-8 is taken as GBK.
        if (!c.ini.load(path, true)) c.path.clear();
    }
    return c.path.empty() ? nullptr : &c.ini;
}

// The first "*.ini" file of `dir` declaring `table`, or empty.
std::string findLanguageFile(const std::string& dir, int table) {
    if (dir.empty()) return {};
    for (const std::string& name : listFiles(dir, "*.ini")) {
        std::string path = joinPath(dir, name);
        // The default -1 means a file without "[Setting] Language" matches neither table 0 nor
        // table 1.
        if (readProfileInt(path, "Setting", "Language", -1) == table) return path;
    }
    return {};
}

// Replaces only the first "%d"; a family without one comes back unchanged. Example:
// ("IDD_MENU_%d", 57600) gives "IDD_MENU_57600".
std::string numbered(std::string_view family, int number) {
    std::string key(family);
    std::size_t at = key.find("%d");
    if (at != std::string::npos) key.replace(at, 2, std::to_string(number));
    return key;
}

}  // namespace

TextState::TextState() : langDir(installedLangDir()), cache(fresh()) {}

std::shared_ptr<TextCache> TextState::fresh() {
    return std::make_shared<TextCache>();
}

// The cache is kept; with languageFile empty, languageIni returns nullptr before it reads the
// cache.
void TextState::reset() {
    languageFile.clear();
    langDir = installedLangDir();
}

std::string installedLangDir() {
#ifdef PLOTVANE_LANG_DIR
    const char* built = PLOTVANE_LANG_DIR;
#else
    const char* built = "";
#endif
    const char* env = std::getenv("PLOTVANE_LANG_DIR");
    // A set but empty PLOTVANE_LANG_DIR counts as unset, so the built-in folder is used.
    return env && env[0] ? env : built;
}

bool chooseLanguageFile(TextState& t, const std::string& appDir, int table) {
    t.languageFile.clear();
    t.languageFile = findLanguageFile(appDir, table);
    // Started from a desktop menu the working folder holds no language files: fall back to the
    // installed ones so the program still speaks.
    if (t.languageFile.empty()) t.languageFile = findLanguageFile(t.langDir, table);
    return !t.languageFile.empty();
}

std::optional<std::string> findText(const TextState& texts, std::string_view key) {
    const IniFile* ini = languageIni(texts);
    if (!ini) return std::nullopt;
    std::optional<std::string> v = ini->value("String", key);
    if (!v) return std::nullopt;
    // Only the "String" section holds texts.
    return std::string(utf8Prefix(*v, kTextBuffer - 1));
}

std::string lookupText(const TextState& texts, std::string_view key) {
    // A key missing from the file and a missing file both give "Not found".
    return findText(texts, key).value_or(kNotFound);
}

std::string lookupText(const TextState& texts, std::string_view family, int number) {
    return lookupText(texts, numbered(family, number));
}

std::string dialogTitle(const TextState& texts, std::string_view dialog) {
    return lookupText(texts, "IDD_" + std::string(dialog) + "_DIALOG_TITLE");
}

std::string dialogText(const TextState& texts, std::string_view dialog, int control) {
    return lookupText(texts, "IDD_" + std::string(dialog) + "_DIALOG_" + std::to_string(control));
}

std::string commandPrompt(const TextState& texts, int command) {
    // Command 0 is a separator and has no prompt, so no lookup is made.
    if (command == 0) return {};
    return lookupText(texts, "IDD_STRING_%d", command);
}

std::string toolTipText(const TextState& texts, int id) {
    if (id == 0) return {};
    // The cut happens after the lookup, so "Not found" is cut too.
    return std::string(utf8FirstChars(lookupText(texts, "IDD_TOOLTIP_%d", id), kToolTipChars));
}

const std::vector<MenuItem>& menuItems() {
    static const std::vector<MenuItem> items = {
        {0, 57600, "新建(&N)", "Ctrl+N"},
        {0, 57601, "打开(&O)...", "Ctrl+O"},
        {0, 57603, "保存(&S)", "Ctrl+S"},
        {0, 57604, "另存为(&A)...", ""},
        {0, 0, "", ""},
        {0, 32841, "导入(&I)", ""},
        {0, 32843, "导出(&P)", ""},
        {0, 32886, "导出到Table", ""},
        {0, 0, "", ""},
        {0, 57616, "最近的文件", ""},
        {0, 0, "", ""},
        {0, 57665, "退出(&X)", ""},
        {1, 32820, "连接", "Ctrl+Alt+C"},
        {1, 32821, "断开连接", "Ctrl+Alt+D"},
        {1, 32822, "下载到控制器(&S)", ""},
        {2, 32813, "原点靠角(&P)", "F6"},
        {2, 32814, "原点居中(&Z)", "F7"},
        {2, 0, "", ""},
        {2, 32847, "平移", ""},
        {2, 32815, "放大(&I)", "F3"},
        {2, 32816, "缩小(&O)", "F4"},
        {2, 32817, "适合屏幕(&G)", "Ctrl+G"},
        {2, 0, "", ""},
        {2, 32818, "锁定图像(&L)", "Ctrl+L"},
        {2, 32819, "解锁图像(&U)", "Ctrl+U"},
        {3, 32811, "重画(&R)", "F5"},
        {3, 0, "", ""},
        {3, 32812, "显示当前图层(&D)", "Alt+D"},
        {3, 32878, "显示上一图层(&L)", "Alt+L"},
        {3, 32874, "显示下一图层(&N)", "Alt+N"},
        {3, 32875, "显示所有图层(&A)", "Alt+A"},
        {3, 0, "", ""},
        {3, 32802, "自定义运动轨迹(&O)", "Ctrl+D"},
        {3, 32960, "优化加工顺序(&D)", ""},
        {4, 32800, "设置参数(&P)", "Ctrl+P"},
        {4, 32801, "原点坐标(&J)", "Ctrl+J"},
        {4, 32884, "自定义Bin文件格式", ""},
        {4, 32803, "字体设置(&F)", "Ctrl+F"},
        {5, 32845, "模拟加工", "Ctrl+B"},
        {5, 0, "", ""},
        {5, 33010, "模拟速度 ×1", ""},
        {5, 33011, "模拟速度 ×4", ""},
        {5, 33012, "模拟速度 ×16", ""},
        {5, 33013, "直接模拟到结束", ""},
        {6, 59392, "工具栏(&T)", ""},
        {6, 59393, "状态栏(&S)", ""},
        {6, 0, "", ""},
        {6, 32804, "Basic代码窗口(&B)", ""},
        {6, 32805, "bin数据窗口", ""},
        {6, 32806, "图形数据窗口", ""},
        {7, 32808, "Plotvane帮助(&Z)", "F1"},
        {7, 32852, "pvn编程帮助", ""},
        {7, 0, "", ""},
        {7, 57664, "关于 Plotvane(&A)...", ""},
        {8, kChineseCommand, "中文(&C)", ""},
        {8, kEnglishCommand, "英文(&E)", ""},
    };
    return items;
}

const std::vector<int>& toolBarCommands() {
    static const std::vector<int> commands = {57600, 57601, 57603, 0,     32820, 32821,
                                              32822, 0,     32800, 32813, 32814, 32818,
                                              32819, 32847, 32817, 32815, 32816, 32811};
    return commands;
}

MenuTexts menuTexts(const TextState& texts) {
    MenuTexts m;
    m.items.resize(kMenuCount);
    // One title per menu position 0 to 8, looked up even where the file lacks the key.
    for (int p = 0; p < kMenuCount; ++p) m.titles.push_back(lookupText(texts, "IDD_MAINMENU_%d", p));
    for (const MenuItem& item : menuItems()) {
        // Every position in menuItems lies in 0 to 8, so the index stays inside the resized
        // vector. Separators push an empty text, which keeps each list aligned with menuItems().
        m.items[static_cast<std::size_t>(item.position)].push_back(
            item.command ? lookupText(texts, "IDD_MENU_%d", item.command) : std::string());
    }
    return m;
}

LanguageChange runLanguageCommand(Settings& settings, TextState& texts, bool chinese, Ui& ui,
                                  int linkStatusId) {
    settings.chinese = chinese;
    LanguageChange c;
    // Table 0 holds the Chinese texts and table 1 the English ones, matching the header's rule.
    c.fileFound = chooseLanguageFile(texts, settings.appDir, chinese ? 0 : 1);
    c.checkedCommand = chinese ? kChineseCommand : kEnglishCommand;
    c.menus = menuTexts(texts);
    // The pane-0 text comes from the built-in wording, so it shows even when no language file was
    // found.
    ui.setStatus(0, say(chinese, "就绪", "Ready"));
    c.basicTitle = dialogTitle(texts, "BASIC");
    c.basicRefresh = dialogText(texts, "BASIC", 1004);
    c.binTitle = dialogTitle(texts, "BIN");
    c.binLinesLabel = dialogText(texts, "BIN", 1010);
    c.binRefresh = dialogText(texts, "BIN", 1004);
    c.picTitle = dialogTitle(texts, "PIC");
    // Pane 1 is only rewritten in the not-connected state; any other link text is left as it is.
    if (linkStatusId == kLinkNotConnected) {
        ui.setStatus(1, lookupText(texts, "IDD_CON_%d", kLinkNotConnected));
    }
    return c;
}

const std::vector<DialogTextKeys>& dialogTextKeys() {
    static const std::vector<DialogTextKeys> dialogs = {
        {"BASIC", {1004}},
        {"BIN", {1004, 1010}},
        {"PIC", {}},
        {"SET", {1032, 1033, 1034, 1035, 1036, 1005, 1008, 1009, 1010, 1, 2}},
        {"SETBIN", {1032, 1033, 1034, 1004, 1044, 1045, 1007, 1, 2}},
        {"BINEDIT", {1062, 1063, 1, 2}},
        {"BINNAME", {1, 2}},
        {"ORDER", {1032, 1033, 1019, 1020, 1005, 1006, 1007, 1008, 1009, 1, 2, 1010, 1004}},
        {"ORGIN", {1, 2, 1032}},
        {"SETUNIT", {1032, 1}},
        {"CON", {1032, 1, 2}},
        {"SEND", {1, 2}},
        {"CHANGE", {1, 2, 1032}},
        {"QRJNAME", {1, 2}},
        {"TABLE", {1032, 1033, 1034, 1035, 1036, 1088, 1091, 1092, 1089, 1090}},
    };
    return dialogs;
}

std::vector<std::string> allTextKeys() {
    std::vector<std::string> keys;
    for (int p = 0; p < kMenuCount; ++p) keys.push_back(numbered("IDD_MAINMENU_%d", p));
    for (const MenuItem& item : menuItems()) {
        // Separators have no key.
        if (item.command == 0) continue;
        keys.push_back(numbered("IDD_MENU_%d", item.command));
        keys.push_back(numbered("IDD_STRING_%d", item.command));
    }
    // The recent-file entries after the first ask for their own prompts.
    for (int c = 57617; c <= 57619; ++c) keys.push_back(numbered("IDD_STRING_%d", c));
    for (int c : toolBarCommands()) {
        if (c) keys.push_back(numbered("IDD_TOOLTIP_%d", c));
    }
    keys.push_back(numbered("IDD_CON_%d", kLinkNotConnected));
    keys.push_back("IDD_JOBTIME_KNOWN");
    keys.push_back("IDD_JOBTIME_UNKNOWN");
    keys.push_back("IDD_JOBTIME_TITLE_KNOWN");
    keys.push_back("IDD_JOBTIME_TITLE_UNKNOWN");
    keys.push_back("IDD_ABOUTBOX_TITLE");
    // The about box's controls are listed here rather than in dialogTextKeys.
    for (int c : {1032, 1033, 1034, 1}) keys.push_back(numbered("IDD_ABOUTBOX_%d", c));
    for (const DialogTextKeys& d : dialogTextKeys()) {
        keys.push_back("IDD_" + std::string(d.dialog) + "_DIALOG_TITLE");
        for (int c : d.controls) {
            keys.push_back("IDD_" + std::string(d.dialog) + "_DIALOG_" + std::to_string(c));
        }
    }
    return keys;
}

}  // namespace pv

#include "base/ports.h"

namespace pv {

std::string DialogModel::title(const TextState& texts) const {
    return dialogTitle(texts, dialogName());
}
std::string DialogModel::text(const TextState& texts, int control) const {
    return dialogText(texts, dialogName(), control);
}

bool Ui::chinese() const {
    // Without settings the wording is Chinese, the same as the Settings default.
    return settings_ ? settings_->chinese : true;
}

const TextState& Ui::texts() const {
    // A front end that was handed no text tables finds no text ("Not found").
    static const TextState none = [] {
        TextState t;
        t.langDir.clear();
        return t;
    }();
    return texts_ ? *texts_ : none;
}

}  // namespace pv
