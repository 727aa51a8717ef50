/*
 * Keeps a grid's cells in one row-major vector (index row * cols_ + col) beside per-row heights
 * and per-column widths, where a height or width of 0 hides the row or column. Leading fixed rows
 * and columns are marked by state bits and kept out of focus, navigation and editing. Focus and
 * selection live both in focus_ and anchor_ and in each cell's kFocused and kSelected bits, and
 * the methods keep the two in step. Keys enter through keyPress, which either moves the focus
 * through target or starts an edit; during an edit editorKey and endEdit take over, and endEdit
 * may walk on and start the next edit. onBeginEdit and onEndEdit can refuse an edit, and onChanged
 * hears of each visible change.
 */
#include "grid/grid.h"

#include <algorithm>

namespace pv::grid {

namespace {

// Only rows and columns added by a resize take these sizes; existing ones keep theirs.
constexpr int kDefaultHeight = 25;
constexpr int kDefaultWidth = 80;

// Trims only blanks and tabs; a text of nothing but these gives an empty string.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Removes the last UTF-8 character.
void dropLastChar(std::string& s) {
    if (s.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte and cuts there: "aé"
    // (61 C3 A9) becomes "a". It stops at index 0, so the whole string goes when no lead byte is
    // found.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.resize(i);
}

// Keys that walk the focus from cell to cell, and from an editor on to the next cell.
bool movesFocus(Key k) {
    // Home and End are left out: they navigate, but they neither end an edit nor walk on from one.
    switch (k) {
        case Key::Tab:
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
        case Key::PageUp:
        case Key::PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Example: " 1, ,3 " gives {"1", "3"}; an empty text gives no items.
std::vector<std::string> splitCommaList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string item = trim(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// Example: options {"0", "1", "2"} with checked {true, false, true} give "0, 2"; options beyond
// the end of `checked` count as unchecked.
std::string checkComboText(const std::vector<std::string>& options,
                           const std::vector<bool>& checked) {
    std::string s;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i >= checked.size() || !checked[i]) continue;
        if (!s.empty()) s += ", ";
        s += options[i];
    }
    return s;
}

// Items naming no option are dropped and a repeated item only sets its flag again, so the text
// from checkComboText reads back to the same flags.
std::vector<bool> checkComboChecked(const std::vector<std::string>& options,
                                    const std::string& text) {
    std::vector<bool> checked(options.size(), false);
    for (const std::string& item : splitCommaList(text)) {
        auto it = std::find(options.begin(), options.end(), item);
        if (it != options.end()) checked[it - options.begin()] = true;
    }
    return checked;
}

// ---- size and geometry ----

void GridModel::setRowCount(int rows) {
    // Negative counts become 0. A running edit is dropped without storing its text or calling
    // onEndEdit.
    rows = std::max(0, rows);
    if (editing_) editing_ = false;
    // Rows are the outer index, so adding or removing rows is a plain resize; new cells are
    // default ones.
    cells_.resize(static_cast<std::size_t>(rows) * cols_);
    heights_.resize(rows, kDefaultHeight);
    rows_ = rows;
    fixedRows_ = std::min(fixedRows_, rows_);
    // A focus on a removed row is cleared, and the selection with it.
    if (focus_.row >= rows_) setFocusCell({});
    // Rewrites the fixed bits so that added rows are marked too; this also reports the change.
    setFixedRowCount(fixedRows_);
}

void GridModel::setColumnCount(int cols) {
    cols = std::max(0, cols);
    if (editing_) editing_ = false;
    // A new column count changes the row stride, so each kept cell is copied to its new index:
    // with 2 rows going from 3 columns to 2, cell (1,1) moves from index 4 to 3. Columns past the
    // new count are lost.
    std::vector<CGridCell> cells(static_cast<std::size_t>(rows_) * cols);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[static_cast<std::size_t>(r) * cols + c] =
                cells_[static_cast<std::size_t>(r) * cols_ + c];
    cells_ = std::move(cells);
    widths_.resize(cols, kDefaultWidth);
    cols_ = cols;
    fixedCols_ = std::min(fixedCols_, cols_);
    if (focus_.col >= cols_) setFocusCell({});
    setFixedColumnCount(fixedCols_);
}

void GridModel::setFixedRowCount(int n) {
    // Every cell's three fixed bits are recomputed from scratch: kFixedRow in the leading rows,
    // kFixedCol in the leading columns, kFixed in either.
    fixedRows_ = std::clamp(n, 0, rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            unsigned& s = cell(r, c).state;
            s &= ~(kFixed | kFixedRow | kFixedCol);
            if (r < fixedRows_) s |= kFixedRow;
            if (c < fixedCols_) s |= kFixedCol;
            if (r < fixedRows_ || c < fixedCols_) s |= kFixed;
        }
    changed();
}

void GridModel::setFixedColumnCount(int n) {
    fixedCols_ = std::clamp(n, 0, cols_);
    // Goes through setFixedRowCount so that the bits of every cell are rewritten with the new
    // column count.
    setFixedRowCount(fixedRows_);
}

void GridModel::setRowHeight(int row, int height) {
    // Rows out of range are ignored, and a negative height becomes 0, which hides the row.
    if (row < 0 || row >= rows_) return;
    heights_[row] = std::max(0, height);
    changed();
}

void GridModel::setColumnWidth(int col, int width) {
    if (col < 0 || col >= cols_) return;
    widths_[col] = std::max(0, width);
    changed();
}

int GridModel::rowHeight(int row) const {
    return row >= 0 && row < rows_ ? heights_[row] : 0;
}

int GridModel::columnWidth(int col) const {
    return col >= 0 && col < cols_ ? widths_[col] : 0;
}

// Sums the heights above the row; a row past the end gives the total height.
int GridModel::rowTop(int row) const {
    int y = 0;
    for (int r = 0; r < std::min(row, rows_); ++r) y += heights_[r];
    return y;
}

int GridModel::columnLeft(int col) const {
    int x = 0;
    for (int c = 0; c < std::min(col, cols_); ++c) x += widths_[c];
    return x;
}

int GridModel::totalHeight() const {
    return rowTop(rows_);
}

int GridModel::totalWidth() const {
    return columnLeft(cols_);
}

// Linear scan of both axes; a hidden row or column never matches, since y < top + 0 cannot hold. A
// point that lands in only one axis gives an invalid cell.
CellId GridModel::cellAt(int x, int y) const {
    if (x < 0 || y < 0) return {};
    CellId id;
    for (int r = 0, top = 0; r < rows_; top += heights_[r], ++r)
        if (y >= top && y < top + heights_[r]) {
            id.row = r;
            break;
        }
    for (int c = 0, left = 0; c < cols_; left += widths_[c], ++c)
        if (x >= left && x < left + widths_[c]) {
            id.col = c;
            break;
        }
    return id.valid() ? id : CellId{};
}

bool GridModel::visible(CellId c) const {
    return isValid(c) && heights_[c.row] > 0 && widths_[c.col] > 0;
}

// ---- cells ----

const CGridCell& GridModel::cell(int row, int col) const {
    // at() throws std::out_of_range when the flat index falls past the vector.
    return cells_.at(static_cast<std::size_t>(row) * cols_ + col);
}

CGridCell& GridModel::cell(int row, int col) {
    return cells_.at(static_cast<std::size_t>(row) * cols_ + col);
}

// Sets no kModified: that bit comes only from edits and deleteSelection.
void GridModel::setText(int row, int col, const std::string& text) {
    cell(row, col).text = text;
    changed();
}

void GridModel::setState(int row, int col, unsigned state) {
    CGridCell& c = cell(row, col);
    // Focus and selection follow the grid's own record of them.
    c.state = (state & ~(kFocused | kSelected)) | (c.state & (kFocused | kSelected));
    // So a caller can add a selection but not remove one, and cannot touch the focus bit: with
    // state 0 a selected cell stays selected.
    if (state & kSelected) c.state |= kSelected;
    changed();
}

void GridModel::setModified(int row, int col, bool on) {
    unsigned& s = cell(row, col).state;
    // Reports no change to onChanged.
    s = on ? (s | kModified) : (s & ~kModified);
}

void GridModel::setBackground(int row, int col, Color c) {
    CGridCell& g = cell(row, col);
    g.hasBackground = true;
    g.background = c;
    changed();
}

Color GridModel::background(int row, int col) const {
    const CGridCell& g = cell(row, col);
    // Cells without their own background follow the default, even when the default is changed
    // later.
    return g.hasBackground ? g.background : defaultBackground_;
}

void GridModel::setCellKind(int row, int col, CellKind kind) {
    cell(row, col).kind = kind;
    changed();
}

void GridModel::setOptions(int row, int col, std::vector<std::string> options) {
    // Reports no change to onChanged.
    cell(row, col).options = std::move(options);
}

// ---- focus and selection ----

bool GridModel::focusable(CellId c) const {
    // Hidden cells and those in fixed rows or columns can never take the focus.
    return visible(c) && c.row >= fixedRows_ && c.col >= fixedCols_;
}

void GridModel::setFocusCell(CellId c) {
    if (isValid(focus_)) cell(focus_.row, focus_.col).state &= ~kFocused;
    for (CGridCell& g : cells_) g.state &= ~kSelected;
    // An invalid cell becomes CellId{}, clearing the focus. The anchor follows the focus, so a
    // later Shift selection spans from here.
    focus_ = isValid(c) ? c : CellId{};
    anchor_ = focus_;
    // The focus cell also becomes the only selected cell.
    if (focus_.valid()) cell(focus_.row, focus_.col).state |= kFocused | kSelected;
    changed();
}

std::vector<CellId> GridModel::selectedCells() const {
    std::vector<CellId> out;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (cell(r, c).state & kSelected) out.push_back({r, c});
    return out;
}

void GridModel::clearSelection() {
    for (CGridCell& g : cells_) g.state &= ~kSelected;
    changed();
}

void GridModel::selectTo(CellId to) {
    if (!isValid(to)) return;
    // Without an anchor the rectangle starts at `to` itself.
    if (!isValid(anchor_)) anchor_ = to;
    for (CGridCell& g : cells_) g.state &= ~kSelected;
    const int r0 = std::min(anchor_.row, to.row), r1 = std::max(anchor_.row, to.row);
    const int c0 = std::min(anchor_.col, to.col), c1 = std::max(anchor_.col, to.col);
    // Only focusable cells in the rectangle are selected, so fixed and hidden ones are skipped.
    // Example: anchor (2,1) to (4,3) selects rows 2 to 4, columns 1 to 3, nine cells. The anchor
    // stays, so repeated Shift moves grow or shrink from the same corner.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (focusable({r, c})) cell(r, c).state |= kSelected;
    if (isValid(focus_)) cell(focus_.row, focus_.col).state &= ~kFocused;
    focus_ = to;
    cell(to.row, to.col).state |= kFocused;
    changed();
}

void GridModel::toggleSelected(CellId c) {
    if (!isValid(c)) return;
    cell(c.row, c.col).state ^= kSelected;
    changed();
}

void GridModel::click(CellId c, bool shift, bool ctrl) {
    // Presses on fixed or hidden cells do nothing.
    if (!focusable(c)) return;
    if (shift) {
        selectTo(c);
    } else if (ctrl) {
        // Control moves the focus and anchor but keeps the other selected cells, flipping only
        // this one.
        if (isValid(focus_)) cell(focus_.row, focus_.col).state &= ~kFocused;
        focus_ = anchor_ = c;
        cell(c.row, c.col).state |= kFocused;
        toggleSelected(c);
    } else {
        setFocusCell(c);
    }
}

// ---- navigation ----

int GridModel::nextRow(int row, int dir) const {
    // Walks from the next row in `dir` and stops at the fixed rows or the end, skipping hidden
    // rows. Example: 1 fixed row, heights {25, 25, 0, 25}: nextRow(1, 1) is 3, and nextRow(1, -1)
    // is -1.
    for (int r = row + dir; r >= fixedRows_ && r < rows_; r += dir)
        if (heights_[r] > 0) return r;
    return -1;
}

int GridModel::nextCol(int col, int dir) const {
    for (int c = col + dir; c >= fixedCols_ && c < cols_; c += dir)
        if (widths_[c] > 0) return c;
    return -1;
}

CellId GridModel::firstVisible() const {
    // Starting one before the first non-fixed row and column makes that row and column the first
    // candidates. Both must exist for a cell to be found.
    const int r = nextRow(fixedRows_ - 1, 1), c = nextCol(fixedCols_ - 1, 1);
    return r >= 0 && c >= 0 ? CellId{r, c} : CellId{};
}

CellId GridModel::lastVisible() const {
    // Starting at rows_ and cols_ makes the last row and column the first candidates.
    const int r = nextRow(rows_, -1), c = nextCol(cols_, -1);
    return r >= 0 && c >= 0 ? CellId{r, c} : CellId{};
}

bool GridModel::navigation(Key k) const {
    return movesFocus(k) || k == Key::Home || k == Key::End;
}

CellId GridModel::target(CellId from, const KeyPress& k) const {
    CellId t = from;
    // A -1 from nextRow or nextCol keeps the old position, so the focus stops at the edge.
    auto step = [](int v, int fallback) { return v >= 0 ? v : fallback; };
    switch (k.key) {
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down: {
            // One step to the next column or row the user can see; at the edge the focus stays.
            const int dir = k.key == Key::Left || k.key == Key::Up ? -1 : 1;
            if (k.key == Key::Left || k.key == Key::Right)
                t.col = step(nextCol(from.col, dir), from.col);
            else
                t.row = step(nextRow(from.row, dir), from.row);
            break;
        }
        case Key::Home:
            // Home goes to the first visible non-fixed column of the same row; Ctrl+Home goes to
            // the first visible cell of the grid.
            if (k.ctrl) return firstVisible();
            t.col = step(nextCol(fixedCols_ - 1, 1), from.col);
            break;
        case Key::End:
            if (k.ctrl) return lastVisible();
            t.col = step(nextCol(cols_, -1), from.col);
            break;
        case Key::PageUp:
        case Key::PageDown: {
            const int dir = k.key == Key::PageDown ? 1 : -1;
            int moved = 0;
            // Adds up the heights of the rows passed and stops before the row that would take the
            // sum past pageHeight_, yet always moves at least one row. Example: page 60 and rows
            // of 25: 25 and 50 are taken and 75 stops, so the move is two rows. With page 0 it is
            // one row.
            for (int r = nextRow(from.row, dir); r >= 0; r = nextRow(r, dir)) {
                moved += heights_[r];
                if (moved > pageHeight_ && t.row != from.row) break;
                t.row = r;
            }
            break;
        }
        case Key::Tab: {
            const int dir = k.shift ? -1 : 1;
            // Moves to the next column in the row; at the row's end it wraps to the first (Shift:
            // last) visible column of the next (Shift: previous) row. Example: 3 columns, none
            // fixed: Tab from (0,2) goes to (1,0).
            const int c = nextCol(from.col, dir);
            if (c >= 0) {
                t.col = c;
                break;
            }
            const int r = nextRow(from.row, dir);
            if (r < 0) return {};  // past the ends: the key leaves the grid
            t.row = r;
            t.col = k.shift ? nextCol(cols_, -1) : nextCol(fixedCols_ - 1, 1);
            break;
        }
        default:
            break;
    }
    return t;
}

bool GridModel::keyPress(const KeyPress& k) {
    // While an edit runs, every key goes to the editor and counts as handled.
    if (editing_) return editorKey(k), true;
    if (!focus_.valid()) {
        // Without a focus cell only navigation does anything: it puts the focus on the first
        // cell the user can see.
        if (!navigation(k.key)) return k.key != Key::Escape && k.key != Key::Enter;
        const CellId first = firstVisible();
        // No visible focusable cell: the key is not taken.
        if (!first.valid()) return false;
        setFocusCell(first);
        return true;
    }
    if (navigation(k.key)) {
        const CellId t = target(focus_, k);
        // Only Tab past an end gives an invalid target; false lets the focus leave the grid.
        if (!t.valid()) return false;
        // Shift+Tab is a backward Tab, not a range selection; other Shift moves stretch the
        // selection from the anchor.
        if (k.shift && k.key != Key::Tab)
            selectTo(t);
        else
            setFocusCell(t);
        return true;
    }
    switch (k.key) {
        case Key::F2:
        case Key::Backspace:
            startEdit(focus_, k);
            return true;
        case Key::Char:
            // Ctrl+character is swallowed without starting an edit.
            if (!k.ctrl) startEdit(focus_, k);
            return true;
        case Key::Delete:
            if (editable_) deleteSelection();
            return true;
        default:
            return false;  // Enter and Escape belong to the dialog
    }
}

bool GridModel::doubleClick(CellId c) {
    if (!focusable(c)) return false;
    if (focus_ != c) setFocusCell(c);
    // A DoubleClick key makes startEdit open with the caret at the end and the arrows moving the
    // caret.
    return startEdit(c, {Key::DoubleClick, {}, false, false});
}

void GridModel::deleteSelection() {
    // Each selected cell is cleared as if it were edited. Read-only, fixed and already empty cells
    // are skipped. onBeginEdit may refuse a cell, and a refusal from onEndEdit restores the cell's
    // text and earlier kModified bit.
    for (const CellId c : selectedCells()) {
        CGridCell& g = cell(c.row, c.col);
        if (g.state & (kReadOnly | kFixed) || g.text.empty()) continue;
        if (onBeginEdit && !onBeginEdit(c.row, c.col)) continue;
        const std::string old = g.text;
        const unsigned oldState = g.state;
        g.text.clear();
        g.state |= kModified;
        if (onEndEdit && !onEndEdit(c.row, c.col)) {
            // The cell is looked up again after the callback, which may have changed the grid.
            CGridCell& back = cell(c.row, c.col);
            back.text = old;
            back.state = (back.state & ~kModified) | (oldState & kModified);
        }
    }
    changed();
}

// ---- editing ----

bool GridModel::startEdit(CellId c, const KeyPress& k) {
    // Refused while another edit runs, when the grid is not editable, on a hidden or fixed cell,
    // on a read-only cell, or when onBeginEdit says no.
    if (editing_ || !editable_ || !focusable(c)) return false;
    if (cell(c.row, c.col).state & kReadOnly) return false;
    if (onBeginEdit && !onBeginEdit(c.row, c.col)) return false;
    if (focus_ != c) setFocusCell(c);
    const CGridCell& g = cell(c.row, c.col);
    // The session starts from the cell's text with the caret on SelectAll, so the first typed text
    // replaces it all.
    session_ = EditSession{};
    session_.cell = c;
    session_.kind = g.kind;
    session_.original = g.text;
    session_.text = g.text;
    const bool plain = g.kind == CellKind::Text;
    switch (k.key) {
        case Key::Char:
            // In a text cell a typed character other than a blank replaces the text. A blank, or
            // any key in a combo cell, opens the old text as it is.
            if (plain && k.text != " ") {
                session_.text = k.text;  // typing replaces the text
                session_.caret = Caret::End;
            }
            break;
        case Key::F2:
        case Key::DoubleClick:
            session_.caret = Caret::End;
            session_.caretKeys = true;
            break;
        case Key::Backspace:
            // Backspace opens a text cell with its last character already removed.
            if (plain) dropLastChar(session_.text);
            session_.caret = Caret::End;
            break;
        // Keys passed on by endEdit when it walks on fall here: the next cell opens with its text
        // selected and caretKeys off.
        default:
            break;
    }
    editing_ = true;
    changed();
    return true;
}

void GridModel::editorType(const std::string& text) {
    if (!editing_) return;
    // A first keystroke over selected text replaces it; after that, text is appended.
    if (session_.caret == Caret::SelectAll) session_.text.clear();
    session_.text += text;
    session_.caret = Caret::End;
}

void GridModel::editorBackspace() {
    if (!editing_) return;
    if (session_.caret == Caret::SelectAll)
        session_.text.clear();
    else
        dropLastChar(session_.text);
    session_.caret = Caret::End;
}

bool GridModel::keyEndsEdit(const KeyPress& k) const {
    switch (k.key) {
        case Key::Escape:
        case Key::Enter:
        case Key::Tab:
            return true;
        default:
            // Arrows and page keys move the caret instead where the editor has one; Ctrl moves on.
            return movesFocus(k.key) && (!session_.caretKeys || k.ctrl);
    }
}

bool GridModel::editorKey(const KeyPress& k) {
    if (!editing_) return false;
    if (k.key == Key::Char) {
        editorType(k.text);
        return false;
    }
    if (k.key == Key::Backspace) {
        editorBackspace();
        return false;
    }
    if (!keyEndsEdit(k)) return false;
    // Escape ends the edit with the text from before the edit.
    endEdit(k.key == Key::Escape ? session_.original : session_.text, k);
    return true;
}

bool GridModel::endEdit(const std::string& finalText, const KeyPress& k) {
    // A second call after the edit has ended does nothing.
    if (!editing_) return false;
    editing_ = false;
    const CellId c = session_.cell;
    if (!isValid(c)) return false;
    // Escape always restores the original, whatever text the editor passes.
    const std::string text = k.key == Key::Escape ? session_.original : finalText;
    CGridCell& g = cell(c.row, c.col);
    // An unchanged text calls no onEndEdit and leaves kModified as it was.
    if (text != g.text) {
        const std::string old = g.text;
        const unsigned oldModified = g.state & kModified;
        g.text = text;
        g.state |= kModified;
        // On refusal the old text and the earlier kModified bit return.
        if (onEndEdit && !onEndEdit(c.row, c.col)) {
            CGridCell& back = cell(c.row, c.col);
            back.text = old;
            back.state = (back.state & ~kModified) | oldModified;
        }
    }
    changed();
    // Walking on while typing: the same key moves the focus and edits the next cell.
    if (!movesFocus(k.key)) return false;
    const CellId next = target(c, k);
    // Tab past the last cell (or Shift+Tab before the first): the edit ends and true tells the
    // caller the key leaves the grid.
    if (!next.valid()) return true;
    // At the edge the focus cannot move, so the edit simply ends.
    if (next == c) return false;
    setFocusCell(next);
    // The same key starts the next edit, which opens with its text selected. It may be refused (a
    // read-only cell, say), leaving only the moved focus.
    startEdit(next, k);
    return false;
}

}  // namespace pv::grid
