// The editable grid: cells, their state bits, the focus and the selection, the keyboard, and the
// rules that start and end an in-place edit. The widget paints this model and turns its events
// into these calls; everything that decides what the user sees and what is stored lives here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/ports.h"

namespace pv::grid {

// State bits of a cell.
enum : unsigned {
    kFocused = 0x01,
    kSelected = 0x02,
    kDropHilited = 0x04,
    kReadOnly = 0x08,
    kFixed = 0x10,
    kFixedRow = 0x20,
    kFixedCol = 0x40,
    kModified = 0x80,
};

enum class CellKind { Text, Combo, CheckCombo };

// One cell. A background that is not set takes the grid's default.
struct CGridCell {
    std::string text;
    unsigned state = 0;
    CellKind kind = CellKind::Text;
    std::vector<std::string> options;  // combo and check-combo cells
    bool hasBackground = false;
    Color background;
};

enum class Key {
    None,
    Char,  // a printable character, in KeyPress::text
    F2,
    DoubleClick,
    Backspace,
    Delete,
    Tab,
    Enter,
    Escape,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
};

struct KeyPress {
    Key key = Key::None;
    std::string text;  // the character of Key::Char (UTF-8)
    bool shift = false;
    bool ctrl = false;
};

struct CellId {
    int row = -1;
    int col = -1;
    bool valid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CellId&, const CellId&) = default;
};

// How the in-place editor starts.
enum class Caret { SelectAll, End };

// The edit in progress: the text the editor holds and where its caret stands.
struct EditSession {
    CellId cell;
    CellKind kind = CellKind::Text;
    std::string original;  // the cell's text when the edit began
    std::string text;      // the editor's text
    Caret caret = Caret::SelectAll;
    bool caretKeys = false;  // started by F2 or a double-click: arrows move the caret
};

// Text of a check-combo cell from its checked options, in list order: always joined by a comma
// and a blank, whatever the locale, so the text reads back the same everywhere.
std::string checkComboText(const std::vector<std::string>& options,
                           const std::vector<bool>& checked);
// Which options a check-combo text checks: split at "," and trimmed.
std::vector<bool> checkComboChecked(const std::vector<std::string>& options,
                                    const std::string& text);
// The items of a comma list, trimmed, empty items dropped.
std::vector<std::string> splitCommaList(const std::string& text);

class GridModel {
public:
    // Notifications to the parent (row, column); false refuses: the edit does not start, or the
    // old text is put back.
    std::function<bool(int, int)> onBeginEdit;
    std::function<bool(int, int)> onEndEdit;
    // Any change the widget has to show (text, state, focus, sizes, edit start or end).
    std::function<void()> onChanged;

    void setRowCount(int rows);
    void setColumnCount(int cols);
    int rowCount() const { return rows_; }
    int columnCount() const { return cols_; }
    void setFixedRowCount(int n);
    void setFixedColumnCount(int n);
    int fixedRowCount() const { return fixedRows_; }
    int fixedColumnCount() const { return fixedCols_; }

    // 0 hides a row or column.
    void setRowHeight(int row, int height);
    void setColumnWidth(int col, int width);
    int rowHeight(int row) const;
    int columnWidth(int col) const;
    int rowTop(int row) const;
    int columnLeft(int col) const;
    int totalHeight() const;
    int totalWidth() const;
    // The cell at a point of the whole grid's area (not scrolled); invalid outside.
    CellId cellAt(int x, int y) const;
    bool visible(CellId c) const;

    bool isValid(CellId c) const {
        return c.row >= 0 && c.row < rows_ && c.col >= 0 && c.col < cols_;
    }
    const CGridCell& cell(int row, int col) const;
    CGridCell& cell(int row, int col);
    const std::string& text(int row, int col) const { return cell(row, col).text; }
    void setText(int row, int col, const std::string& text);
    unsigned state(int row, int col) const { return cell(row, col).state; }
    void setState(int row, int col, unsigned state);
    bool isModified(int row, int col) const { return (state(row, col) & kModified) != 0; }
    void setModified(int row, int col, bool on);
    void setBackground(int row, int col, Color c);
    void setDefaultBackground(Color c) { defaultBackground_ = c; }
    Color defaultBackground() const { return defaultBackground_; }
    Color background(int row, int col) const;
    // Turns a cell into a combo or check-combo cell (or back), keeping its text.
    void setCellKind(int row, int col, CellKind kind);
    void setOptions(int row, int col, std::vector<std::string> options);

    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }
    // Height of the visible part in pixels: the page of Page Up and Page Down.
    void setPageHeight(int h) { pageHeight_ = h; }

    CellId focusCell() const { return focus_; }
    // Moves the focus (and a single selection) to a cell; an invalid cell clears the focus.
    void setFocusCell(CellId c);
    std::vector<CellId> selectedCells() const;
    void clearSelection();
    // Selects the rectangle between the anchor (the last focus set without Shift) and `to`.
    void selectTo(CellId to);
    void toggleSelected(CellId c);

    // A mouse press on a cell: focus and selection as Shift and Control say.
    void click(CellId c, bool shift, bool ctrl);

    // A key while the grid itself has the keyboard (no edit runs). False when the key was not
    // the grid's: Tab past the last cell or Shift+Tab before the first, which leave the grid.
    bool keyPress(const KeyPress& k);
    bool doubleClick(CellId c);

    // Starts an edit on a cell with the key that started it; false when it may not start.
    bool startEdit(CellId c, const KeyPress& k);
    bool editing() const { return editing_; }
    const EditSession& session() const { return session_; }
    // The editor's text changed (the widget's editor reports every change).
    void setEditorText(const std::string& text) { session_.text = text; }
    // Typing into the editor as the program's own stand-in editor does it (used where no widget
    // editor runs): replaces a selected text, else appends.
    void editorType(const std::string& text);
    void editorBackspace();
    // Whether a key pressed in the editor ends the edit.
    bool keyEndsEdit(const KeyPress& k) const;
    // A key in the editor: ends the edit when keyEndsEdit says so (Escape with the old text).
    // True when the edit ended.
    bool editorKey(const KeyPress& k);
    // Ends the edit with the editor's final text and the key that ended it (Key::None: the
    // editor lost the focus). Tab, arrows, Page Up and Page Down then move the focus and go on
    // editing the new focus cell. True when the key leaves the grid (Tab past the last cell,
    // Shift+Tab before the first).
    bool endEdit(const std::string& finalText, const KeyPress& k);

private:
    bool focusable(CellId c) const;
    CellId firstVisible() const;
    CellId lastVisible() const;
    int nextRow(int row, int dir) const;  // next visible non-fixed row, -1 when none
    int nextCol(int col, int dir) const;
    // Where a navigation key moves the focus; invalid when it leaves the grid, the same cell
    // when it cannot move.
    CellId target(CellId from, const KeyPress& k) const;
    bool navigation(Key k) const;
    void deleteSelection();
    void changed() {
        if (onChanged) onChanged();
    }

    int rows_ = 0, cols_ = 0, fixedRows_ = 0, fixedCols_ = 0;
    std::vector<int> heights_, widths_;
    std::vector<CGridCell> cells_;
    CellId focus_, anchor_;
    bool editable_ = true;
    int pageHeight_ = 0;
    Color defaultBackground_{255, 255, 224};
    bool editing_ = false;
    EditSession session_;
};

}  // namespace pv::grid
