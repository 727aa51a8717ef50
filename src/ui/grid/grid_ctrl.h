// The editable grid widget: paints a grid model, scrolls it, and turns mouse and key events into
// the model's calls. The in-place editors and the title tip live here too.
#pragma once

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "grid/grid.h"

namespace pv::ui {

class CGridCtrl;

// Key event → the grid's key; Key::None for keys the grid does not know.
grid::KeyPress gridKey(const QKeyEvent& e);

// Line edit over a text cell.
class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    CInPlaceEdit(CGridCtrl& grid, const QRect& rect, const grid::EditSession& session);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void widen();
    CGridCtrl& grid_;
    int cellWidth_;
};

// Drop-down list over a combo cell: the chosen option becomes the text. Closing the list ends
// the edit (Escape there keeps the old text).
class CInPlaceList : public QComboBox {
    Q_OBJECT
public:
    CInPlaceList(CGridCtrl& grid, const QRect& rect, const grid::EditSession& session,
                 const std::vector<std::string>& options);
    void showPopup() override;
    void hidePopup() override;

protected:
    // The text the edit ends with.
    virtual std::string value() const;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void sizeDropDown(const std::vector<std::string>& options);
    CGridCtrl& grid_;
    std::string original_;
    bool popupOpen_ = false;
    bool escaped_ = false;
};

// Drop-down list with a check box before every option: the text is the checked options.
class CInPlaceCheckList : public CInPlaceList {
    Q_OBJECT
public:
    CInPlaceCheckList(CGridCtrl& grid, const QRect& rect, const grid::EditSession& session,
                      const std::vector<std::string>& options);
    std::string checkedText() const;
    void toggle(int index);

protected:
    std::string value() const override { return checkedText(); }
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<std::string> options_;
};

// The full text of a cut-off cell, shown over the cell. It does not keep the mouse: clicks and
// the wheel go on to the cell under it.
class CTitleTip : public QWidget {
    Q_OBJECT
public:
    explicit CTitleTip(CGridCtrl& grid);
    void showOver(const QRect& globalRect, const QString& text, QColor back, QColor fore,
                  const QFont& font);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void passOn(QEvent* e, QPointF globalPos);
    CGridCtrl& grid_;
    QString text_;
    QColor back_, fore_;
};

class CGridCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    grid::GridModel& model() { return model_; }
    const grid::GridModel& model() const { return model_; }
    // The cell's rectangle in viewport coordinates.
    QRect cellRect(grid::CellId c) const;
    grid::CellId cellAt(QPoint viewportPos) const;
    // Scrolls so that a visible cell is wholly shown.
    void ensureVisible(grid::CellId c);
    QWidget* editor() const { return editor_; }
    CTitleTip* titleTip() const { return tip_; }
    void setTitleTips(bool on) { titleTips_ = on; }

    // Called by the in-place editors when they end; `k.key` None when the focus left them.
    void finishEdit(const std::string& text, const grid::KeyPress& k);
    void editorTextChanged(const std::string& text) { model_.setEditorText(text); }
    // Opens the editor when the model has started an edit (and closes a stale one).
    void syncEditor();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void updateScrollBars();
    void placeEditor();
    void hideTip();
    void drawCheckButton(QPainter& p, const QRect& r);

    grid::GridModel model_;
    QPointer<QWidget> editor_;
    CTitleTip* tip_ = nullptr;
    grid::CellId tipCell_;
    bool titleTips_ = true;
    bool finishing_ = false;
};

}  // namespace pv::ui
