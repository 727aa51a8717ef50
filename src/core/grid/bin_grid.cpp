/*
 * Lays out the Bin editor's values on a GridModel and reads them back. fillBinGrid empties the
 * grid and sizes it to CBinDlgEdit::kRows rows of caption and value, colouring section and setting
 * rows and turning two value cells into combos; readBinGrid copies the value column back.
 */
#include "grid/bin_grid.h"

#include <algorithm>

#include "base/settings.h"

namespace pv::grid {

// Example: a client width of 500 gives 220 per column; 200 would give 70 and is raised to 100.
int binGridColumnWidth(int clientWidth) {
    return std::max(100, clientWidth / 2 - 30);
}

void fillBinGrid(const CBinDlgEdit& editor, GridModel& grid, bool chinese) {
    // Dropping every row first discards the old cells' text, state, background and kind, so the
    // refill starts from default cells.
    grid.setRowCount(0);
    grid.setColumnCount(2);
    grid.setRowCount(CBinDlgEdit::kRows);
    grid.setDefaultBackground(kBinPositionBackground);
    for (int row = 0; row < CBinDlgEdit::kRows; ++row) {
        grid.setRowHeight(row, kBinRowHeight);
        grid.setText(row, 0, CBinDlgEdit::caption(row, chinese));
        grid.setState(row, 0, kReadOnly);
        const CBinDlgEdit::RowKind kind = CBinDlgEdit::rowKind(row);
        // Section rows only head a group: their value cell stays empty and read-only.
        if (kind == CBinDlgEdit::RowKind::Section) {
            grid.setState(row, 1, kReadOnly);
            grid.setBackground(row, 0, kBinSectionBackground);
            grid.setBackground(row, 1, kBinSectionBackground);
            continue;
        }
        if (kind == CBinDlgEdit::RowKind::Setting) {
            grid.setBackground(row, 0, kBinSettingBackground);
            grid.setBackground(row, 1, kBinSettingBackground);
        }
        grid.setText(row, 1, editor.cell(row));
    }
    grid.setCellKind(kBinMoveRow, 1, CellKind::Combo);
    grid.setOptions(kBinMoveRow, 1,
                    {say(chinese, "绝对运动", "Absolute motion"), say(chinese, "相对运动", "Relative motion")});
    grid.setCellKind(kBinOutputsRow, 1, CellKind::CheckCombo);
    std::vector<std::string> outputs;
    // The check-combo offers the outputs numbered 0 to 15.
    for (int i = 0; i < 16; ++i) outputs.push_back(std::to_string(i));
    grid.setOptions(kBinOutputsRow, 1, std::move(outputs));
}

void readBinGrid(const GridModel& grid, CBinDlgEdit& editor) {
    // The min guards against a grid with fewer rows than the editor; section rows hold no value
    // and are skipped.
    for (int row = 0; row < std::min(grid.rowCount(), CBinDlgEdit::kRows); ++row) {
        if (CBinDlgEdit::rowKind(row) == CBinDlgEdit::RowKind::Section) continue;
        editor.setCell(row, grid.text(row, 1));
    }
}

}  // namespace pv::grid
