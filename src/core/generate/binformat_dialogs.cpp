// The Bin format dialogs' logic: the definition editor's grid rows and checks, the list dialog
// and its command. The widgets only show these models.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "generate/binformat.h"

namespace pv {

// ---- editor ----

namespace {

// Searches linearly for the key whose editor row is `row`. A row that no key carries, such as a
// section heading, gives -1, and every caller treats -1 as a row with no value.
int keyOfRow(int row) {
    for (int i = 0; i < kBinKeyCount; ++i)
        if (binKeyInfo(i).row == row) return i;
    return -1;
}

}  // namespace

CBinDlgEdit::RowKind CBinDlgEdit::rowKind(int row) {
    // Rows 0, 22, 35 and 58 head the header, line, arc and switch sections. Every row outside the
    // settings ranges counts as a position, including rows 65 to 68.
    if (row == 0 || row == 22 || row == 35 || row == 58) return RowKind::Section;
    if ((row >= 1 && row <= 13) || (row >= 23 && row <= 25) || (row >= 36 && row <= 44) ||
        (row >= 59 && row <= 64))
        return RowKind::Setting;
    return RowKind::Position;
}

std::string CBinDlgEdit::caption(int row, bool chinese) {
    switch (row) {
        case 0:
            return say(chinese, "文件头设置", "File header Settings");
        case 22:
            return say(chinese, "直线插补设置", "Line interpolation Settings");
        case 35:
            return say(chinese, "圆弧插补设置", "Arc interpolation setting");
        case 58:
            return say(chinese, "开关设置", "Switch Settings");
        default:
            break;
    }
    // Section headings have no key and are captioned above. Any other row takes both captions from
    // its key's entry, and a row without a key gets an empty caption.
    int k = keyOfRow(row);
    if (k < 0) return {};
    return say(chinese, binKeyInfo(k).zh, binKeyInfo(k).en);
}

std::string CBinDlgEdit::cell(int row) const {
    int k = keyOfRow(row);
    return k < 0 ? std::string() : values.at(k);
}

void CBinDlgEdit::setCell(int row, const std::string& text) {
    int k = keyOfRow(row);
    if (k < 0) return;
    // Each comma-separated item is trimmed of blanks and tabs, and empty items are dropped. So " 0
    // , ,1 " is stored as "0,1", and a text of only commas or blanks stores an empty list.
    if (k == static_cast<int>(BinKey::m_IOChoose)) {
        std::string list;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            std::string item =
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const auto b = item.find_first_not_of(" \t");
            item = b == std::string::npos ? std::string()
                                          : item.substr(b, item.find_last_not_of(" \t") - b + 1);
            if (!item.empty()) list += (list.empty() ? "" : ",") + item;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        values.at(k) = list;
        return;
    }
    values.at(k) = text;
}

namespace {

// An optional minus and one to nine digits: a whole number that fits every reader.
bool wholeNumber(std::string_view t) {
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    if (t.empty() || t.size() > 9) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool CBinDlgEdit::numberRow(int row) {
    const int k = keyOfRow(row);
    if (k < 0) return false;
    // The row kind is read from the ending of the key name alone: keys ending in Loc, ASC or Len
    // must hold numbers.
    const std::string_view key = binKeyInfo(k).key;
    auto endsWith = [&](std::string_view tail) {
        return key.size() >= tail.size() && key.substr(key.size() - tail.size()) == tail;
    };
    return endsWith("Loc") || endsWith("ASC") || endsWith("Len");
}

std::string CBinDlgEdit::check(const Ui& ui) {
    for (int row = 0; row < kRows; ++row) {
        if (!numberRow(row)) continue;
        const std::string& t = cell(row);
        bool ok = wholeNumber(t);
        if (!ok && keyOfRow(row) == static_cast<int>(BinKey::m_FileNameLoc)) {
            // Handles the range form. The search starts at index 1 so that a leading minus is not
            // taken for the dash, and neither end may be negative. "3-12" passes, while "-3-5" and
            // "3--5" are refused.
            const std::size_t dash = t.find('-', 1);
            ok = dash != std::string::npos && wholeNumber(std::string_view(t).substr(0, dash)) &&
                 t[0] != '-' && wholeNumber(std::string_view(t).substr(dash + 1)) &&
                 t[dash + 1] != '-';
        }
        if (ok) continue;
        // Finds the section heading above the row for the message; row 30, for example, is named
        // under the line interpolation heading of row 22. Only the first failing row is reported.
        const int section = row < 22 ? 0 : row < 35 ? 22 : row < 58 ? 35 : 58;
        const std::string where =
            caption(section, ui.chinese()) + " / " + caption(row, ui.chinese());
        return ui.chinese()
                   ? "第" + std::to_string(row) + "行“" + where + "”须为整数，而不是“" + t +
                         "”。格式未保存。"
                   : "The row " + std::to_string(row) + " \"" + where +
                         "\" needs a whole number, not \"" + t + "\". The format was not saved.";
    }
    return {};
}

// ---- list dialog ----

int CSetBinDlg::indexOf(const std::string& name) const {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::string CSetBinDlg::selectedName() const {
    if (selected < 0 || selected >= static_cast<int>(names.size())) return {};
    return names[selected];
}

void CSetBinDlg::fillList() {
    names = listBinFormats(ws);
    std::string& binSet = ws.settings.binSet;
    if (!names.empty()) {
        // When the stored current name is no longer in the folder, the Orbel preset takes its
        // place. It is written to the folder if it is missing there; otherwise it is only
        // selected.
        if (int i = indexOf(binSet); i >= 0) {
            selected = i;
        } else if (indexOf(kOrbelFormat) < 0) {
            names.push_back(kOrbelFormat);
            selected = static_cast<int>(names.size()) - 1;
            ws.binFormat.format = orbelPreset(ws);
            SaveBinFormat(ws, kOrbelFormat);
            binSet = kOrbelFormat;
        } else {
            selected = indexOf(kOrbelFormat);
            binSet = kOrbelFormat;
        }
        current = binSet;
        // Reloads the current definition, so the working copy matches it whatever entry was
        // browsed before.
        LoadBinFormat(ws, binSet);
    } else {
        // An empty folder gets both presets. Index 1 of the two-name list is the Orbel entry,
        // which ensureBinPresets makes current.
        ensureBinPresets(ws);
        names = {kFourAxisFormat, kOrbelFormat};
        selected = 1;
        current = binSet;
    }
    preview = BinPreview(ws);
}

void CSetBinDlg::select(int index) {
    selected = index;
    // Browsing changes only the working copy. The current format stays the same until makeCurrent
    // is called.
    LoadBinFormat(ws, selectedName());
    preview = BinPreview(ws);
}

void CSetBinDlg::makeCurrent() {
    std::string name = selectedName();
    LoadBinFormat(ws, name);
    preview = BinPreview(ws);
    ws.settings.binSet = name;
    current = name;
}

void CSetBinDlg::deleteSelected() {
    // Without a selection there is nothing to delete.
    if (selected < 0 || selected >= static_cast<int>(names.size())) return;
    std::string name = names[selected];
    names.erase(names.begin() + selected);
    std::error_code ec;
    // A failed removal is not reported, and the entry leaves the list whether or not the file was
    // removed.
    std::filesystem::remove(binFormatPath(ws, name), ec);
    std::string& binSet = ws.settings.binSet;
    if (name != binSet) {
        // Deleting another entry reselects the current format, whose index may have shifted after
        // the erase, and reloads it. If the current name is not in the list, the selection becomes
        // -1.
        selected = indexOf(binSet);
        LoadBinFormat(ws, binSet);
        preview = BinPreview(ws);
    } else {
        // Deleting the current format leaves no current one. The working copy is emptied except
        // ChangeArray, which is set to "false" so that multiArray() returns false.
        ws.binFormat.format = BinValues{};
        ws.binFormat.format[BinKey::ChangeArray] = "false";
        binSet.clear();
        current.clear();
        preview.clear();
        selected = -1;
    }
}

void CSetBinDlg::addNew(Ui& ui) {
    CBinNameDlg dlg;
    // The suggested name carries the counter. The counter grows only once a name has been
    // accepted, so a cancelled or refused name is offered again next time.
    dlg.name = "Format" + std::to_string(ws.binFormat.nameCounter);
    if (!ui.runDialog(dlg)) return;
    const std::string name = dlg.name;
    if (!isValidFormatName(name)) {
        ui.messageBox(ui.say("格式名称不能为空，也不能含有 \\ / : * ? \" < > | 等字符！",
                          "A format name must not be empty nor hold any of \\ / : * ? \" < > |!"),
                      Buttons::Ok);
        return;
    }
    int i = indexOf(name);
    std::error_code ec;
    // A name that is already listed or already on disk asks before replacing. Yes overwrites that
    // file with the values of a new definition.
    if (i >= 0 || std::filesystem::exists(binFormatPath(ws, name), ec)) {
        std::string q = ws.settings.chinese
                            ? "格式“" + name + "”已存在，是否替换？"
                            : "The format \"" + name + "\" exists already. Replace it?";
        if (ui.messageBox(q, Buttons::YesNo) != Answer::Yes) return;
    }
    ++ws.binFormat.nameCounter;
    if (i < 0) {
        names.push_back(name);
        i = static_cast<int>(names.size()) - 1;
    }
    selected = i;
    ws.binFormat.format = newFormatValues(ws.settings.chinese);
    // When the file cannot be written, the editor is not opened, but the name stays in the list
    // and stays selected.
    if (!SaveBinFormat(ws, name)) {
        ui.messageBox(ui.say("保存Bin格式失败！", "Saving the Bin format failed!"), Buttons::Ok);
        return;
    }
    edit(ui);
}

void CSetBinDlg::edit(Ui& ui) {
    if (selected < 0 || selected >= static_cast<int>(names.size())) return;
    const std::string name = names[selected];
    // Each pass reads the definition afresh from its file, so after a No the editor starts again
    // from the saved values and the abandoned edit is lost.
    for (;;) {
        LoadBinFormat(ws, name);
        preview = BinPreview(ws);
        LoadBinFormat(ws, name);
        CBinDlgEdit editor(ws.binFormat.format);
        if (!ui.runDialog(editor)) return;
        // A length, position or code that is no number is never saved; the front end refuses
        // OK already, this keeps any other caller from saving one.
        if (std::string why = editor.check(ui); !why.empty()) {
            ui.messageBox(why, Buttons::Ok);
            return;
        }
        // A No to a finding abandons this edit and edits the saved definition again.
        if (!checkBinFormat(editor.values, ui)) continue;
        ws.binFormat.format = editor.values;
        // An outputs row left empty, or holding only commas, is stored as output "0".
        if (ws.binFormat.format[BinKey::m_IOChoose].empty())
            ws.binFormat.format[BinKey::m_IOChoose] = "0";
        // The working copy keeps the edited values even when saving fails.
        if (!SaveBinFormat(ws, name))
            ui.messageBox(ui.say("保存Bin格式失败！", "Saving the Bin format failed!"), Buttons::Ok);
        preview = BinPreview(ws);
        return;
    }
}

void setBinFormatCommand(Workspace& ws, Ui& ui) {
    CSetBinDlg dlg(ws);
    dlg.fillList();
    // The second fill runs only on OK. It reloads the current definition into the working copy,
    // replacing the entry last browsed; Cancel leaves that browsed entry in place.
    if (ui.runDialog(dlg)) dlg.fillList();
}

}  // namespace pv
