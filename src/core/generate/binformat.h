// Bin format definitions: the 66 values that describe the layout of a Bin file, their files in
// the "BinFormat" folder, the working copy every Bin output reads, the two built-in presets, and
// the logic of the list, naming and editor dialogs (the widgets only show these models).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/bin_values.h"
#include "base/ports.h"
#include "base/workspace.h"

namespace pv {

// The key's name in the file and its editor grid row (-1 for ChangeArray, which the editor's
// radio buttons set) with the row's captions.
struct BinKeyInfo {
    const char* key;
    int row;
    const char* zh;
    const char* en;
};
const BinKeyInfo& binKeyInfo(BinKey k);
const BinKeyInfo& binKeyInfo(int index);

inline constexpr const char* kOrbelFormat = "Orbel格式";
inline constexpr const char* kFourAxisFormat = "四轴示教格式";


// Leading decimal integer of a text (spaces, sign, digits); 0 when there is none.
int textInt(std::string_view text);
// Leading decimal number of a text; 0 when there is none.
double textNumber(std::string_view text);
// The number before the first comma of a motion text, 0 when the text holds no comma.
double numberBeforeComma(const std::string& text);
// True for the two texts of absolute coordinates.
bool isAbsoluteMove(const std::string& text);
// Items of an output list ("0,1"), up to the first empty item.
std::vector<std::string> outputItems(const std::string& list);

// Folder of the definitions: "BinFormat" in appDir (the working directory when appDir is empty).
std::string binFormatDir(const Workspace& ws);
std::string binFormatPath(const Workspace& ws, const std::string& name);
// Names of the definitions in the folder (file names without ".ini"), sorted.
std::vector<std::string> listBinFormats(const Workspace& ws);

// Reads the definition `name` into the working copy; missing values read "No Data" (ChangeArray
// "false"). When the file does not exist and `name` is one of the two presets, the preset is
// built in memory from the settings in force instead, and nothing is written. False when the
// definition could not be read.
bool LoadBinFormat(Workspace& ws, const std::string& name);
// Why the definition `name` cannot serve a Bin output, in the interface language and naming its
// file; empty when it can. It cannot when the name is no format name, when its file is missing
// (a preset never is, see LoadBinFormat) or unreadable, or when the file lacks any key but
// ChangeArray: such a file would give an image of made-up positions.
std::string binFormatProblem(const Workspace& ws, const std::string& name);
// Writes the working copy as definition `name`, creating the folder; false when it failed.
bool SaveBinFormat(const Workspace& ws, const std::string& name);
// The preview text of the working copy.
std::string BinPreview(const Workspace& ws);

// Values of a new definition (language-dependent texts by the interface language) and of the
// two presets (speeds from the SPEED and ACCEL settings in force).
BinValues newFormatValues(bool chinese);
BinValues orbelPreset(const Workspace& ws);
BinValues fourAxisPreset(const Workspace& ws);

// What the list does when the folder holds no definition: writes both presets and makes
// "Orbel格式" current. True when the presets were written now.
bool ensureBinPresets(Workspace& ws);

// A name a definition file can carry: not empty, no path separator, no character that a file
// name cannot hold.
bool isValidFormatName(const std::string& name);

// The checks after an edit: every finding asks whether to go on. False when the user answered
// No to one of them (the edit is then to be abandoned).
bool checkBinFormat(const BinValues& values, Ui& ui);

// The naming dialog: one edit holding the name.
class CBinNameDlg : public DialogModel {
public:
    std::string dialogName() const override { return "BINNAME"; }
    std::string name;
};

// The definition editor: its own copy of the 66 values, shown as a grid of 69 rows.
class CBinDlgEdit : public DialogModel {
public:
    enum class RowKind { Section, Setting, Position };
    static constexpr int kRows = 69;

    explicit CBinDlgEdit(const BinValues& v) : values(v) {}
    std::string dialogName() const override { return "BINEDIT"; }

    static RowKind rowKind(int row);
    // Column 0 caption in the interface language.
    static std::string caption(int row, bool chinese);
    // Column 1 of a value row; empty for section rows.
    std::string cell(int row) const;
    // Stores column 1 of a value row. The outputs row is kept as the plain comma list the
    // Bin outputs read ("0,1"), whatever blanks the grid shows between the items.
    void setCell(int row, const std::string& text);
    // Rows that must hold a whole number: lengths, positions and codes (the file name range
    // also takes "first-last").
    static bool numberRow(int row);
    // The first length, position or code row that is not a number, named with its section and
    // caption; empty when every such row holds one. OK is refused until then.
    std::string check(const Ui& ui) override;
    bool multiArray() const { return values[BinKey::ChangeArray] != "false"; }
    void setMultiArray(bool on) { values[BinKey::ChangeArray] = on ? "true" : "false"; }

    BinValues values;
};

// The list dialog (command 32884).
class CSetBinDlg : public DialogModel {
public:
    explicit CSetBinDlg(Workspace& ws) : ws(ws) {}
    std::string dialogName() const override { return "SETBIN"; }

    // Fills the list from the folder (creating the presets when it is empty) and selects the
    // current format; runs when the dialog opens and again on OK.
    void fillList();
    void select(int index);  // browsing: loads the entry into the working copy
    void makeCurrent();      // "置为当前"
    void deleteSelected();   // "删除"
    void addNew(Ui& ui);     // "新增"
    void edit(Ui& ui);       // "编辑"

    std::vector<std::string> names;
    int selected = -1;
    std::string current;  // edit 1001
    std::string preview;  // edit 1046
    Workspace& ws;        // the formats' folder, the current format and the working copy

private:
    std::string selectedName() const;
    int indexOf(const std::string& name) const;
};

// Command 32884: runs the list dialog.
void setBinFormatCommand(Workspace& ws, Ui& ui);

}  // namespace pv
