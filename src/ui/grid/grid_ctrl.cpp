/*
 * Puts an editable grid on screen: CGridCtrl paints the cells of its model_, turns keys and clicks
 * into model calls, and scrolls in pixel units, with the model's onChanged callback re-ranging the
 * scroll bars and repainting. While the model holds an edit session, syncEditor lays one in-place
 * editor over the cell: a line edit, a drop-down list or a list of check boxes, chosen by the
 * session's kind. The editors report live text through editorTextChanged and end through
 * finishEdit, which hands the text and the ending key to model_.endEdit and then builds the next
 * editor if the model went on editing. gridKey is the one translation from Qt keys to the model's
 * KeyPress. CTitleTip shows the whole text of a clipped cell over it and passes the mouse on to
 * the viewport below.
 */
#include "grid/grid_ctrl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>

#include "widget_text.h"

namespace pv::ui {

using grid::CellId;
using grid::Key;
using grid::KeyPress;

namespace {

// Pixels left clear on each side of a cell's text; the title-tip test subtracts it twice from the
// cell width.
constexpr int kMargin = 3;
// Colour of the cell borders and of the title tip's frame.
const QColor kGridLine(192, 192, 192);

QColor qcolor(Color c) {
    return QColor(c.r, c.g, c.b);
}

}  // namespace

// Shift and Ctrl are read for every key. Qt reports Shift+Tab as Backtab, so it becomes Tab with
// shift forced on. Keys not listed become Char only when they carry printable text; any other key
// keeps KeyPress's default, which callers test against Key::None.
KeyPress gridKey(const QKeyEvent& e) {
    KeyPress k;
    k.shift = e.modifiers() & Qt::ShiftModifier;
    k.ctrl = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
        case Qt::Key_Tab:
            k.key = Key::Tab;
            break;
        case Qt::Key_Backtab:
            k.key = Key::Tab;
            k.shift = true;
            break;
        case Qt::Key_F2:
            k.key = Key::F2;
            break;
        case Qt::Key_Backspace:
            k.key = Key::Backspace;
            break;
        case Qt::Key_Delete:
            k.key = Key::Delete;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            k.key = Key::Enter;
            break;
        case Qt::Key_Escape:
            k.key = Key::Escape;
            break;
        case Qt::Key_Left:
            k.key = Key::Left;
            break;
        case Qt::Key_Right:
            k.key = Key::Right;
            break;
        case Qt::Key_Up:
            k.key = Key::Up;
            break;
        case Qt::Key_Down:
            k.key = Key::Down;
            break;
        case Qt::Key_Home:
            k.key = Key::Home;
            break;
        case Qt::Key_End:
            k.key = Key::End;
            break;
        case Qt::Key_PageUp:
            k.key = Key::PageUp;
            break;
        case Qt::Key_PageDown:
            k.key = Key::PageDown;
            break;
        default:
            // A non-printable first character, such as a control code, leaves the key unset.
            if (!e.text().isEmpty() && e.text().at(0).isPrint()) {
                k.key = Key::Char;
                k.text = e.text().toStdString();
            }
            break;
    }
    return k;
}

// ---- CInPlaceEdit ----

CInPlaceEdit::CInPlaceEdit(CGridCtrl& grid, const QRect& rect, const grid::EditSession& session)
    : QLineEdit(grid.viewport()), grid_(grid), cellWidth_(rect.width()) {
    // The editor is a child of the viewport, so the cell rectangle passed in is in viewport
    // coordinates. The caret follows the session: all text selected, or the caret at the end with
    // nothing selected.
    setObjectName(QStringLiteral("inPlaceEdit"));
    setFont(grid.font());
    setGeometry(rect);
    setText(qs(session.text));
    if (session.caret == grid::Caret::SelectAll)
        selectAll();
    else
        end(false);
    // Each change goes to the grid at once, and the box grows to fit the new text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        grid_.editorTextChanged(t.toStdString());
        widen();
    });
    widen();
}

// Wanted width is the text plus two spaces plus 6 pixels. It is capped by the room left to the
// viewport's right edge, but it never drops below the cell width. Example: cell 80, want 150, room
// 120 gives 120; want 50 gives 80.
void CInPlaceEdit::widen() {
    const int want = fontMetrics().horizontalAdvance(text() + QStringLiteral("  ")) + 6;
    const int room = grid_.viewport()->width() - x();
    resize(std::max(cellWidth_, std::min(want, room)), height());
}

