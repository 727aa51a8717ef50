// The Bin format editor's grid: the 66 values laid out as a two-column form (read-only captions,
// values beside them, section rows between the groups), and the values read back from it.
#pragma once

#include "generate/binformat.h"
#include "grid/grid.h"

namespace pv::grid {

inline constexpr int kBinRowHeight = 25;
inline constexpr Color kBinSectionBackground{185, 185, 185};
inline constexpr Color kBinSettingBackground{200, 192, 231};
inline constexpr Color kBinPositionBackground{255, 255, 224};
inline constexpr int kBinMoveRow = 4;
inline constexpr int kBinOutputsRow = 63;

// Each of the two columns: half the client width less 30 pixels, at least 100.
int binGridColumnWidth(int clientWidth);
// Builds the form from the editor's values, captions in the interface language.
void fillBinGrid(const CBinDlgEdit& editor, GridModel& grid, bool chinese);
// Copies column 1 of the value rows back into the editor's values.
void readBinGrid(const GridModel& grid, CBinDlgEdit& editor);

}  // namespace pv::grid
