// The interface text tables: every caption, menu text, status prompt and tool-tip comes from a
// language file (an INI file with "[Setting] Language=<table>" and the texts in "[String]"),
// looked up by key. Table 0 is Chinese, table 1 English.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class Ui;
struct Settings;

constexpr int kChineseCommand = 32809;
constexpr int kEnglishCommand = 32810;
constexpr int kLinkNotConnected = 601;  // link state whose text is "IDD_CON_601"

struct TextCache;

// The text tables in force, part of the program state.
struct TextState {
    TextState();
    // A copy (a worker's) parses the file again for itself: nothing is shared between threads.
    TextState(const TextState& o) : languageFile(o.languageFile), langDir(o.langDir), cache(fresh()) {}
    TextState& operator=(const TextState& o) {
        languageFile = o.languageFile;
        langDir = o.langDir;
        cache = fresh();
        return *this;
    }
    std::string languageFile;  // full path of the chosen language file; empty when none found
    std::string langDir;       // installed language folder, searched when appDir has no table
    // The parsed language file, kept until the file or its choice changes.
    std::shared_ptr<TextCache> cache;

    void reset();  // no language file; langDir back to installedLangDir()

private:
    static std::shared_ptr<TextCache> fresh();
};

// The installed language folder: $PLOTVANE_LANG_DIR when set, else the folder the build was
// configured with.
std::string installedLangDir();

// Chooses the language file of `table`: the first "*.ini" in appDir (in directory-listing order)
// whose "Setting"/"Language" equals the table; when appDir has none, the same search in langDir.
// True when a file was found; otherwise languageFile stays empty and every text is "Not found".
bool chooseLanguageFile(TextState& texts, const std::string& appDir, int table);

// The text of `key` in section "String" of the language file, at most 1023 bytes, or
// "Not found" when the key or the file is missing.
std::string lookupText(const TextState& texts, std::string_view key);
// The same, or nothing when the key or the file is missing: for texts the program can also say
// by itself when a language file lacks them.
std::optional<std::string> findText(const TextState& texts, std::string_view key);
// The text of a numbered key: `family` holds one "%d" ("IDD_MENU_%d").
std::string lookupText(const TextState& texts, std::string_view family, int number);

// Dialog captions: "IDD_<dialog>_DIALOG_TITLE" and "IDD_<dialog>_DIALOG_<control>".
std::string dialogTitle(const TextState& texts, std::string_view dialog);
std::string dialogText(const TextState& texts, std::string_view dialog, int control);

// Status-bar prompt of a command ("IDD_STRING_<command>"); empty for command 0.
std::string commandPrompt(const TextState& texts, int command);
// Tool-tip of a command or control ("IDD_TOOLTIP_<id>"), cut to 79 characters; empty for id 0.
std::string toolTipText(const TextState& texts, int id);

// One entry of the menu bar as the menu resource holds it. Command 0 is a separator.
struct MenuItem {
    int position;          // 0-based menu of the menu bar
    int command;           // command number; 0 for a separator
    const char* caption;   // caption of the menu resource (Chinese), shown until re-titled
    const char* shortcut;  // accelerator as text ("Ctrl+N"), empty for none
};

constexpr int kMenuCount = 9;
// The whole menu bar, menu by menu, items in order. Command 57616 is the place of the recent-file
// list: its text stands only while the list is empty, the files' names replace it otherwise.
const std::vector<MenuItem>& menuItems();
// The command numbers of the tool bar in button order; 0 marks a separator.
const std::vector<int>& toolBarCommands();

// The menu bar as re-titled from the current language file: titles by position ("IDD_MAINMENU_%d")
// and item texts by command number ("IDD_MENU_%d"); separators get an empty text.
struct MenuTexts {
    std::vector<std::string> titles;              // one per menu position
    std::vector<std::vector<std::string>> items;  // per position, in the order of menuItems()
};
MenuTexts menuTexts(const TextState& texts);

// What the language command changes that a front end must apply to its widgets.
struct LanguageChange {
    bool fileFound = false;
    int checkedCommand = kChineseCommand;  // the language command that carries the check mark
    MenuTexts menus;
    // The output windows' texts, for those that exist.
    std::string basicTitle, basicRefresh;             // caption, button 1004
    std::string binTitle, binLinesLabel, binRefresh;  // caption, label 1010, button 1004
    std::string picTitle;                             // caption
};

// The language command (Chinese 32809, English 32810): sets the language setting, chooses the
// table's file, puts "就绪"/"Ready" into status pane 0 and, while the link is in state 601, the
// "IDD_CON_601" text into pane 1. Returns the texts the front end re-titles with.
LanguageChange runLanguageCommand(Settings& settings, TextState& texts, bool chinese, Ui& ui,
                                  int linkStatusId);

// The dialogs whose captions come from the text tables, with the controls each one labels.
struct DialogTextKeys {
    const char* dialog;  // "SET" for "IDD_SET_DIALOG_TITLE" / "IDD_SET_DIALOG_%d"
    std::vector<int> controls;
};
const std::vector<DialogTextKeys>& dialogTextKeys();

// Every key the program asks the language files for.
std::vector<std::string> allTextKeys();

}  // namespace pv