// QWidget::event would spend Tab on moving the focus before keyPressEvent runs, so both Tab keys
// are sent to keyPressEvent here.
bool CInPlaceEdit::event(QEvent* e) {
    // Tab ends the edit instead of moving the focus through the dialog.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

// Only a named key that the model says ends the edit finishes it, and the key goes along so the
// model can choose where to go next. Characters and every other key edit the text as usual.
void CInPlaceEdit::keyPressEvent(QKeyEvent* e) {
    const KeyPress k = gridKey(*e);
    if (k.key != Key::None && k.key != Key::Char && grid_.model().keyEndsEdit(k)) {
        grid_.finishEdit(text().toStdString(), k);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// Losing focus commits the text with an empty KeyPress. finishEdit clears the grid's editor before
// hiding this one, so the check stops a second finish.
void CInPlaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (grid_.editor() == this) grid_.finishEdit(text().toStdString(), {});
}

// ---- CInPlaceList ----

CInPlaceList::CInPlaceList(CGridCtrl& grid, const QRect& rect, const grid::EditSession& session,
                           const std::vector<std::string>& options)
    : QComboBox(grid.viewport()), grid_(grid), original_(session.original) {
    // original_ holds the text from before the edit; Escape and a popup closed without a choice
    // put it back.
    setObjectName(QStringLiteral("inPlaceList"));
    setFont(grid.font());
    setGeometry(rect);
    for (const std::string& o : options) addItem(qs(o));
    // findText gives -1 for a text that is not an option, and setCurrentIndex(-1) then shows no
    // item, so the placeholder is needed.
    const int i = findText(qs(session.text));
    setCurrentIndex(i);
    // A text that is not an option is still shown.
    if (i < 0) setPlaceholderText(qs(session.text));
    setMaxVisibleItems(4);
    sizeDropDown(options);
    // The popup's view is watched only to notice Escape.
    view()->installEventFilter(this);
}

// With no item chosen, the cell keeps its original text.
std::string CInPlaceList::value() const {
    return currentIndex() >= 0 ? currentText().toStdString() : original_;
}

// The popup is at least as wide as the box, and as wide as the widest option plus 40 pixels of
// slack.
void CInPlaceList::sizeDropDown(const std::vector<std::string>& options) {
    int widest = width();
    for (const std::string& o : options)
        widest = std::max(widest, fontMetrics().horizontalAdvance(qs(o)) + 40);
    view()->setMinimumWidth(widest);
}

// escaped_ is reset so that only an Escape during this opening counts.
void CInPlaceList::showPopup() {
    popupOpen_ = true;
    escaped_ = false;
    QComboBox::showPopup();
}

// popupOpen_ makes a close end the edit only once per opening. The zero timer lets the combo apply
// a clicked item before value() reads it. The editor check drops the finish if the edit already
// ended. Escape restores original_ with an Escape key; any other close commits value() with no
// key.
void CInPlaceList::hidePopup() {
    QComboBox::hidePopup();
    if (!popupOpen_) return;
    popupOpen_ = false;
    // The list may still be choosing its item: end once it is done.
    QTimer::singleShot(0, this, [this] {
        if (grid_.editor() != this) return;
        const KeyPress k{escaped_ ? Key::Escape : Key::None, {}, false, false};
        grid_.finishEdit(escaped_ ? original_ : value(), k);
    });
}

// Only records Escape; the base handling still closes the popup.
bool CInPlaceList::eventFilter(QObject* o, QEvent* e) {
    if (o == view() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
        escaped_ = true;
    return QComboBox::eventFilter(o, e);
}

// Same Tab capture as the line editor, so Tab commits instead of moving the focus.
bool CInPlaceList::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QComboBox::event(e);
}

// Unlike the line editor, this does not ask the model's keyEndsEdit. Escape restores the original,
// Enter and Tab commit the choice, and Space opens the list.
void CInPlaceList::keyPressEvent(QKeyEvent* e) {
    const KeyPress k = gridKey(*e);
    if (k.key == Key::Escape) {
        grid_.finishEdit(original_, k);
        return;
    }
    if (k.key == Key::Enter || k.key == Key::Tab) {
        grid_.finishEdit(value(), k);
        return;
    }
    if (k.key == Key::Char && k.text == " ") {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(e);
}

// Focus moving into its own popup is no ending; hidePopup ends the edit once the popup closes.
void CInPlaceList::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    if (popupOpen_ || e->reason() == Qt::PopupFocusReason) return;
    if (grid_.editor() == this) grid_.finishEdit(value(), {});
}

// ---- CInPlaceCheckList ----

CInPlaceCheckList::CInPlaceCheckList(CGridCtrl& grid, const QRect& rect,
                                     const grid::EditSession& session,
                                     const std::vector<std::string>& options)
    : CInPlaceList(grid, rect, session, {}), options_(options) {
    // The base was given no options, so it added no items; the checkable model set below replaces
    // its own.
    setObjectName(QStringLiteral("inPlaceCheckList"));
    auto* items = new QStandardItemModel(this);
    // The session text is split into one checked flag per option, read by the same index.
    const std::vector<bool> checked = grid::checkComboChecked(options, session.text);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* item = new QStandardItem(qs(options[i]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(checked[i] ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        items->appendRow(item);
    }
    setModel(items);
    // No current item and an empty placeholder: paintEvent draws the checked text itself.
    setCurrentIndex(-1);
    setPlaceholderText({});
    sizeDropDown(options);
    // The viewport's mouse events and the view's keys are both filtered: clicks toggle, and Space
    // toggles.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

// The row count and the option count both bound the loop, and the checked flags are joined back
// into text by checkComboText.
std::string CInPlaceCheckList::checkedText() const {
    std::vector<bool> checked(options_.size(), false);
    auto* items = static_cast<QStandardItemModel*>(model());
    for (int i = 0; i < items->rowCount() && i < static_cast<int>(checked.size()); ++i)
        checked[i] = items->item(i)->checkState() == Qt::Checked;
    return grid::checkComboText(options_, checked);
}

// An index out of range, such as -1 when no row is current, does nothing. Each toggle sends the
// new joined text to the grid at once and repaints the label.
void CInPlaceCheckList::toggle(int index) {
    auto* items = static_cast<QStandardItemModel*>(model());
    if (index < 0 || index >= items->rowCount()) return;
    QStandardItem* item = items->item(index);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    grid_.editorTextChanged(checkedText());
    update();
}

// Press and release are both swallowed, so the combo never selects a row or closes the popup; the
// toggle happens on release only, once per click.
bool CInPlaceCheckList::eventFilter(QObject* o, QEvent* e) {
    // A click on an option checks it and keeps the list open.
    if (o == view()->viewport() &&
        (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress)) {
        if (e->type() == QEvent::MouseButtonRelease) {
            const QModelIndex i =
                view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (i.isValid()) toggle(i.row());
        }
        return true;
    }
    // Space toggles the current row; other keys, Escape among them, go through the base filter.
    if (o == view() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        toggle(view()->currentIndex().row());
        return true;
    }
    return CInPlaceList::eventFilter(o, e);
}

// The current index stays -1, so the frame and the label are drawn by hand, with the checked text
// put in as the current text.
void CInPlaceCheckList::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = qs(checkedText());
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

// ---- CTitleTip ----

CTitleTip::CTitleTip(CGridCtrl& grid)
    : QWidget(&grid, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput),
      grid_(grid) {
    // The tip is a frameless tool window that takes no focus, and it is shown without activation,
    // so the grid or editor keeps the keyboard.
    setObjectName(QStringLiteral("titleTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
}

// The text is padded with a space on each side. The tip keeps the cell's height and is at least
// the cell's width, growing to the text plus 2 pixels. Example: cell 60 wide, padded text 110
// gives 112.
void CTitleTip::showOver(const QRect& globalRect, const QString& text, QColor back, QColor fore,
                         const QFont& font) {
    text_ = QStringLiteral(" ") + text + QStringLiteral(" ");
    back_ = back;
    fore_ = fore;
    setFont(font);
    const int w = std::max(globalRect.width(), fontMetrics().horizontalAdvance(text_) + 2);
    setGeometry(globalRect.x(), globalRect.y(), w, globalRect.height());
    show();
    update();
}

// kMargin - 3 puts the text at the left edge; the padding space supplies the gap.
void CTitleTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), back_);
    p.setPen(fore_);
    p.drawText(rect().adjusted(kMargin - 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    p.setPen(kGridLine);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The tip only shows: whatever the mouse does on it happens to the grid below.
void CTitleTip::passOn(QEvent* e, QPointF globalPos) {
    // The global position is mapped into viewport coordinates, so the grid sees the event at the
    // cell under the tip.
    QWidget* target = grid_.viewport();
    const QPointF local = target->mapFromGlobal(globalPos);
    // A wheel hides the tip and is resent to the viewport with the same deltas, phase and buttons.
    if (e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        hide();
        QWheelEvent copy(local, globalPos, w->pixelDelta(), w->angleDelta(), w->buttons(),
                         w->modifiers(), w->phase(), w->inverted());
        QApplication::sendEvent(target, &copy);
        return;
    }
    auto* m = static_cast<QMouseEvent*>(e);
    // Moves keep the tip up, and the grid's mouseMoveEvent then decides whether it stays. Presses,
    // releases and double-clicks hide it first.
    if (e->type() != QEvent::MouseMove) hide();
    QMouseEvent copy(m->type(), local, globalPos, m->button(), m->buttons(), m->modifiers());
    QApplication::sendEvent(target, &copy);
}

// Every mouse handler sends its event to passOn at its global position.
void CTitleTip::mousePressEvent(QMouseEvent* e) {
    passOn(e, e->globalPosition());
}
void CTitleTip::mouseReleaseEvent(QMouseEvent* e) {
    passOn(e, e->globalPosition());
}
void CTitleTip::mouseDoubleClickEvent(QMouseEvent* e) {
    passOn(e, e->globalPosition());
}
void CTitleTip::mouseMoveEvent(QMouseEvent* e) {
    passOn(e, e->globalPosition());
}
void CTitleTip::wheelEvent(QWheelEvent* e) {
    passOn(e, e->globalPosition());
}

// ---- CGridCtrl ----

CGridCtrl::CGridCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
    // Strong focus lets both Tab and clicks reach the grid. Mouse tracking on the viewport
    // delivers moves with no button down, which the title tips need.
    setObjectName(QStringLiteral("gridCtrl"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    tip_ = new CTitleTip(*this);
    // Any model change re-ranges the scroll bars and repaints.
    model_.onChanged = [this] {
        updateScrollBars();
        viewport()->update();
    };
}

// The callbacks capture this, and model_ outlives the destructor body, so they are cleared first.
CGridCtrl::~CGridCtrl() {
    model_.onChanged = nullptr;
    model_.onBeginEdit = nullptr;
    model_.onEndEdit = nullptr;
}

// Model positions are in content pixels; subtracting the scroll values gives viewport pixels.
// Example: column left 300, horizontal scroll 120 gives x = 180. An invalid cell gives an empty
// rectangle.
QRect CGridCtrl::cellRect(CellId c) const {
    if (!model_.isValid(c)) return {};
    return QRect(model_.columnLeft(c.col) - horizontalScrollBar()->value(),
                 model_.rowTop(c.row) - verticalScrollBar()->value(), model_.columnWidth(c.col),
                 model_.rowHeight(c.row));
}

// The reverse of cellRect: the scroll offsets are added before the model looks up the cell.
CellId CGridCtrl::cellAt(QPoint p) const {
    return model_.cellAt(p.x() + horizontalScrollBar()->value(),
                         p.y() + verticalScrollBar()->value());
}

// Scrolls just enough. For a row taller than the viewport the bottom test runs last and wins. For
// a cell wider than the viewport the left edge is kept: viewport 200, cell 100 to 450, scroll 0
// sets min(100, 250) = 100.
void CGridCtrl::ensureVisible(CellId c) {
    if (!model_.visible(c)) return;
    const int top = model_.rowTop(c.row), bottom = top + model_.rowHeight(c.row);
    const int left = model_.columnLeft(c.col), right = left + model_.columnWidth(c.col);
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (top < v->value()) v->setValue(top);
    if (bottom > v->value() + viewport()->height()) v->setValue(bottom - viewport()->height());
    if (left < h->value()) h->setValue(left);
    if (right > h->value() + viewport()->width())
        h->setValue(std::min(left, right - viewport()->width()));
}

// A range is the content size minus the viewport size, floored at 0, and the page step is the
// viewport size, at least 1. The model is also told the viewport height.
void CGridCtrl::updateScrollBars() {
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, model_.totalHeight() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    verticalScrollBar()->setSingleStep(25);
    horizontalScrollBar()->setRange(0, std::max(0, model_.totalWidth() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    horizontalScrollBar()->setSingleStep(20);
    model_.setPageHeight(view.height());
}

// New size: the scroll ranges change and the editor follows its cell.
void CGridCtrl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
    placeEditor();
}

// The deltas are ignored and the whole viewport is repainted. The tip sits in global coordinates
// and would no longer match, so it is hidden.
void CGridCtrl::scrollContentsBy(int, int) {
    hideTip();
    placeEditor();
    viewport()->update();
}

// The editor follows its cell but keeps any width it has grown to.
void CGridCtrl::placeEditor() {
    if (!editor_ || !model_.editing()) return;
    const QRect r = cellRect(model_.session().cell);
    editor_->move(r.topLeft());
    editor_->resize(std::max(editor_->width(), r.width()), r.height());
}

// The button is as wide as the style's scroll bar. It is skipped when the cell is no wider or
// taller than that, and the arrow is inset 3 pixels inside the panel.
void CGridCtrl::drawCheckButton(QPainter& p, const QRect& r) {
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (r.width() <= w || r.height() <= w) return;
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(r.right() - w, r.top() + 1, w, r.height() - 2);
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &arrow, &p, this);
    arrow.rect.adjust(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

// Rows are walked from the top. Zero-height rows are skipped, rows above the view are passed over,
// and the loop stops at the first row starting below it.
void CGridCtrl::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, palette().window());
    const QFontMetrics fm(font());
    for (int r = 0; r < model_.rowCount(); ++r) {
        if (model_.rowHeight(r) == 0) continue;
        const int y = model_.rowTop(r) - verticalScrollBar()->value();
        if (y > area.bottom()) break;
        if (y + model_.rowHeight(r) < 0) continue;
        for (int c = 0; c < model_.columnCount(); ++c) {
            const QRect cr = cellRect({r, c});
            if (cr.width() == 0 || !cr.intersects(area)) continue;
            const grid::CGridCell& cell = model_.cell(r, c);
            QColor back = qcolor(model_.background(r, c));
            QColor fore = palette().color(QPalette::Text);
            // Fixed cells take the button colour. The focused cell is never highlighted; it gets
            // the frame drawn below instead.
            if (cell.state & grid::kFixed) back = palette().color(QPalette::Button);
            const bool selected = (cell.state & grid::kSelected) && !(cell.state & grid::kFocused);
            if (selected) {
                back = palette().color(QPalette::Highlight);
                fore = palette().color(QPalette::HighlightedText);
            }
            p.fillRect(cr, back);
            // The editor covers the cell being edited, so its text and check button are not drawn.
            const bool underEdit = model_.editing() && model_.session().cell == CellId{r, c};
            QRect textRect = cr.adjusted(kMargin, 0, -kMargin, 0);
            if (cell.kind == grid::CellKind::CheckCombo && !underEdit &&
                !(cell.state & grid::kReadOnly) && model_.editable()) {
                drawCheckButton(p, cr);
                textRect.setRight(cr.right() -
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
            }
            if (!underEdit) {
                p.setPen(fore);
                p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           fm.elidedText(qs(cell.text), Qt::ElideRight, textRect.width()));
            }
            // Each cell draws only its bottom and right borders; its neighbours supply the others.
            p.setPen(kGridLine);
            p.drawLine(cr.left(), cr.bottom(), cr.right(), cr.bottom());
            p.drawLine(cr.right(), cr.top(), cr.right(), cr.bottom());
            if (cell.state & grid::kFocused) {
                p.setPen(QPen(palette().color(QPalette::Highlight), 2));
                p.drawRect(cr.adjusted(1, 1, -2, -2));
            }
        }
    }
}

// Tab is captured as in the editors; keyPressEvent lets it leave the grid only when the model does
// not use it.
bool CGridCtrl::event(QEvent* e) {
    // The grid walks its cells with Tab; only past the ends does Tab leave it.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// Unmapped keys get the scroll area's default handling. A key the model declines is passed on: Tab
// moves the focus on or back, and Enter or Escape are ignored for the dialog. A handled key
// scrolls to the focus cell and matches the editor to the model.
void CGridCtrl::keyPressEvent(QKeyEvent* e) {
    const KeyPress k = gridKey(*e);
    if (k.key == Key::None) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    hideTip();
    const bool handled = model_.keyPress(k);
    if (!handled) {
        if (k.key == Key::Tab) {
            focusNextPrevChild(!k.shift);
            return;
        }
        e->ignore();  // Enter and Escape go to the dialog
        return;
    }
    ensureVisible(model_.focusCell());
    syncEditor();
}

// The click goes to the model with Shift and Ctrl. On a check-combo cell, a click in the last
// scroll-bar width of pixels starts an edit as if F2 were pressed. Example: right edge 199, width
// 16 means x >= 183.
void CGridCtrl::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const CellId c = cellAt(e->position().toPoint());
    if (!c.valid()) return;
    model_.click(c, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    // A click on the button of a check-combo cell opens its list at once.
    const grid::CGridCell& cell = model_.cell(c.row, c.col);
    if (cell.kind == grid::CellKind::CheckCombo) {
        const QRect r = cellRect(c);
        const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (e->position().x() >= r.right() - w && model_.startEdit(c, {Key::F2, {}, false, false}))
            syncEditor();
    }
}

// The model decides whether a double-click starts an edit.
void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    const CellId c = cellAt(e->position().toPoint());
    hideTip();
    if (model_.doubleClick(c)) syncEditor();
}

// Staying on the tipped cell keeps the tip. Empty cells and the cell under edit get none. Need
// adds any negative right bearing of the last character to the advance; the tip shows when need
// exceeds the width minus both margins. Example: cell 80 leaves 74, so a 78-pixel text gets a tip.
void CGridCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (!titleTips_) return;
    const CellId c = cellAt(e->position().toPoint());
    if (c == tipCell_ && tip_->isVisible()) return;
    hideTip();
    if (!c.valid()) return;
    const grid::CGridCell& cell = model_.cell(c.row, c.col);
    if (cell.text.empty() || (model_.editing() && model_.session().cell == c)) return;
    const QRect r = cellRect(c);
    const QFontMetrics fm(font());
    const QString text = qs(cell.text);
    // Overhang: a italic or bold face can reach past the advance.
    const int need = fm.horizontalAdvance(text) + std::max(0, -fm.rightBearing(text.back()));
    if (need <= r.width() - 2 * kMargin) return;
    tipCell_ = c;
    tip_->showOver(QRect(viewport()->mapToGlobal(r.topLeft()), r.size()), text,
                   qcolor(model_.background(c.row, c.col)), palette().color(QPalette::Text),
                   font());
}

// The tip is a separate window, so the pointer moving onto it fires a leave that is no leaving.
void CGridCtrl::leaveEvent(QEvent* e) {
    QAbstractScrollArea::leaveEvent(e);
    // Moving onto the tip is no leaving.
    if (tip_->isVisible() && tip_->geometry().contains(QCursor::pos())) return;
    hideTip();
}

// Clearing tipCell_ makes the next move test its cell again.
void CGridCtrl::hideTip() {
    tip_->hide();
    tipCell_ = {};
}

// Matches the editor to the model. When the model is not editing, any editor goes, and editor_ is
// cleared before hide so its focus-out finds itself detached. An existing editor stays as it is.
// Otherwise one is built by session kind, and a list opens its popup on the next event-loop turn,
// after it is shown.
void CGridCtrl::syncEditor() {
    if (!model_.editing()) {
        if (editor_) {
            QWidget* old = editor_;
            editor_ = nullptr;
            old->hide();
            old->deleteLater();
        }
        return;
    }
    if (editor_) return;
    hideTip();
    const grid::EditSession& s = model_.session();
    ensureVisible(s.cell);
    const QRect r = cellRect(s.cell);
    const grid::CGridCell& cell = model_.cell(s.cell.row, s.cell.col);
    switch (s.kind) {
        case grid::CellKind::Text:
            editor_ = new CInPlaceEdit(*this, r, s);
            break;
        case grid::CellKind::Combo: {
            auto* list = new CInPlaceList(*this, r, s, cell.options);
            editor_ = list;
            QTimer::singleShot(0, list, [list] { list->showPopup(); });
            break;
        }
        case grid::CellKind::CheckCombo: {
            auto* list = new CInPlaceCheckList(*this, r, s, cell.options);
            editor_ = list;
            QTimer::singleShot(0, list, [list] { list->showPopup(); });
            break;
        }
    }
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// finishing_ blocks re-entry from the focus-out that hiding the editor causes. hadFocus is read
// before the hide. endEdit reports whether the edit should leave the grid. If the model began
// another edit, for example after Tab, its editor is built. Otherwise the focus moves on, or
// returns to the grid when the editor had it or a key ended the edit.
void CGridCtrl::finishEdit(const std::string& text, const KeyPress& k) {
    if (finishing_ || !model_.editing()) return;
    finishing_ = true;
    QWidget* old = editor_;
    editor_ = nullptr;
    const bool hadFocus = old && old->hasFocus();
    const bool leaves = model_.endEdit(text, k);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    finishing_ = false;
    if (model_.editing()) {
        syncEditor();  // walking on to the next cell
        return;
    }
    if (leaves) {
        setFocus(Qt::OtherFocusReason);
        focusNextPrevChild(!k.shift);
    } else if (hadFocus || k.key != Key::None) {
        setFocus(Qt::OtherFocusReason);
    }
    viewport()->update();
}

}  // namespace pv::ui
